// Back-and-forth locks: steps of a fixed length along the group's own path,
// so the tie follows curves instead of leaving them.
#include <algorithm>
#include <numeric>

#include "stitch_plan/lock_stitch.hpp"

namespace velunda {

namespace {

// The point at distance `q` along the polyline of the oriented stitches;
// its end point when the polyline is shorter.
Point point_along(const OrientedStitches& stitches, double q) {
  Point here = stitches[0];
  double travelled = 0.0;
  for (std::size_t i = 1; i < stitches.size(); ++i) {
    Point next = stitches[i];
    double segment = here.distance(next);
    if (segment > 0.0 && travelled + segment >= q) return here + (next - here) * ((q - travelled) / segment);
    travelled += segment;
    here = next;
  }
  return here;
}

}  // namespace

std::vector<Stitch> AbsoluteLock::stitches(std::span<const Stitch> group, LockPosition position,
                                           const LockStitchScale& scale) const {
  std::vector<double> steps = lock_path_numbers(path());
  OrientedStitches stitches(group, position);
  if (stitches.size() == 0 || steps.empty()) return {};

  // At the start the steps lead back onto the first stitch, at the end they
  // lead away from the last one.
  const double a = scale.absolute;
  std::vector<double> positions(steps.size());
  if (position == LockPosition::start) {
    double suffix = 0.0;
    for (std::size_t k = steps.size(); k-- > 0;) {
      suffix += steps[k];
      positions[k] = -a * suffix;
    }
  } else {
    double prefix = 0.0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
      prefix += steps[k];
      positions[k] = a * prefix;
    }
  }

  Point backwards = stitches.size() > 1 ? (stitches[1] - stitches[0]).unit() : Point();
  std::vector<Stitch> result;
  result.reserve(positions.size());
  for (double q : positions) {
    Point p = q >= 0.0 ? point_along(stitches, q) : stitches[0] + backwards * q;
    result.push_back(make_lock_stitch(p));
  }
  return result;
}

}  // namespace velunda
