// knockdown_fill: a sparse fill path under the selected embroidery, the
// union of what the selection covers (grown), or that union cut out of a
// rectangle or circle (embossed).
#pragma once

#include "extensions/base.hpp"
#include "geos/geometry.hpp"

namespace velunda {

class KnockdownFill : public VelundaExtension {
  VELUNDA_COMMAND(KnockdownFill)
 public:
  KnockdownFill();
  void effect() override;

  // The areas one element will cover (empty for elements that cover none).
  static std::vector<geos::Geometry> element_outlines(const EmbroideryElement& element);
};

}  // namespace velunda
