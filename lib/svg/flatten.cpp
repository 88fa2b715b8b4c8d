#include "svg/flatten.hpp"

#include <algorithm>
#include <cmath>

namespace velunda {

namespace {

Point to_point(const host::Vector2d& v) { return {v.x, v.y}; }

// Adds the cubic p0..p3 without its start point. The number of pieces
// follows from the control polygon's second differences, which bound the
// deviation of the curve from its chords (no recursion, no hang on
// degenerate input).
void add_cubic(std::vector<Point>& out, Point p0, Point p1, Point p2, Point p3, double tolerance) {
  Point d1 = p0 - p1 * 2.0 + p2;
  Point d2 = p1 - p2 * 2.0 + p3;
  double dd = std::max(d1.length(), d2.length());
  std::size_t n = 1;
  if (std::isfinite(dd) && dd > 0) {
    double pieces = std::ceil(std::sqrt(0.75 * dd / std::max(tolerance, 1e-9)));
    n = static_cast<std::size_t>(std::clamp(pieces, 1.0, 1000.0));
  }
  for (std::size_t i = 1; i <= n; ++i) {
    double t = static_cast<double>(i) / static_cast<double>(n);
    double u = 1 - t;
    out.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
  }
}

}  // namespace

std::vector<std::vector<Point>> flatten_superpath(const host::CubicSuperPath& csp, double tolerance) {
  std::vector<std::vector<Point>> result;
  result.reserve(csp.size());
  for (const auto& sub : csp) {
    std::vector<Point> points;
    if (sub.empty()) continue;
    points.push_back(to_point(sub.front().point));
    for (std::size_t i = 1; i < sub.size(); ++i) {
      Point p0 = to_point(sub[i - 1].point), p1 = to_point(sub[i - 1].handle_out);
      Point p2 = to_point(sub[i].handle_in), p3 = to_point(sub[i].point);
      if (p0 == p1 && p2 == p3) {
        points.push_back(p3);
      } else {
        add_cubic(points, p0, p1, p2, p3, tolerance);
      }
    }
    result.push_back(std::move(points));
  }
  return result;
}

std::vector<std::vector<Point>> flatten_path(const host::Path& path, const host::Transform& transform,
                                             double tolerance) {
  return flatten_superpath(path.transformed(transform).to_superpath(), tolerance);
}

}  // namespace velunda
