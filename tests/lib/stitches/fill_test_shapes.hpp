// Shapes and checks shared by the fill tests: a small corpus of polygons
// (including awkward ones) and the distance of a stitch from a shape.
#pragma once

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geos/geometry.hpp"
#include "utils/point.hpp"

namespace velunda::test {

inline geos::Geometry circle_ring(double cx, double cy, double r, int n) {
  // Puts n points counter-clockwise around (cx, cy) and closes the ring by repeating the first
  // point. For example, n = 4 gives (cx+r, cy), (cx, cy+r), (cx-r, cy), (cx, cy-r) and then (cx+r,
  // cy) again.
  std::vector<geos::Coord> pts;
  for (int i = 0; i < n; ++i) {
    double a = 2 * std::numbers::pi * i / n;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  pts.push_back(pts.front());
  return geos::Geometry::polygon(pts);
}

inline std::vector<geos::Coord> circle_coords(double cx, double cy, double r, int n, bool clockwise = false) {
  std::vector<geos::Coord> pts;
  for (int i = 0; i < n; ++i) {
    // clockwise negates every angle, which reverses the ring's winding; the corpus uses this for
    // its holes.
    double a = 2 * std::numbers::pi * i / n * (clockwise ? -1 : 1);
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  pts.push_back(pts.front());
  return pts;
}

struct NamedShape {
  // A readable name for test messages, paired with its shape.
  std::string name;
  geos::Geometry shape;  // one polygon
};

// Sizes in user units (about 3.78 per mm).
inline std::vector<NamedShape> fill_corpus() {
  std::vector<NamedShape> corpus;
  corpus.push_back({"square", geos::Geometry::from_wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))")});
  corpus.push_back({"disc", geos::Geometry::polygon(circle_coords(50, 50, 45, 64))});
  corpus.push_back({"disc with holes",
                    geos::Geometry::polygon(circle_coords(80, 80, 75, 96),
                                            {circle_coords(50, 60, 12, 24, true), circle_coords(110, 70, 15, 24, true),
                                             circle_coords(80, 120, 10, 24, true)})});
  corpus.push_back({"L shape", geos::Geometry::from_wkt("POLYGON((0 0, 30 0, 30 70, 90 70, 90 100, 0 100, 0 0))")});
  corpus.push_back({"thin sliver", geos::Geometry::from_wkt("POLYGON((0 0, 150 4, 150 7, 0 2, 0 0))")});
  {
    // The self-crossing bow-tie is repaired by make_valid; each part it yields is added as a
    // separate named shape.
    geos::Geometry bowtie =
        geos::Geometry::from_wkt("POLYGON((0 0, 80 80, 80 0, 0 80, 0 0))").make_valid();
    for (std::size_t i = 0; i < bowtie.num_geometries(); ++i) {
      corpus.push_back({"bow-tie part " + std::to_string(i), bowtie.geometry_n(i)});
    }
  }
  {
    // A star of 600 points: many short edges and sharp corners.
    std::vector<geos::Coord> pts;
    for (int i = 0; i < 600; ++i) {
      double a = 2 * std::numbers::pi * i / 600;
      // Even points sit at radius 70 and odd points at a wavy radius between 50 and 60, so each
      // edge ends in a sharp spike.
      double r = (i % 2 == 0) ? 70 : 55 + 5 * std::sin(7 * a);
      pts.push_back({80 + r * std::cos(a), 80 + r * std::sin(a)});
    }
    pts.push_back(pts.front());
    corpus.push_back({"many-node star", geos::Geometry::polygon(pts)});
  }
  return corpus;
}

inline double distance_to(const geos::GeometryView& shape, const Point& p) {
  // Builds a point geometry and measures its distance to the shape. For a polygon this is 0
  // anywhere inside; pass the boundary to measure distance from the outline.
  return geos::Geometry::point(p.x, p.y).distance(shape);
}

}  // namespace velunda::test
