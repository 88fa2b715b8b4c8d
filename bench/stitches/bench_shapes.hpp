// Shapes shared by the fill benchmarks: a 100 x 100 mm square and a 150 mm
// disc with 40 holes placed by a fixed seed.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "geos/geometry.hpp"

namespace velunda::bench {

namespace geos = velunda::geos;

inline constexpr double MM = 3.7795275590551185;

inline std::vector<geos::Coord> circle(double cx, double cy, double r, int n, bool clockwise) {
  std::vector<geos::Coord> pts;
  for (int i = 0; i < n; ++i) {
    double a = 2 * std::numbers::pi * i / n * (clockwise ? -1 : 1);
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  pts.push_back(pts.front());
  return pts;
}

inline geos::Geometry square() { return geos::Geometry::box(0, 0, 100 * MM, 100 * MM); }

// A 150 mm disc with 40 holes of 3 to 10 mm diameter that neither overlap
// each other nor come within 2 mm of the rim.
inline geos::Geometry holed_disc() {
  const double r = 75 * MM;
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Hole {
    double x, y, r;
  };
  std::vector<Hole> holes;
  while (holes.size() < 40) {
    double hr = (1.5 + 3.5 * unit(rng)) * MM;
    double a = 2 * std::numbers::pi * unit(rng);
    double d = (r - hr - 2 * MM) * std::sqrt(unit(rng));
    Hole h{r + d * std::cos(a), r + d * std::sin(a), hr};
    bool clear = std::all_of(holes.begin(), holes.end(), [&](const Hole& o) {
      return std::hypot(o.x - h.x, o.y - h.y) > o.r + h.r + 1 * MM;
    });
    if (clear) holes.push_back(h);
  }
  std::vector<std::vector<geos::Coord>> rings;
  for (const Hole& h : holes) rings.push_back(circle(h.x, h.y, h.r, 48, true));
  return geos::Geometry::polygon(circle(r, r, r, 360, false), rings);
}

}  // namespace velunda::bench
