// The half-stitch family: lock stitches as fractions of a stitch length
// measured on the group itself, so the tie scales with the stitching.
#include <algorithm>

#include "stitch_plan/lock_stitch.hpp"
#include "utils/units.hpp"

namespace velunda {


std::vector<Stitch> RelativeLock::stitches(std::span<const Stitch> group, LockPosition position,
                                           const LockStitchScale& /*scale*/) const {
  std::vector<double> fractions = lock_path_numbers(path());
  // At the end the path runs backwards, so its first point, which would sit
  // on the group's last stitch a second time, is dropped.
  if (position == LockPosition::end && fractions.size() > 1) fractions.erase(fractions.begin());

  OrientedStitches stitches(group, position);
  if (stitches.size() == 0) return {};

  // The first stitch that lies more than 0.5 mm away gives the direction
  // and the length; look no further than 15 stitches.
  Point direction(1.0, 0.0);
  double length = 0.5;
  for (std::size_t i = 1; i <= 15 && i < stitches.size(); ++i) {
    Point step = stitches[i] - stitches[0];
    double distance = step.length();
    if (distance > 0.5 * PIXELS_PER_MM) {
      direction = step.unit();
      length = std::min(distance, 1.5 * PIXELS_PER_MM);
      break;
    }
  }

  std::vector<Stitch> result;
  result.reserve(fractions.size());
  for (double f : fractions) result.push_back(make_lock_stitch(stitches[0] + direction * (f * length)));
  return result;
}

}  // namespace velunda
