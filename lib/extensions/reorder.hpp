// reorder: moves the selected objects behind the first one, in selection
// order, so that they are stitched in that order.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class Reorder : public VelundaExtension {
  VELUNDA_COMMAND(Reorder)
 public:
  void effect() override;
};

}  // namespace velunda
