// stitch_plan_preview_undo: removes the stitch plan preview and gives the
// other layers back the visibility they had before it.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class StitchPlanPreviewUndo : public VelundaExtension {
  VELUNDA_COMMAND(StitchPlanPreviewUndo)
 public:
  void effect() override;
};

}  // namespace velunda
