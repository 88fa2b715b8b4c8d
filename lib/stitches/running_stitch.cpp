// The even running stitch: each curve between corners is divided into equal
// stitches, each taken through the tolerance sleeve.
#include "stitches/running_stitch.hpp"

#include <cmath>

#include "exceptions.hpp"
#include "stitches/running_stitch_walk.hpp"
#include "stitches/stitch_count.hpp"

namespace velunda {

using namespace running_stitch_walk;

// The jitter and seed reach only the random stitcher; the even branch ignores them.
std::vector<Point> running_stitch(std::span<const Point> points, double stitch_length,
                                  double tolerance, bool randomize, double jitter,
                                  std::string_view seed) {
  if (randomize) return random_running_stitch(points, stitch_length, tolerance, jitter, seed);
  return even_running_stitch(points, stitch_length, tolerance);
}

std::vector<Point> even_running_stitch(std::span<const Point> points, double stitch_length,
                                       double tolerance) {
  PreparedPath path;
  std::vector<Point> stitches;
  // With first_point 0, an empty or all-non-finite path returns empty, and an unusable stitch
  // length or overflowing length returns the finite points unchanged; otherwise stitch_length may
  // come back raised to respect MAX_STITCHES_PER_CALL.
  if (!begin_stitching(path, points, stitch_length, stitches, 0)) return stitches;
  tolerance = usable_tolerance(tolerance);

  // The start is pushed once here because the curve stitcher appends only points after each
  // curve's first, so shared corner points are never doubled.
  stitches.push_back(path.points.front());
  std::vector<double> remaining;
  remaining.reserve(path.points.size());
  // Corners closer than twice the tolerance to the previous split are not split on: with tolerance
  // 0.2, a corner 0.3 after the last one stays inside the curve.
  for (auto [first, last] : curve_ranges(path.points, 2.0 * tolerance)) {
    check_stop_flag();
    stitch_curve_evenly_into(path.points.subspan(first, last - first + 1), stitch_length, tolerance,
                             stitches, remaining);
  }
  return stitches;
}

std::vector<std::vector<Point>> path_to_curves(std::span<const Point> points, double min_length) {
  std::vector<std::vector<Point>> curves;
  for (auto [first, last] : curve_ranges(points, min_length)) {
    // curve_ranges yields the range (0, 0) even for no points, so copying begin..begin+1 would
    // read past the end; an empty path gives one empty curve instead.
    if (points.empty()) {
      curves.emplace_back();
    } else {
      curves.emplace_back(points.begin() + first, points.begin() + last + 1);
    }
  }
  return curves;
}

std::vector<Point> stitch_curve_evenly(std::span<const Point> points, double stitch_length,
                                       double tolerance) {
  PreparedPath path;
  std::vector<Point> stitches;
  // first_point 1 leaves the curve's start out of the result, also in the unsubdivided fallback.
  if (!begin_stitching(path, points, stitch_length, stitches, 1)) return stitches;
  std::vector<double> remaining;
  stitch_curve_evenly_into(path.points, stitch_length, usable_tolerance(tolerance), stitches, remaining);
  return stitches;
}

namespace running_stitch_walk {

void stitch_curve_evenly_into(std::span<const Point> curve, double stitch_length, double tolerance,
                              std::vector<Point>& out, std::vector<double>& remaining) {
  const std::size_t n = curve.size();
  if (n < 2) return;
  remaining.assign(n, 0.0);
  // remaining[i] is the path length from curve[i] to the end, filled backwards from remaining[n-1]
  // = 0.
  for (std::size_t i = n - 1; i-- > 0;) remaining[i] = remaining[i + 1] + curve[i].distance(curve[i + 1]);

  Point last = curve[0];
  std::size_t i = 1;
  while (true) {
    // The rest of the curve measured from the last stitch through curve[i]; the negated test below
    // also stops on NaN.
    double d = last.distance(curve[i]) + remaining[i];
    if (!(d > 0.0)) break;
    // The rest of the curve divides into a whole number of equal stitches;
    // the 1e-6 lets the last of them reach the end despite rounding.
    double length = d / pieces_needed(d, stitch_length) + 1e-6;
    auto [end, next] = guarded_take_stitch(last, curve, i, length, tolerance);
    // A stitch that did not move is dropped, so no zero-length stitches are emitted.
    if (end && *end != last) {
      out.push_back(*end);
      last = *end;
    }
    // No next index means the curve's end has been reached.
    if (!next) break;
    i = *next;
  }
}

}  // namespace running_stitch_walk

}  // namespace velunda
