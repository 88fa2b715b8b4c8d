/*
 * Turns a stitch plan into what the simulator draws and answers questions about it. load splits
 * each colour block into polylines that end after every trim, stop and colour change, and fills
 * per-stitch command and jump arrays indexed by 0-based stitch index. block_starts_ maps such an
 * index back to its block by binary search, which point_of and connects rely on. Playback keeps a
 * real-valued current stitch clamped to 1 .. number of stitches, and the view maps drawing points
 * to the screen through zoom and pan.
 */
#include "gui/simulator/simulation.hpp"

#include <algorithm>
#include <cmath>

#include "utils/units.hpp"

namespace velunda::gui {

const char* command_name(StitchCommand command) {
  switch (command) {
    case StitchCommand::Stitch: return "STITCH";
    case StitchCommand::Jump: return "JUMP";
    case StitchCommand::Trim: return "TRIM";
    case StitchCommand::Stop: return "STOP";
    case StitchCommand::ColorChange: return "COLOR CHANGE";
  }
  // Reached only when the value is outside the enum; it falls back to the plain stitch name.
  return "STITCH";
}

// A stitch with several flags set takes the first match, so a stitch that is both a trim and a
// jump counts as a trim.
StitchCommand stitch_command(const Stitch& stitch) {
  if (stitch.trim) return StitchCommand::Trim;
  if (stitch.jump) return StitchCommand::Jump;
  if (stitch.stop) return StitchCommand::Stop;
  if (stitch.color_change) return StitchCommand::ColorChange;
  return StitchCommand::Stitch;
}

bool is_command_stitch(StitchCommand command) { return command != StitchCommand::Stitch; }

// The bar starts at 1 mm. When 1 mm is longer than `largest`, it is cut by a power of two; when it
// is shorter than 50 px, it is lengthened to whole millimetres. With one_mm 800 on a 1000 px
// panel, largest is 300, e = floor(log2 0.375) = -2, giving 0.25 mm over 200 px. With one_mm 4, it
// gives trunc(12.5) = 12 mm over 48 px.
std::optional<ScaleBar> scale_bar(double zoom, double panel_width) {
  const double one_mm = PIXELS_PER_MM * zoom;
  const double largest = std::min(panel_width / 2.0, 300.0);
  constexpr double smallest = 50.0;
  ScaleBar bar{one_mm, 1.0};
  if (one_mm > largest) {
    const double e = std::floor(std::log2(largest / one_mm));
    if (e < -6) return std::nullopt;
    // Only the label is rounded to two decimals; the length uses the exact power of two.
    bar.millimetres = std::round(std::exp2(e) * 100.0) / 100.0;
    bar.pixels = one_mm * std::exp2(e);
  }
  if (bar.pixels < smallest) {
    bar.millimetres = static_cast<double>(static_cast<long long>(smallest / one_mm));
    bar.pixels = one_mm * bar.millimetres;
  }
  return bar;
}

// Speed, zoom and pan are kept; only the design and the playback position are reset.
void Simulation::clear() {
  loaded_ = false;
  blocks_.clear();
  block_starts_.clear();
  commands_.clear();
  jumps_.clear();
  counts_ = {};
  width_ = height_ = 0;
  origin_ = {0, 0};
  current_stitch_ = 1;
  direction = 1;
}

void Simulation::load(const StitchPlan& plan, const ThreadColor& background) {
  // Clearing first makes a second load replace the first rather than append to it.
  clear();
  const StitchBounds box = plan.bounding_box();
  origin_ = {box[0], box[1]};
  width_ = box[2] - box[0];
  height_ = box[3] - box[1];
  const auto [width_mm, height_mm] = plan.dimensions_mm();
  counts_.width_mm = width_mm;
  counts_.height_mm = height_mm;
  counts_.stitches = plan.num_stitches();
  counts_.trims = plan.num_trims();
  counts_.stops = plan.num_stops();
  // Counts are unsigned, so the subtraction is guarded to give 0 for an empty plan instead of
  // wrapping.
  counts_.color_changes = plan.num_color_blocks() > 0 ? plan.num_color_blocks() - 1 : 0;
  const std::size_t jumps = plan.num_jumps();
  // This reports one fewer than the plan's jump count, and 0 when the plan has none.
  counts_.jumps = jumps > 0 ? jumps - 1 : 0;

  commands_.reserve(counts_.stitches);
  jumps_.reserve(counts_.stitches);
  for (const ColorBlock& color_block : plan) {
    // A block without a colour uses a default ThreadColor, adjusted like any other to be visible
    // on `background`.
    const ThreadColor pen =
        color_block.color.value_or(ThreadColor()).visible_on_background(background);
    StitchBlock current{pen, {}, {}};
    // The block's first global index is the stitches recorded so far minus those still in the
    // block: 10 earlier stitches plus 4 in the block give 14 - 4 = 10. Empty blocks are skipped,
    // which keeps block_starts_ strictly increasing as block_of's upper_bound requires.
    auto close = [&] {
      if (current.points.empty()) return;
      block_starts_.push_back(commands_.size() - current.points.size());
      blocks_.push_back(std::move(current));
      current = StitchBlock{pen, {}, {}};
    };
    for (const Stitch& stitch : color_block) {
      const StitchCommand command = stitch_command(stitch);
      // A stitch 2.5 units right of the origin lands at x = 25.
      current.points.push_back({(stitch.x - origin_.x) * DRAWING_DENSITY, (stitch.y - origin_.y) * DRAWING_DENSITY});
      commands_.push_back(command);
      jumps_.push_back(stitch.jump);
      // Jump positions are local to the block, not global.
      if (stitch.jump) current.jumps.push_back(current.points.size() - 1);
      // No line leads from a trim, stop or colour change to the next stitch.
      if (stitch.trim || stitch.stop || stitch.color_change) close();
    }
    // Closing here keeps a block from ever spanning two colours.
    close();
  }
  loaded_ = true;
  current_stitch_ = 1;
  direction = 1;
}

StitchCommand Simulation::command_at(std::size_t stitch_number) const {
  if (stitch_number < 1 || stitch_number > commands_.size()) return StitchCommand::Stitch;
  return commands_[stitch_number - 1];
}

std::optional<Point> Simulation::point_of(std::size_t stitch_number) const {
  if (stitch_number < 1 || stitch_number > commands_.size()) return std::nullopt;
  const std::size_t index = stitch_number - 1;
  const std::size_t block = block_of(index);
  return blocks_[block].points[index - block_starts_[block]];
}

// upper_bound finds the first block starting after `index`; the block before it holds the index.
// With starts {0, 5, 9}, index 7 gives position 2, so block 1. The clamp keeps an index before
// every start at block 0.
std::size_t Simulation::block_of(std::size_t index) const {
  auto it = std::upper_bound(block_starts_.begin(), block_starts_.end(), index);
  return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, (it - block_starts_.begin()) - 1));
}

