// StitchPlan: the colour blocks of a whole design, and its assembly from
// the ordered stitch groups of all elements.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "stitch_plan/color_block.hpp"
#include "stitch_plan/stitch_group.hpp"

namespace velunda {

class StitchPlan {
 public:
  std::vector<ColorBlock> color_blocks;

  std::size_t size() const { return color_blocks.size(); }
  auto begin() { return color_blocks.begin(); }
  auto end() { return color_blocks.end(); }
  auto begin() const { return color_blocks.begin(); }
  auto end() const { return color_blocks.end(); }

  // Appends a new block and returns it (valid until the next block is added).
  ColorBlock& new_color_block(std::optional<ThreadColor> color = std::nullopt,
                              std::vector<Stitch> stitches = {});
  void add_color_block(ColorBlock block) { color_blocks.push_back(std::move(block)); }
  void delete_empty_color_blocks();
  void filter_duplicate_stitches(std::optional<double> min_stitch_len_mm = std::nullopt);

  // Distinct block colours, compared by RGB value (an absent colour is black).
  std::size_t num_colors() const;
  std::size_t num_color_blocks() const { return color_blocks.size(); }
  std::size_t num_stops() const;
  std::size_t num_trims() const;
  std::size_t num_stitches() const;
  std::size_t num_jumps() const;
  // Over all blocks; zeros for a plan without stitches.
  StitchBounds bounding_box() const;
  // (width, height) of the bounding box, in user units and in millimetres.
  std::pair<double, double> dimensions() const;
  std::pair<double, double> dimensions_mm() const;
  // Half the size of the smallest box centred on the origin that holds the
  // design.
  std::pair<double, double> extents() const;
  // Thread length in metres, rounded to 2 decimals.
  double estimated_thread() const;
  // nullptr when there is no block.
  const ColorBlock* last_color_block() const { return color_blocks.empty() ? nullptr : &color_blocks.back(); }
  ColorBlock* last_color_block() { return color_blocks.empty() ? nullptr : &color_blocks.back(); }

  // A plan whose every block is repeated at the offsets (see ColorBlock).
  StitchPlan make_offsets(const std::vector<Point>& offsets) const;

  // color_blocks, num_stops, num_trims, num_stitches, bounding_box,
  // estimated_thread.
  nlohmann::ordered_json to_data() const;
};

// Builds the plan of a design.
//
// `collapse_len_mm` (absent: 3 mm) is the travel above which the thread is
// tied off and on again within one colour; `min_stitch_len_mm` the global
// minimum stitch length; `disable_ties` suppresses every lock stitch.
// A new block starts at each change of colour (colours compare by RGB, an
// absent colour being black). Jumps appear only where a block starts and
// where the thread was tied off, trimmed or stopped.
//
// An empty list of groups is the user's mistake (nothing stitchable was
// selected) and throws UsageError with the message to show. Runs in time
// linear in the number of stitches; polls check_stop_flag() once per group.
StitchPlan stitch_groups_to_stitch_plan(const std::vector<StitchGroup>& stitch_groups,
                                        std::optional<double> collapse_len_mm = std::nullopt,
                                        double min_stitch_len_mm = 0.1, bool disable_ties = false);

}  // namespace velunda
