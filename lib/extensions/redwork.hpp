// redwork: replaces the selected strokes by running stitch paths that sew
// every line twice, once as underpath and once visibly, without jumps.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class Redwork : public VelundaExtension {
  VELUNDA_COMMAND(Redwork)
 public:
  Redwork();
  void effect() override;
};

}  // namespace velunda
