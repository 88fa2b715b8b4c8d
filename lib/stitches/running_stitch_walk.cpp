// Input sanitising and the guarded step shared by the running stitchers.
#include "stitches/running_stitch_walk.hpp"

#include <algorithm>
#include <cmath>

#include "stitches/stitch_limits.hpp"

namespace velunda::running_stitch_walk {

namespace {

bool is_finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

double polyline_length(std::span<const Point> points) {
  double length = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) length += points[i - 1].distance(points[i]);
  return length;
}

}  // namespace

PreparedPath prepare_path(std::span<const Point> points) {
  PreparedPath prepared;
  // When every point is finite, points views the caller's array without copying, so that array
  // must outlive the result; otherwise it views storage, whose buffer a move keeps.
  if (std::all_of(points.begin(), points.end(), is_finite)) {
    prepared.points = points;
  } else {
    prepared.storage.reserve(points.size());
    std::copy_if(points.begin(), points.end(), std::back_inserter(prepared.storage), is_finite);
    prepared.points = prepared.storage;
  }
  // Can be infinite when the sum overflows; begin_stitching checks this.
  prepared.length = polyline_length(prepared.points);
  return prepared;
}

bool is_usable_stitch_length(double stitch_length) {
  return std::isfinite(stitch_length) && stitch_length > 0.0;
}

// NaN fails the comparison and so becomes 0, like negatives.
double usable_tolerance(double tolerance) { return tolerance > 0.0 ? tolerance : 0.0; }

double bounded_stitch_length(double stitch_length, double path_length) {
  // If path_length / MAX_STITCHES_PER_CALL exceeds the requested length, that quotient is used,
  // capping the count at MAX_STITCHES_PER_CALL.
  return std::max(stitch_length, path_length / static_cast<double>(MAX_STITCHES_PER_CALL));
}

std::vector<std::pair<std::size_t, std::size_t>> curve_ranges(std::span<const Point> points,
                                                              double min_length) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  const std::size_t n = points.size();
  if (n < 3) {
    // For no points the range is (0, 0); path_to_curves guards that case.
    ranges.emplace_back(0, n == 0 ? 0 : n - 1);
    return ranges;
  }
  std::size_t start = 0;
  // a is the direction of the last non-zero segment; run is the length since the last corner that
  // was considered.
  Point a = points[1] - points[0];
  double run = a.length();
  for (std::size_t i = 1; i + 1 < n; ++i) {
    Point b = points[i + 1] - points[i];
    double aa = a * a;
    double bb = b * b;
    double ab = a * b;
    // A turn of 45 degrees or more: cos² of the turn is at most 1/2, with the
    // sign kept so that turns beyond 90 degrees always count.
    if (aa * bb > 0 && ab * std::abs(ab) <= 0.5 * aa * bb) {
      // A corner too close to the previous split is skipped, yet run still resets, so the next
      // corner is measured from this one.
      if (run >= min_length) {
        ranges.emplace_back(start, i);
        start = i;
      }
      run = 0.0;
    }
    // Repeated points keep the old direction, so a duplicate cannot hide a turn.
    if (b.x != 0.0 || b.y != 0.0) a = b;
    run += b.length();
  }
  ranges.emplace_back(start, n - 1);
  return ranges;
}

TakenStitch guarded_take_stitch(const Point& last, std::span<const Point> points, std::size_t index,
                                double stitch_length, double tolerance) {
  TakenStitch taken = take_stitch(last, points, index, stitch_length, tolerance);
  // The guard applies only when take_stitch stayed before points[index].
  if (taken.second && *taken.second == index) {
    const Point& target = points[index];
    if (!taken.first || !(taken.first->distance(target) < last.distance(target))) {
      taken.first = target;
      // At the last point there is no next index, which ends the caller's loop.
      taken.second = index + 1 < points.size() ? std::optional<std::size_t>(index + 1) : std::nullopt;
    }
  }
  return taken;
}

std::size_t expected_stitches(std::size_t point_count, double path_length, double stitch_length) {
  double estimate = path_length / stitch_length;
  if (!(estimate >= 0.0)) estimate = 0.0;
  // Capping before the cast keeps it within size_t's range; NaN and negatives already became 0.
  estimate = std::min(estimate, static_cast<double>(MAX_STITCHES_PER_CALL));
  // Two extra slots give room for the first point and the final stitch.
  return point_count + static_cast<std::size_t>(estimate) + 2;
}

bool begin_stitching(PreparedPath& path, std::span<const Point> points, double& stitch_length,
                     std::vector<Point>& stitches, std::size_t first_point) {
  path = prepare_path(points);
  stitches.clear();
  // With first_point 1 a single-point curve yields nothing, as does an empty path.
  if (path.points.size() <= first_point) return false;
  if (!is_usable_stitch_length(stitch_length) || !std::isfinite(path.length)) {
    stitches.assign(path.points.begin() + static_cast<std::ptrdiff_t>(first_point), path.points.end());
    return false;
  }
  // Written back through the reference so every caller stitches with the bounded length.
  stitch_length = bounded_stitch_length(stitch_length, path.length);
  stitches.reserve(expected_stitches(path.points.size(), path.length, stitch_length));
  return true;
}

}  // namespace velunda::running_stitch_walk
