// The simulator controls without any window: the slider's sections and
// markers with its geometry, the speed rules and the search for the next
// command stitch.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "gui/simulator/simulation.hpp"
#include "stitch_plan/stitch_plan.hpp"

namespace velunda::gui {

inline constexpr int DEFAULT_SPEED = 16;

struct ColorSection {
  std::array<double, 3> rgb{0, 0, 0};
  std::size_t start = 0;
  std::size_t end = 0;
};

struct MarkerList {
  std::string icon;
  // Fraction of the slider height below its middle.
  double offset = 0;
  bool enabled = false;
  std::vector<std::size_t> stitches;
};

enum class MarkerKind { Stop = 0, ColorChange = 1, Jump = 2, Trim = 3 };

class SliderModel {
 public:
  SliderModel();
  void load(const StitchPlan& plan);
  void clear();
  // Sets the maximum (the number of stitches, at least 2).
  void set_maximum(std::size_t maximum);

  std::size_t minimum() const { return 1; }
  std::size_t maximum() const { return maximum_; }
  std::size_t value() const { return value_; }
  void set_value(std::size_t value) { value_ = value; }
  bool empty() const { return value_ < minimum(); }
  const std::vector<ColorSection>& sections() const { return sections_; }
  MarkerList& markers(MarkerKind kind) { return markers_[static_cast<std::size_t>(kind)]; }
  const MarkerList& markers(MarkerKind kind) const { return markers_[static_cast<std::size_t>(kind)]; }
  void enable_markers(MarkerKind kind, bool enabled) { markers(kind).enabled = enabled; }

  // Geometry for a slider `width` pixels wide.
  static int side_margin();
  double x_of(double value, double width) const;
  // The stitch at `x`, rounded half to even and clamped.
  std::size_t value_at(double x, double width) const;

 private:
  std::size_t maximum_ = 2;
  std::size_t value_ = 0;
  std::vector<ColorSection> sections_;
  std::array<MarkerList, 4> markers_;
};

// The speed the controls choose: the stored speed without adaptive speed;
// with it, stitches / target duration (rounded half to even, at least 10)
// or the default speed without a target duration.
int choose_speed(bool adaptive, double stored_speed, std::size_t num_stitches,
                 std::optional<double> target_duration);
// The integer speed of a set speed: at least 1.
int effective_speed(double speed);
// "%d stitches/sec" of speed x direction.
std::string speed_text(int speed, int direction);
// The number of stitches the controls count with (at least 2).
std::size_t counted_stitches(std::size_t num_stitches);

// The nearest command stitch (jump, trim, stop, colour change) before
// `current` (1 when there is none) or after it (the last stitch when none).
std::size_t previous_command_stitch(const std::vector<StitchCommand>& commands, std::size_t current);
std::size_t next_command_stitch(const std::vector<StitchCommand>& commands, std::size_t current);

}  // namespace velunda::gui
