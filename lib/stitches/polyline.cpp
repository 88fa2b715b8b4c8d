// Polyline measurements (see polyline.hpp).
#include "stitches/polyline.hpp"

#include <algorithm>
#include <cmath>

#include "stitches/segment_index.hpp"

namespace velunda {

// along_[i] is the distance from the first point to point i, e.g. (0,0), (3,4), (3,10) give 0, 5,
// 11.
Polyline::Polyline(std::vector<Point> points) : points_(std::move(points)) {
  along_.reserve(points_.size());
  double total = 0.0;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    if (i > 0) total += points_[i - 1].distance(points_[i]);
    along_.push_back(total);
  }
}

// Checks every segment; the strict comparison keeps the earliest segment on a tie. With the points
// above, p = (3,7) projects onto the second segment at 5 + 3 = 8.
double Polyline::project(const Point& p) const {
  if (points_.size() < 2) return 0.0;
  double best = INFINITY, result = 0.0;
  for (std::size_t i = 1; i < points_.size(); ++i) {
    Point q;
    double d = point_segment_distance(p, points_[i - 1], points_[i], &q);
    if (d < best) {
      best = d;
      result = along_[i - 1] + points_[i - 1].distance(q);
    }
  }
  return result;
}

Point Polyline::interpolate(double distance) const {
  if (points_.empty()) return Point();
  // The negated test also sends NaN and negative distances to the first point.
  if (!(distance > 0.0)) return points_.front();
  if (distance >= length()) return points_.back();
  // upper_bound finds the first point strictly beyond the distance; since 0 < distance < length, i
  // lies between 1 and the last index. Distance 8 above gives i = 2, span 6, t = 0.5, so (3,7).
  auto it = std::upper_bound(along_.begin(), along_.end(), distance);
  std::size_t i = static_cast<std::size_t>(it - along_.begin());
  double span = along_[i] - along_[i - 1];
  double t = span > 0.0 ? (distance - along_[i - 1]) / span : 0.0;
  return points_[i - 1] + (points_[i] - points_[i - 1]) * t;
}

std::vector<Point> Polyline::substring(double a, double b) const {
  std::vector<Point> out;
  if (points_.empty()) return out;
  a = std::clamp(a, 0.0, length());
  // b is clamped to at least a, so the result always runs forward.
  b = std::clamp(b, a, length());
  out.push_back(interpolate(a));
  for (std::size_t i = 0; i < points_.size(); ++i) {
    // Only vertices strictly between a and b are copied; both ends come from interpolation.
    if (along_[i] > a && along_[i] < b) out.push_back(points_[i]);
  }
  Point last = interpolate(b);
  // A zero-length substring still gets a second point, so the result always has two points or
  // more.
  if (out.size() == 1 || !(out.back() == last)) out.push_back(last);
  return out;
}

double polyline_length(const std::vector<Point>& points) {
  double total = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) total += points[i - 1].distance(points[i]);
  return total;
}

// Splits the ring at the distance and joins the tail to the head, dropping the head's first point,
// which repeats the tail's last. A ring of length 40 rolled by 10 runs from 10 to 40 and then on
// from 0 to 10.
std::vector<Point> roll_ring(const std::vector<Point>& ring, double distance) {
  Polyline line(ring);
  // Fewer than three points, a distance of 0 or less, NaN, or a distance at or beyond the length
  // give the ring unchanged.
  if (ring.size() < 3 || !(distance > 0.0) || distance >= line.length()) return ring;
  std::vector<Point> rolled = line.substring(distance, line.length());
  std::vector<Point> head = line.substring(0.0, distance);
  rolled.insert(rolled.end(), head.begin() + 1, head.end());
  return rolled;
}

std::vector<Point> resample_evenly(const std::vector<Point>& points, std::size_t n) {
  std::vector<Point> out;
  if (points.empty() || n == 0) return out;
  Polyline line(points);
  if (n == 1) return {points.front()};
  out.reserve(n);
  const double step = line.length() / static_cast<double>(n - 1);
  // One pass along the line instead of a search per sample.
  std::size_t seg = 1;
  double seg_start = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    // The last target is set to the exact length so rounding cannot leave it short: length 10 and
    // n = 5 give targets 0, 2.5, 5, 7.5, 10.
    double target = k + 1 == n ? line.length() : step * static_cast<double>(k);
    while (seg < points.size()) {
      double len = points[seg - 1].distance(points[seg]);
      // The last segment answers any remaining target, with t clamped to its end.
      if (seg_start + len >= target || seg + 1 == points.size()) {
        double t = len > 0.0 ? std::clamp((target - seg_start) / len, 0.0, 1.0) : 0.0;
        out.push_back(points[seg - 1] + (points[seg] - points[seg - 1]) * t);
        break;
      }
      seg_start += len;
      ++seg;
    }
    // A single-point input has no segment, so that point is repeated n times.
    if (points.size() == 1) out.push_back(points.front());
  }
  return out;
}

namespace {

void douglas_peucker(const std::vector<Point>& pts, std::size_t first, std::size_t last, double tolerance,
                     std::vector<char>& keep) {
  // An explicit stack instead of recursion keeps long lines from growing the call depth.
  std::vector<std::pair<std::size_t, std::size_t>> stack{{first, last}};
  while (!stack.empty()) {
    auto [a, b] = stack.back();
    stack.pop_back();
    if (b <= a + 1) continue;
    double best = -1.0;
    std::size_t index = a;
    for (std::size_t i = a + 1; i < b; ++i) {
      double d = point_segment_distance(pts[i], pts[a], pts[b]);
      if (d > best) {
        best = d;
        index = i;
      }
    }
    // A range is split at its farthest point only when that point lies beyond the tolerance;
    // otherwise all its interior points are dropped.
    if (best > tolerance) {
      keep[index] = 1;
      stack.emplace_back(a, index);
      stack.emplace_back(index, b);
    }
  }
}

}  // namespace

std::vector<Point> simplify_line(const std::vector<Point>& points, double tolerance) {
  if (points.size() < 3) return points;
  std::vector<char> keep(points.size(), 0);
  keep.front() = keep.back() = 1;
  douglas_peucker(points, 0, points.size() - 1, tolerance, keep);
  std::vector<Point> out;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (keep[i]) out.push_back(points[i]);
  }
  return out;
}

// The shoelace sum, closing an open ring with its last-to-first edge; the unit square (0,0),
// (1,0), (1,1), (0,1) gives 2.
double signed_area2(const std::vector<Point>& ring) {
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
  if (!ring.empty() && !(ring.front() == ring.back())) {
    sum += ring.back().x * ring.front().y - ring.front().x * ring.back().y;
  }
  return sum;
}

}  // namespace velunda
