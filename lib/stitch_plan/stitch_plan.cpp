// StitchPlan queries and its data form.
#include "stitch_plan/stitch_plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "utils/units.hpp"

namespace velunda {


// The returned reference points into the vector and can be invalidated by the next new block.
ColorBlock& StitchPlan::new_color_block(std::optional<ThreadColor> color, std::vector<Stitch> stitches) {
  color_blocks.emplace_back(std::move(color), std::move(stitches));
  return color_blocks.back();
}

// Removal keeps the order of the remaining blocks.
void StitchPlan::delete_empty_color_blocks() {
  std::erase_if(color_blocks, [](const ColorBlock& b) { return b.empty(); });
}

// Each block applies the same minimum on its own; stitches are never compared across blocks.
void StitchPlan::filter_duplicate_stitches(std::optional<double> min_stitch_len_mm) {
  for (ColorBlock& b : color_blocks) b.filter_duplicate_stitches(min_stitch_len_mm);
}

// A block without a colour counts as a default ThreadColor. So all such blocks count as one
// colour, which is shared with any block whose colour equals the default.
std::size_t StitchPlan::num_colors() const {
  std::unordered_set<ThreadColor> colors;
  for (const ColorBlock& b : color_blocks) colors.insert(b.color.value_or(ThreadColor()));
  return colors.size();
}

std::size_t StitchPlan::num_stops() const {
  std::size_t n = 0;
  for (const ColorBlock& b : color_blocks) n += b.num_stops();
  return n;
}

std::size_t StitchPlan::num_trims() const {
  std::size_t n = 0;
  for (const ColorBlock& b : color_blocks) n += b.num_trims();
  return n;
}

std::size_t StitchPlan::num_stitches() const {
  std::size_t n = 0;
  for (const ColorBlock& b : color_blocks) n += b.num_stitches();
  return n;
}

std::size_t StitchPlan::num_jumps() const {
  std::size_t n = 0;
  for (const ColorBlock& b : color_blocks) n += b.num_jumps();
  return n;
}

// Boxes are [min x, min y, max x, max y]. Empty blocks are skipped so they add no points, and a
// plan with no stitches gives zeros instead of infinities.
StitchBounds StitchPlan::bounding_box() const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  StitchBounds box{inf, inf, -inf, -inf};
  bool any = false;
  for (const ColorBlock& b : color_blocks) {
    if (b.empty()) continue;
    StitchBounds bb = b.bounding_box();
    box = {std::min(box[0], bb[0]), std::min(box[1], bb[1]), std::max(box[2], bb[2]),
           std::max(box[3], bb[3])};
    any = true;
  }
  if (!any) return {0.0, 0.0, 0.0, 0.0};
  return box;
}

// Width and height are in user units, and 0 for an empty plan.
std::pair<double, double> StitchPlan::dimensions() const {
  StitchBounds box = bounding_box();
  return {box[2] - box[0], box[3] - box[1]};
}

std::pair<double, double> StitchPlan::dimensions_mm() const {
  auto [w, h] = dimensions();
  return {w / PIXELS_PER_MM, h / PIXELS_PER_MM};
}

// The reach from the origin along each axis. The box {-10, 5, 30, 20} gives (30, 20), and {-40,
// -5, 30, 20} gives (40, 20).
std::pair<double, double> StitchPlan::extents() const {
  StitchBounds box = bounding_box();
  return {std::max(-box[0], box[2]), std::max(-box[1], box[3])};
}

// User units are converted to millimetres and then metres, then rounded to 2 decimals: a total of
// 1234.5 mm becomes 1.2345 m, which rounds to 1.23.
double StitchPlan::estimated_thread() const {
  double total = 0.0;
  for (const ColorBlock& b : color_blocks) total += b.estimated_thread();
  double metres = total / PIXELS_PER_MM / 1000.0;
  return std::round(metres * 100.0) / 100.0;
}

// Only the colour blocks are rebuilt, each by its own make_offsets with the full list of offsets.
StitchPlan StitchPlan::make_offsets(const std::vector<Point>& offsets) const {
  StitchPlan plan;
  plan.color_blocks.reserve(color_blocks.size());
  for (const ColorBlock& b : color_blocks) plan.color_blocks.push_back(b.make_offsets(offsets));
  return plan;
}

// The counts are recomputed on each call; jumps and the colour count are not written.
nlohmann::ordered_json StitchPlan::to_data() const {
  nlohmann::ordered_json j;
  nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
  for (const ColorBlock& b : color_blocks) blocks.push_back(b.to_data());
  j["color_blocks"] = std::move(blocks);
  j["num_stops"] = num_stops();
  j["num_trims"] = num_trims();
  j["num_stitches"] = num_stitches();
  j["bounding_box"] = bounding_box();
  j["estimated_thread"] = estimated_thread();
  return j;
}

}  // namespace velunda
