// display_stacking_order: a helper layer that writes the stitching order
// number of every embroiderable object at its start point. The layer is
// never embroidered.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

inline constexpr const char* STACKING_ORDER_LAYER_ID = "__velunda_stacking_order__";

class DisplayStackingOrder : public VelundaExtension {
  VELUNDA_COMMAND(DisplayStackingOrder)
 public:
  DisplayStackingOrder();
  void effect() override;
};

}  // namespace velunda
