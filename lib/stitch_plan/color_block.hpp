// ColorBlock: the stitches sewn with one thread, and the counts, lengths
// and bounds that exports, reports and the simulator read from it.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "stitch_plan/stitch.hpp"
#include "threads/thread_color.hpp"

namespace velunda {

// (min x, min y, max x, max y) in user units.
using StitchBounds = std::array<double, 4>;

class ColorBlock {
 public:
  std::optional<ThreadColor> color;
  std::vector<Stitch> stitches;

  ColorBlock() = default;
  explicit ColorBlock(std::optional<ThreadColor> color_, std::vector<Stitch> stitches_ = {})
      : color(std::move(color_)), stitches(std::move(stitches_)) {}

  bool has_color() const { return color.has_value(); }

  std::size_t size() const { return stitches.size(); }
  bool empty() const { return stitches.empty(); }
  auto begin() { return stitches.begin(); }
  auto end() { return stitches.end(); }
  auto begin() const { return stitches.begin(); }
  auto end() const { return stitches.end(); }
  Stitch& operator[](std::size_t i) { return stitches[i]; }
  const Stitch& operator[](std::size_t i) const { return stitches[i]; }
  void erase(std::size_t i) { stitches.erase(stitches.begin() + static_cast<std::ptrdiff_t>(i)); }

  // nullptr when the block is empty.
  const Stitch* last_stitch() const { return stitches.empty() ? nullptr : &stitches.back(); }
  std::size_t num_stitches() const { return stitches.size(); }
  std::size_t num_stops() const;
  std::size_t num_trims() const;
  std::size_t num_jumps() const;
  // The last stitch is a stop.
  bool stop_after() const;
  // The last stitch that is neither a stop nor a jump is a trim.
  bool trim_after() const;
  // Sum of the distances between consecutive stitches, jumps included (user
  // units).
  double estimated_thread() const;
  // Zeros for an empty block.
  StitchBounds bounding_box() const;

  // A new stitch made from `stitch`; flags set in `options` are added.
  void add_stitch(const Stitch& stitch, StitchOptions options = {});
  // A new stitch at the point.
  void add_stitch(const Point& point, StitchOptions options = {});
  // A new stitch at the last stitch's position (a trim, stop or colour
  // change command). Throws std::logic_error on an empty block.
  void add_stitch(StitchOptions options);
  void add_stitches(const std::vector<Stitch>& more, const StitchOptions& options = {});
  void add_stitches(const std::vector<Point>& points, const StitchOptions& options = {});
  void replace_stitches(std::vector<Stitch> replacement) { stitches = std::move(replacement); }

  // Removes stitches too close to the previous kept one (`min_stitch_len_mm`
  // in millimetres, absent meaning 0.1): a stitch's own minimum wins over
  // the global one; the first stitch, stitches after a jump, a jump after a
  // command, commands and lock stitches are always kept. A stitch at exactly the
  // minimum distance is kept (see keeps_stitch_length).
  void filter_duplicate_stitches(std::optional<double> min_stitch_len_mm = std::nullopt);

  // The stitches repeated once per offset with a trim between the copies;
  // the trailing trim/stop/colour-change commands follow once, unmoved.
  ColorBlock make_offsets(const std::vector<Point>& offsets) const;

  // {"color": ..., "stitches": [...]}.
  nlohmann::ordered_json to_data() const;
};

}  // namespace velunda
