// flip: swaps the two rails of the selected satin columns in their path
// data, so the column is sewn from the other side.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class Flip : public VelundaExtension {
  VELUNDA_COMMAND(Flip)
 public:
  void effect() override;
};

}  // namespace velunda
