#include "elements/param_bounds.hpp"

#include <array>
#include <utility>

namespace velunda {

namespace {

constexpr double UNBOUNDED = -1.0;

struct Entry {
  std::string_view name;
  double min;
  double max;  // UNBOUNDED: no upper bound
};

// Whole-number counts start at one; positions and jitter are percentages.
// Lengths that move needle points (pull compensation, random widths) end
// well beyond anything sewn, and before coordinates leave the machine
// formats' range or the geometry grows without bound.
constexpr std::array BOUNDS = {
    Entry{"repeats", 1, UNBOUNDED},
    Entry{"line_count", 1, 100000},
    Entry{"pull_compensation_mm", -20, 20},
    Entry{"stroke_pull_compensation_mm", -20, 20},
    Entry{"pull_compensation_percent", -100, 500},
    Entry{"random_width_increase_percent", 0, 500},
    Entry{"random_width_decrease_percent", 0, 100},
    Entry{"rows_per_thread", 1, UNBOUNDED},
    Entry{"center_walk_underlay_repeats", 1, UNBOUNDED},
    Entry{"running_stitch_position", 0, 100},
    Entry{"center_walk_underlay_position", 0, 100},
    Entry{"random_split_jitter_percent", 0, 100},
    Entry{"random_zigzag_spacing_percent", 0, UNBOUNDED},
    Entry{"random_stitch_length_jitter_percent", 0, UNBOUNDED},
    Entry{"running_stitch_length_mm", 0, UNBOUNDED},
    Entry{"running_stitch_tolerance_mm", 0, UNBOUNDED},
    Entry{"zigzag_spacing_mm", 0, UNBOUNDED},
    Entry{"row_spacing_mm", 0, UNBOUNDED},
    Entry{"max_stitch_length_mm", 0, UNBOUNDED},
    Entry{"min_stitch_length_mm", 0, UNBOUNDED},
    Entry{"min_jump_stitch_length_mm", 0, UNBOUNDED},
};

}  // namespace

ParamBounds param_bounds(std::string_view name) {
  for (const Entry& entry : BOUNDS) {
    if (entry.name != name) continue;
    ParamBounds bounds{entry.min, std::nullopt};
    if (entry.max != UNBOUNDED) bounds.max = entry.max;
    return bounds;
  }
  return {};
}

}  // namespace velunda
