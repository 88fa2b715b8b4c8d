// break_apart: replaces filled paths whose outline crosses itself or whose
// subpaths do not nest properly by one clean path per outer polygon.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class BreakApart : public VelundaExtension {
  VELUNDA_COMMAND(BreakApart)
 public:
  BreakApart();
  void effect() override;

  // Replaces one filled path by its clean pieces and returns them; a clean
  // path, or one that cannot be repaired (explained on the error stream),
  // stays as it is and nothing is returned.
  static std::vector<host::Element> break_apart_node(host::Element node, bool combine_overlapping);
};

}  // namespace velunda
