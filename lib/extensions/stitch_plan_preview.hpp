// stitch_plan_preview: draws the design's stitch plan into the document,
// beside the page by default, as lines, realistic vector stitches or a
// realistic raster image; optionally hides or dims the other layers.
#pragma once

#include <optional>
#include <string>

#include "extensions/base.hpp"

namespace velunda {

struct RenderMode {
  bool realistic = false;
  // The resolution of a raster preview; absent for vector previews.
  std::optional<int> raster_dpi;
};

// "simple", "realistic-vector" or "realistic-<dpi>". An unknown mode writes
// "Invalid render mode <mode>", a realistic mode whose part after
// "realistic-" is neither "vector" nor a positive integer writes "Invalid
// raster mode <part>"; both end the process with status 1.
RenderMode parse_render_mode(const std::string& mode);

class StitchPlanPreview : public VelundaExtension {
  VELUNDA_COMMAND(StitchPlanPreview)
 public:
  StitchPlanPreview();
  void effect() override;

 private:
  // Replaces the layer by an embedded PNG image of it, rendered by the
  // editor at `dpi`; returns the image.
  host::Element rasterize(host::Element layer, int dpi);
  void set_invisible_layers_attribute(host::Element preview);
  void set_visibility(host::Element preview);
};

}  // namespace velunda
