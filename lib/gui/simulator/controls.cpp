/*
 * Implements the window-free side of the simulator controls. SliderModel::load turns a stitch plan
 * into colour sections and per-kind marker lists over stitch numbers that start at 1. x_of and
 * value_at convert between slider values and pixel positions inside a platform side margin. The
 * free functions turn settings into an integer stitches-per-second speed, and they scan a command
 * vector in which stitch n is at index n - 1.
 */
#include "gui/simulator/controls.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "i18n.hpp"

namespace velunda::gui {

SliderModel::SliderModel() {
  // Stops and colour changes share one offset, jumps sit at half of it, and trims sit on the
  // middle line.
  markers_[static_cast<std::size_t>(MarkerKind::Stop)] = {"stop", 0.34, false, {}};
  markers_[static_cast<std::size_t>(MarkerKind::ColorChange)] = {"color_change", 0.34, false, {}};
  markers_[static_cast<std::size_t>(MarkerKind::Jump)] = {"jump", 0.17, false, {}};
  markers_[static_cast<std::size_t>(MarkerKind::Trim)] = {"trim", 0.0, false, {}};
}

void SliderModel::clear() {
  // These match the field initialisers; a value of 0 makes empty() true, because the minimum is 1.
  maximum_ = 2;
  value_ = 0;
  sections_.clear();
  for (MarkerList& list : markers_) list.stitches.clear();
}

// Keeping the maximum at 2 or more makes the span maximum - minimum at least 1, so x_of and
// value_at never divide by zero.
void SliderModel::set_maximum(std::size_t maximum) { maximum_ = counted_stitches(maximum); }

void SliderModel::load(const StitchPlan& plan) {
  clear();
  set_maximum(plan.num_stitches());
  std::size_t last = 0;
  // Each section starts at the previous block's last stitch, so neighbouring sections share a
  // boundary. For blocks of 3 and 2 stitches this gives 1..3 and 3..5. An empty block adds no
  // section and leaves last unchanged.
  std::size_t previous_last = 1;
  for (const ColorBlock& block : plan) {
    const std::size_t first = last + 1;
    const std::size_t block_last = first + block.size() - 1;
    if (!block.empty()) {
      sections_.push_back({block.color.value_or(ThreadColor()).rgb, previous_last, block_last});
    }
    std::size_t number = first;
    for (const Stitch& stitch : block) {
      // The checks run in order, so a stitch gets at most one marker: trim, then stop, then jump,
      // then colour change.
      if (stitch.trim) {
        markers(MarkerKind::Trim).stitches.push_back(number);
      } else if (stitch.stop) {
        markers(MarkerKind::Stop).stitches.push_back(number);
      } else if (stitch.jump) {
        markers(MarkerKind::Jump).stitches.push_back(number);
      } else if (stitch.color_change) {
        markers(MarkerKind::ColorChange).stitches.push_back(number);
      }
      ++number;
    }
    if (!block.empty()) {
      last = block_last;
      previous_last = block_last;
    }
  }
  value_ = 1;
}

int SliderModel::side_margin() {
#ifdef __APPLE__
  return 8;
#else
  return 15;
#endif
}

double SliderModel::x_of(double value, double width) const {
  const double span = static_cast<double>(maximum_ - minimum());
  const double usable = width - 2.0 * side_margin();
  // Example: width 230 with margin 15 leaves 200 usable pixels. With maximum 101 the span is 100,
  // so value 51 maps to 50 * 200 / 100 + 15 = 115.
  return (value - static_cast<double>(minimum())) * usable / span + side_margin();
}

std::size_t SliderModel::value_at(double x, double width) const {
  // The usable width is held at 1 or more so that a very narrow slider neither divides by zero nor
  // flips the sign.
  const double usable = std::max(1.0, width - 2.0 * side_margin());
  const double span = static_cast<double>(maximum_ - minimum());
  const double v = std::nearbyint(static_cast<double>(minimum()) + (x - side_margin()) * span / usable);
  return static_cast<std::size_t>(std::clamp(v, static_cast<double>(minimum()), static_cast<double>(maximum_)));
}

std::size_t counted_stitches(std::size_t num_stitches) { return std::max<std::size_t>(num_stitches, 2); }

int choose_speed(bool adaptive, double stored_speed, std::size_t num_stitches,
                 std::optional<double> target_duration) {
  if (!adaptive) return effective_speed(stored_speed);
  if (target_duration && *target_duration > 0) {
    // Example: 4000 stitches with a 20 s target gives 200; a target of 0 or less falls through to
    // DEFAULT_SPEED.
    const double speed = std::nearbyint(static_cast<double>(num_stitches) / *target_duration);
    return std::max(10, static_cast<int>(speed));
  }
  return DEFAULT_SPEED;
}

int effective_speed(double speed) {
  // The cap at 1e9 keeps the cast within int, and the cast truncates, so 2.7 gives 2.
  if (!std::isfinite(speed)) return 1;
  return static_cast<int>(std::max(std::min(speed, 1e9), 1.0));
}

std::string speed_text(int speed, int direction) {
  return format_text(_("%s stitches/sec"), {std::to_string(speed * direction)});
}

std::size_t previous_command_stitch(const std::vector<StitchCommand>& commands, std::size_t current) {
  // Starting at min(current, size + 1) keeps n - 1 in range. The post-decrement makes the first
  // stitch tested the one just before current, and stitch 1 is the last one tested. Example: with
  // current 5 and a command at stitch 3, stitches 4 and 3 are tested and 3 is returned.
  for (std::size_t n = std::min(current, commands.size() + 1); n-- > 1;) {
    if (is_command_stitch(commands[n - 1])) return n;
  }
  return 1;
}

std::size_t next_command_stitch(const std::vector<StitchCommand>& commands, std::size_t current) {
  for (std::size_t n = current + 1; n <= commands.size(); ++n) {
    if (is_command_stitch(commands[n - 1])) return n;
  }
  // With an empty vector this returns 1, not 0.
  return std::max<std::size_t>(commands.size(), 1);
}

}  // namespace velunda::gui