// A line is drawn only when the previous stitch is in the same block. This cuts the line after
// trims, stops, colour changes and block ends, and also cuts it into a jump unless jumps are
// shown.
bool Simulation::connects(std::size_t index, bool show_jumps) const {
  if (index == 0 || index >= commands_.size()) return false;
  if (!show_jumps && jumps_[index]) return false;
  const std::size_t block = block_of(index);
  return block_starts_[block] < index;
}

std::size_t Simulation::shown_stitches() const {
  if (!loaded_) return 0;
  // A current stitch of 12.7 shows 12 stitches.
  const auto shown = static_cast<std::size_t>(std::max(0.0, std::floor(current_stitch_)));
  return std::min(shown, commands_.size());
}

bool Simulation::at_end() const {
  // `last` is at least 1, so an empty plan is at its end in both directions.
  const double last = static_cast<double>(std::max<std::size_t>(commands_.size(), 1));
  return direction > 0 ? current_stitch_ >= last : current_stitch_ <= 1.0;
}

bool Simulation::set_current_stitch(double stitch) {
  const double last = static_cast<double>(std::max<std::size_t>(commands_.size(), 1));
  // A NaN or infinite request goes back to stitch 1.
  if (!std::isfinite(stitch)) stitch = 1.0;
  current_stitch_ = std::clamp(stitch, 1.0, last);
  return at_end();
}

bool Simulation::advance(double seconds) {
  // At speed 16 with one 1/30 s frame forwards, the stitch moves about 0.53 stitches.
  return set_current_stitch(current_stitch_ + seconds * speed * direction);
}

void Simulation::fit_view(double panel_width, double panel_height) {
  // Ten user units are added so the design keeps a margin. For an 800 x 600 panel and a 190 x 90
  // design, zoom = min(4, 6) = 4 and pan = (20, 120), which centres it.
  zoom = std::max(std::min(panel_width / (width_ + 10.0), panel_height / (height_ + 10.0)), 0.01);
  pan = {(panel_width - zoom * width_) / 2.0, (panel_height - zoom * height_) / 2.0};
}

void Simulation::zoom_at(double factor, const Point& screen) {
  // The design point under the pointer stays where it is.
  const Point design = (screen - pan) / zoom;
  zoom *= factor;
  // With pan 0 and zoom 2, screen point 100 is design point 50. Doubling the zoom gives pan 100 -
  // 200 = -100, and -100 + 50 x 4 = 100 again.
  pan = screen - design * zoom;
}

Point Simulation::design_to_screen(const Point& drawing_point) const {
  // Block points carry DRAWING_DENSITY, so it is divided out here.
  return pan + drawing_point * (zoom / DRAWING_DENSITY);
}

}  // namespace velunda::gui
