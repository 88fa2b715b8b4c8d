/*
 * Removes the stitch plan preview by resetting it on the document root.
 */
#include "extensions/stitch_plan_preview_undo.hpp"

#include "svg/rendering.hpp"

namespace velunda {

void StitchPlanPreviewUndo::effect() {
  reset_stitch_plan(svg());
}

}  // namespace velunda
