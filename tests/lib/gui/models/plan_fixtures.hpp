// Small stitch plans for the simulator tests.
#pragma once

#include <string>
#include <vector>

#include "stitch_plan/stitch_plan.hpp"

namespace velunda::gui::testing {

// One block per colour; in each block "s" is a stitch, "j" a jump, "t" a
// trim, "p" a stop, "c" a colour change, each 1 user unit right of the
// previous one.
inline StitchPlan plan_of(const std::vector<std::pair<std::string, std::string>>& blocks) {
  StitchPlan plan;
  double x = 0;
  for (const auto& [color, kinds] : blocks) {
    ColorBlock& block = plan.new_color_block(ThreadColor(color));
    for (char kind : kinds) {
      StitchOptions options;
      options.jump = kind == 'j';
      options.trim = kind == 't';
      options.stop = kind == 'p';
      options.color_change = kind == 'c';
      block.add_stitch(Point(x, x / 2), options);
      x += 1;
    }
  }
  return plan;
}

}  // namespace velunda::gui::testing
