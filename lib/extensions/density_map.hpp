// density_map: a helper layer marking every needle penetration with a red,
// yellow or green dot by how many penetrations lie close to it, so that the
// user sees where stitches pile up. The layer is never embroidered.
#pragma once

#include <string>
#include <vector>

#include "extensions/base.hpp"
#include "stitch_plan/stitch_plan.hpp"

namespace velunda {

inline constexpr const char* DENSITY_LAYER_ID = "__velunda_density_plan__";

struct DensitySettings {
  std::size_t num_neighbors_red = 6;
  double density_radius_red = 0.5;  // user units
  std::size_t num_neighbors_yellow = 3;
  double density_radius_yellow = 0.5;  // user units
};

enum class DensityLevel { Red, Yellow, Green };

// The level of every stitch of the plan, in plan order (every colour
// block, jumps and commands included).
std::vector<DensityLevel> density_levels(const std::vector<Point>& points, const DensitySettings& settings);

class DensityMap : public VelundaExtension {
  VELUNDA_COMMAND(DensityMap)
 public:
  DensityMap();
  void effect() override;

  // Writes the three colour groups into `layer` (emptied first by the
  // caller): in each, a marker holding the dot and one path with a vertex
  // per penetration of that colour; `indicator_size` as the option gives it.
  void draw_density_map(host::Element layer, const StitchPlan& plan, const DensitySettings& settings,
                        double indicator_size);

 private:
  // The density layer, emptied or created, with its ignore_layer command.
  host::Element reset_density_layer();
  void set_layer_visibility(host::Element density_layer, long long visibility);
};

}  // namespace velunda
