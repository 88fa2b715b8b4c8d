// Line substring, segmentize and polygon orientation.
#include <gtest/gtest.h>

#include "geos/geometry.hpp"

namespace velunda::geos {
namespace {

// An L: 10 along x, then 10 up.
Geometry el() { return Geometry::line_string({{0, 0}, {10, 0}, {10, 10}}); }

TEST(GeosLineSubstring, Cases) {
  struct Case {
    double start, end;
    bool normalized;
    const char* wkt;
  };
  const Case cases[] = {
      {0, 5, false, "LINESTRING (0 0, 5 0)"},
      {5, 15, false, "LINESTRING (5 0, 10 0, 10 5)"},
      // A cut on a vertex does not repeat it.
      {10, 15, false, "LINESTRING (10 0, 10 5)"},
      {0, 20, false, "LINESTRING (0 0, 10 0, 10 10)"},
      // Reversed order gives the reversed piece.
      {15, 5, false, "LINESTRING (10 5, 10 0, 5 0)"},
      // Negative distances count from the end.
      {-5, -1, false, "LINESTRING (10 5, 10 9)"},
      {0.25, 0.75, true, "LINESTRING (5 0, 10 0, 10 5)"},
      // Beyond the ends: clamped.
      {-50, 50, false, "LINESTRING (0 0, 10 0, 10 10)"},
      // Equal distances give a point.
      {7, 7, false, "POINT (7 0)"},
      {30, 40, false, "POINT (10 10)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(el().line_substring(c.start, c.end, c.normalized).to_wkt(), c.wkt)
        << c.start << ".." << c.end;
  }
}

TEST(GeosLineSubstring, EmptyAndWrongTypes) {
  EXPECT_TRUE(Geometry::line_string({}).line_substring(0, 1).is_empty());
  EXPECT_THROW(Geometry::box(0, 0, 1, 1).line_substring(0, 1), InvalidInput);
  // A ring gives an open line string.
  Geometry ring = Geometry::linear_ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  EXPECT_EQ(ring.line_substring(2, 6).to_wkt(), "LINESTRING (2 0, 4 0, 4 2)");
}

TEST(GeosSegmentize, SplitsLongSegmentsEvenly) {
  Geometry line = Geometry::line_string({{0, 0}, {10, 0}, {10, 1}});
  EXPECT_EQ(line.segmentize(3).to_wkt(), "LINESTRING (0 0, 2.5 0, 5 0, 7.5 0, 10 0, 10 1)");
  // A segment exactly as long as the limit is left alone.
  EXPECT_EQ(line.segmentize(10).num_coordinates(), 3u);
  // Repeated points survive unchanged.
  Geometry repeated = Geometry::line_string({{0, 0}, {0, 0}, {2, 0}});
  EXPECT_EQ(repeated.segmentize(1).to_wkt(), "LINESTRING (0 0, 0 0, 1 0, 2 0)");
  EXPECT_THROW(line.segmentize(0), InvalidInput);
  EXPECT_THROW(line.segmentize(-1), InvalidInput);
}

TEST(GeosSegmentize, ReachesEveryRingAndMember) {
  Geometry shapes = Geometry::from_wkt(
      "GEOMETRYCOLLECTION (POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0), (1 1, 1 3, 3 3, 3 1, 1 1)), "
      "POINT (9 9), LINESTRING EMPTY)");
  Geometry dense = shapes.segmentize(1);
  EXPECT_EQ(dense.member(0).exterior().num_coordinates(), 17u);
  EXPECT_EQ(dense.member(0).interior(0).num_coordinates(), 9u);
  EXPECT_TRUE(dense.member(0).equals(shapes.member(0)));
  EXPECT_EQ(dense.member(1).to_wkt(), "POINT (9 9)");
  EXPECT_TRUE(dense.member(2).is_empty());
}

TEST(GeosOrientPolygons, ShellsAndHolesGetOppositeTurns) {
  // Clockwise shell, counter-clockwise hole (in a y-up frame).
  Geometry p = Geometry::from_wkt("POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0), (1 1, 3 1, 3 3, 1 1))");
  EXPECT_EQ(p.orient_polygons().to_wkt(),
            "POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0), (1 1, 3 3, 3 1, 1 1))");
  EXPECT_EQ(p.orient_polygons(true).to_wkt(), p.to_wkt());
  Geometry mp = Geometry::multi_polygon({p, p});
  Geometry oriented = mp.orient_polygons();
  EXPECT_EQ(oriented.member(1).to_wkt(), p.orient_polygons().to_wkt());
  // Lines are not touched.
  Geometry line = Geometry::line_string({{1, 1}, {0, 0}});
  EXPECT_EQ(line.orient_polygons().to_wkt(), line.to_wkt());
}

}  // namespace
}  // namespace velunda::geos
