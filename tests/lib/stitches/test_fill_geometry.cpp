// Clamping paths into polygons (detours along the border and around holes)
// and smoothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fill_test_shapes.hpp"
#include "stitches/fill_geometry.hpp"

namespace velunda {
namespace {

geos::Geometry wkt(const char* text) { return geos::Geometry::from_wkt(text); }

double path_length(const std::vector<Point>& pts) {
  double len = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) len += pts[i - 1].distance(pts[i]);
  return len;
}

// The largest distance from the polygon of any point on the path's segments
// (sampled), so that a segment cutting a corner is caught too.
double worst_outside(const geos::GeometryView& polygon, const std::vector<Point>& path) {
  double worst = 0;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    for (int k = 0; k <= 10; ++k) {
      Point p = path[i] + (path[i + 1] - path[i]) * (k / 10.0);
      worst = std::max(worst, test::distance_to(polygon, p));
    }
  }
  return worst;
}

TEST(ClampPath, InsideIsUnchanged) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  std::vector<Point> path = {{10, 10}, {50, 20}, {90, 90}, {100, 50}};
  EXPECT_EQ(clamp_path_to_polygon(path, square), path);
}

TEST(ClampPath, OutsideStretchFollowsTheBorder) {
  // A U: the path jumps straight across the notch.
  geos::Geometry u = wkt("POLYGON((0 0, 40 0, 40 100, 60 100, 60 0, 100 0, 100 120, 0 120, 0 0))");
  std::vector<Point> path = {{20, 50}, {80, 50}};
  std::vector<Point> clamped = clamp_path_to_polygon(path, u);
  EXPECT_EQ(clamped.front(), path.front());
  EXPECT_EQ(clamped.back(), path.back());
  EXPECT_LT(worst_outside(u, clamped), 1e-6);
  // Round the bottom of the notch: down 50, across 20, up 50 plus the path.
  EXPECT_NEAR(path_length(clamped), 20 + 50 + 20 + 50 + 20, 0.2);
}

TEST(ClampPath, CrossingAHoleGoesRoundItsShorterSide) {
  geos::Geometry ring = geos::Geometry::polygon(test::circle_coords(100, 100, 90, 64),
                                                {test::circle_coords(100, 90, 20, 64, true)});
  std::vector<Point> path = {{40, 100}, {160, 100}};
  std::vector<Point> clamped = clamp_path_to_polygon(path, ring);
  EXPECT_EQ(clamped.front(), path.front());
  EXPECT_EQ(clamped.back(), path.back());
  EXPECT_LT(worst_outside(ring, clamped), 1e-6);
  // The hole's centre lies above the path, so the detour runs below it.
  double max_y = 0;
  for (const Point& p : clamped) max_y = std::max(max_y, p.y);
  EXPECT_GT(max_y, 105);
  EXPECT_LT(path_length(clamped), 120 + 40);
}

TEST(ClampPath, DetourWrapsRoundTheRingStart) {
  // The hole's ring starts at the middle of its lower side, which the
  // shorter detour passes.
  geos::Geometry holed = wkt(
      "POLYGON((0 0, 200 0, 200 200, 0 200, 0 0), (100 120, 80 120, 80 80, 120 80, 120 120, 100 120))");
  std::vector<Point> path = {{40, 110}, {160, 110}};
  std::vector<Point> clamped = clamp_path_to_polygon(path, holed);
  EXPECT_LT(worst_outside(holed, clamped), 1e-6);
  EXPECT_NEAR(path_length(clamped), 120 + 2 * 10, 1e-6);
}

TEST(ClampPath, FullyOutsideBecomesBorderPiece) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  std::vector<Point> path = {{20, -10}, {80, -30}};
  std::vector<Point> clamped = clamp_path_to_polygon(path, square);
  ASSERT_GE(clamped.size(), 2u);
  EXPECT_LT(worst_outside(square, clamped), 1e-6);
  EXPECT_NEAR(clamped.front().x, 20, 0.02);
  EXPECT_NEAR(clamped.back().x, 80, 0.02);
  EXPECT_NEAR(path_length(clamped), 60, 0.05);
}

TEST(ClampPath, TinyExcursionGetsNoDetour) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  std::vector<Point> path = {{50, 50}, {99.998, 20}, {100.001, 19.999}, {99.998, 19.998}, {50, 10}};
  std::vector<Point> clamped = clamp_path_to_polygon(path, square);
  EXPECT_LT(path_length(clamped), path_length(path) + 0.05);
}

