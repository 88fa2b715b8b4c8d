// Simulation: what the simulator's drawing shows, without any window. The
// stitch plan as blocks of points drawn as polylines, the command of every
// stitch, the playback clock (current stitch, direction, speed) and the
// view (zoom and pan). The drawing panel paints from it; tests drive it
// directly.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "stitch_plan/stitch_plan.hpp"
#include "threads/thread_color.hpp"
#include "utils/point.hpp"

namespace velunda::gui {

// Design coordinates are multiplied by this when the blocks are built, so
// that thin lines keep their precision; the drawing transform divides again.
inline constexpr double DRAWING_DENSITY = 10.0;
inline constexpr int FRAMES_PER_SECOND = 30;
inline constexpr int FRAME_PERIOD_MS = 33;

enum class StitchCommand { Stitch, Jump, Trim, Stop, ColorChange };

// "STITCH", "JUMP", "TRIM", "STOP", "COLOR CHANGE" (untranslated).
const char* command_name(StitchCommand command);
// Trim before jump before stop before colour change, else a stitch.
StitchCommand stitch_command(const Stitch& stitch);
bool is_command_stitch(StitchCommand command);

// The page around the design, built by the simulator command from the
// document: page size in user units, the stitch plan's minimum x and y, and
// the editor's colours.
struct PageSpecs {
  double width = 0;
  double height = 0;
  double min_x = 0;
  double min_y = 0;
  std::string page_color = "white";
  std::string desk_color = "white";
  std::string border_color = "black";
  bool show_page_shadow = true;
};

struct DesignCounts {
  std::size_t stitches = 0;
  std::size_t trims = 0;
  std::size_t stops = 0;
  std::size_t color_changes = 0;
  std::size_t jumps = 0;
  double width_mm = 0;
  double height_mm = 0;
};

// One run of stitches drawn as one polyline with one pen.
struct StitchBlock {
  ThreadColor color;
  // Stitch positions relative to the design's top-left corner, times
  // DRAWING_DENSITY.
  std::vector<Point> points;
  // Positions within `points` of jump stitches.
  std::vector<std::size_t> jumps;
};

// The scale bar of the drawing: `pixels` long on screen for `millimetres`.
struct ScaleBar {
  double pixels = 0;
  double millimetres = 0;
};
// The scale bar at `zoom` (screen pixels per user unit) on a panel
// `panel_width` pixels wide; absent when even 1/64 mm is too wide.
std::optional<ScaleBar> scale_bar(double zoom, double panel_width);

class Simulation {
 public:
  // Replaces what is shown: builds the blocks with pens made visible on
  // `background`, takes sizes and counts, shows stitch 1 forwards.
  void load(const StitchPlan& plan, const ThreadColor& background = ThreadColor("white"));
  void clear();
  bool loaded() const { return loaded_; }

  const std::vector<StitchBlock>& blocks() const { return blocks_; }
  // Global stitch index (0-based) of each block's first point.
  const std::vector<std::size_t>& block_starts() const { return block_starts_; }
  std::size_t num_stitches() const { return commands_.size(); }
  // Stitch numbers count from 1.
  StitchCommand command_at(std::size_t stitch_number) const;
  const std::vector<StitchCommand>& commands() const { return commands_; }
  // The point of a stitch (drawing coordinates); absent outside the plan.
  std::optional<Point> point_of(std::size_t stitch_number) const;
  // Block index holding a 0-based stitch index.
  std::size_t block_of(std::size_t index) const;
  // Whether the line from stitch index i-1 to i is drawn.
  bool connects(std::size_t index, bool show_jumps) const;

  const DesignCounts& counts() const { return counts_; }
  // Size of the design in user units and its top-left corner.
  double width() const { return width_; }
  double height() const { return height_; }
  Point origin() const { return origin_; }

  // Playback. current_stitch() is real; its integer part is the last
  // stitch shown.
  double current_stitch() const { return current_stitch_; }
  std::size_t shown_stitches() const;
  // Clamps to 1 .. number of stitches. Returns true when this reached the
  // end in the current direction (the caller stops playing).
  bool set_current_stitch(double stitch);
  bool at_end() const;
  // Moves the current stitch by `seconds` x speed x direction.
  bool advance(double seconds);
  int direction = 1;
  double speed = 16;

  // View: screen = pan + zoom x design (user units from the top-left).
  void fit_view(double panel_width, double panel_height);
  // Zooms by `factor` keeping the design point under `screen` in place.
  void zoom_at(double factor, const Point& screen);
  Point design_to_screen(const Point& drawing_point) const;
  double zoom = 1;
  Point pan{0, 0};

 private:
  bool loaded_ = false;
  std::vector<StitchBlock> blocks_;
  std::vector<std::size_t> block_starts_;
  std::vector<StitchCommand> commands_;
  // Per stitch index: whether it is a jump (for cutting lines).
  std::vector<bool> jumps_;
  DesignCounts counts_;
  double width_ = 0;
  double height_ = 0;
  Point origin_{0, 0};
  double current_stitch_ = 1;
};

}  // namespace velunda::gui
