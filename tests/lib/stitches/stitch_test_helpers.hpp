// Small geometry checks shared by the line stitcher tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "utils/point.hpp"

namespace velunda::test {

inline constexpr double MM = 3.7795275590551185;

inline double distance_to_segment(const Point& p, const Point& a, const Point& b) {
  Point d = b - a;
  double dd = d * d;
  if (dd == 0.0) return p.distance(a);
  double t = std::clamp(((p - a) * d) / dd, 0.0, 1.0);
  return p.distance(a + d * t);
}

inline double distance_to_path(const Point& p, const std::vector<Point>& path) {
  if (path.size() == 1) return p.distance(path[0]);
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    best = std::min(best, distance_to_segment(p, path[i], path[i + 1]));
  }
  return best;
}

// Distance of p from the ray that starts at `from` and passes through `to`.
inline double distance_to_ray(const Point& p, const Point& from, const Point& to) {
  Point d = to - from;
  double dd = d * d;
  if (dd == 0.0) return p.distance(from);
  double t = std::max(0.0, ((p - from) * d) / dd);
  return p.distance(from + d * t);
}

}  // namespace velunda::test