// Travel paths often run exactly along the border, or a rounding error off
// it: they are inside, whether the polygon is valid (answered with the
// border's segments) or not (grown by a hair first).
TEST(ClampPath, PathsOnTheBorderOrAHairOutsideAreInside) {
  struct Case {
    const char* polygon;
    std::vector<Point> path;
  };
  const Case cases[] = {
      {"POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))", {{0, 0}, {50, 0}, {100, 0}, {100, 40}}},
      {"POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))", {{10, -5e-10}, {90, -5e-10}}},
      {"POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))", {{-4e-10, 10}, {-4e-10, 90}, {50, 50}}},
      // A bow tie is not a valid polygon.
      {"POLYGON((0 0, 10 10, 10 0, 0 10, 0 0))", {{1, 5}, {4, 5}}},
      {"POLYGON((0 0, 10 10, 10 0, 0 10, 0 0))", {{0, 2}, {0, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.polygon);
    EXPECT_EQ(clamp_path_to_polygon(c.path, wkt(c.polygon)), c.path);
  }
  // Further out than the hair, a stretch is brought back to the border.
  std::vector<Point> outside = {{10, -1e-3}, {90, -1e-3}};
  EXPECT_NE(clamp_path_to_polygon(outside, wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))")), outside);
}

TEST(ClampPath, ShortPathsAndEmptyPolygons) {
  geos::Geometry square = wkt("POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))");
  std::vector<Point> one = {{50, 50}};
  EXPECT_EQ(clamp_path_to_polygon(one, square), one);
  std::vector<Point> path = {{1, 1}, {50, 50}};
  EXPECT_EQ(clamp_path_to_polygon(path, geos::Geometry::empty(geos::GeometryType::Polygon)), path);
}

TEST(ClampHelpers, FixStartingPointAndSegmentsToPath) {
  std::vector<std::vector<Point>> pieces = {{{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}, {{4, 0}, {5, 0}, {0, 0}}};
  auto fixed = fix_starting_point(pieces);
  ASSERT_EQ(fixed.size(), 2u);
  EXPECT_EQ(fixed[0], pieces[1]);
  EXPECT_EQ(fixed[1], (std::vector<Point>{{4, 0}, {5, 0}, {0, 0}, {1, 0}}));
  EXPECT_EQ(fix_starting_point({pieces[0], pieces[1]}).size(), 2u);

  EXPECT_TRUE(segments_to_path({}).empty());
  EXPECT_EQ(segments_to_path({{{0, 0}}, {{0, 0}, {1, 1}}, {{1, 1}, {2, 2}}, {{2, 2}}}),
            (std::vector<Point>{{0, 0}, {1, 1}, {2, 2}, {2, 2}}));
  EXPECT_EQ(path_to_segments({{0, 0}, {1, 0}, {1, 1}}).size(), 2u);

  geos::Geometry target = geos::Geometry::point(10, 0);
  EXPECT_EQ(adjust_line_end({{0, 0}, {9, 0}}, target), (std::vector<Point>{{0, 0}, {9, 0}}));
  EXPECT_EQ(adjust_line_end({{9, 0}, {0, 0}}, target), (std::vector<Point>{{0, 0}, {9, 0}}));
}

TEST(SmoothPath, ZeroSmoothnessAndStraightLines) {
  std::vector<Point> path = {{0, 0}, {10, 5}, {20, 0}};
  EXPECT_EQ(smooth_path(path, 0), path);
  std::vector<Point> line = {{0, 0}, {100, 50}};
  std::vector<Point> smooth = smooth_path(line, 1.0);
  ASSERT_GE(smooth.size(), 3u);
  EXPECT_EQ(smooth.front(), line.front());
  EXPECT_EQ(smooth.back(), line.back());
  for (const Point& p : smooth) EXPECT_NEAR(p.y, p.x / 2, 1e-9);
}

TEST(SmoothPath, RoundsCornersWithinReach) {
  std::vector<Point> corner = {{0, 0}, {100, 0}, {100, 100}};
  std::vector<Point> smooth = smooth_path(corner, 2.0);
  // The corner is cut: no point reaches (100, 0), but none strays far.
  double nearest_corner = INFINITY;
  for (const Point& p : smooth) {
    nearest_corner = std::min(nearest_corner, p.distance({100, 0}));
    EXPECT_LE(p.x, 100 + 1e-9);
    EXPECT_GE(p.y, -1e-9);
  }
  EXPECT_GT(nearest_corner, 1.0);
  EXPECT_LT(nearest_corner, 10.0);
}

}  // namespace
}  // namespace velunda
