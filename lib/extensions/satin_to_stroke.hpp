// satin_to_stroke: replaces the selected satin columns by a running stitch line along their centre.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class SatinToStroke : public VelundaExtension {
  VELUNDA_COMMAND(SatinToStroke)
 public:
  SatinToStroke();
  void effect() override;
};

}  // namespace velunda
