// Geometry helpers: conversions, GEOS normalisations, cutting and offsets.
#include <gtest/gtest.h>

#include "utils/geometry.hpp"

namespace velunda {
namespace {

using geos::Geometry;
using geos::GeometryType;

// Cut pieces may be absent; printing "absent" lets the tables compare missing and present pieces
// as text in one column.
std::string wkt(const LinePiece& piece) { return piece ? piece->to_wkt() : "absent"; }

TEST(GeometryHelpers, PointConversions) {
  Geometry line = Geometry::line_string({{0, 0}, {1.5, -2}});
  EXPECT_EQ(line_string_to_point_list(line), (std::vector<Point>{{0, 0}, {1.5, -2}}));
  EXPECT_EQ(coordinate_list_to_point_list(std::vector<std::pair<double, double>>{{1, 2}, {3, 4}}),
            (std::vector<Point>{{1, 2}, {3, 4}}));
  EXPECT_EQ(from_geos_point(Geometry::point(2.5, 3)), Point(2.5, 3));
  // from_geos_point accepts only a point; the line throws geos::InvalidInput.
  EXPECT_THROW(from_geos_point(line), geos::InvalidInput);
  EXPECT_EQ(point_list_to_coordinate_list({{1, 2}}).front(), (geos::Coord{1, 2}));
}

TEST(GeometryHelpers, PointEdgeCases) {
  // unit divides by the length: (3,4) has length 5, giving (0.6, 0.8). The zero vector comes back
  // as zero instead of dividing by zero.
  Point u = Point(3, 4).unit();
  EXPECT_DOUBLE_EQ(u.x, 0.6);
  EXPECT_DOUBLE_EQ(u.y, 0.8);
  EXPECT_EQ(Point(0, 0).unit(), Point(0, 0));
  // as_int rounds halves to the even integer: 2.5 to 2, 3.5 to 4, -2.5 to -2 and 0.5 to 0.
  EXPECT_EQ(Point(2.5, 3.5).as_int(), Point(2, 4));
  EXPECT_EQ(Point(-2.5, 0.5).as_int(), Point(-2, 0));
}

// One row per input geometry: its WKT, then the WKT expected from each of the five ensure_*
// normalisations in test order.
struct NormalisationCase {
  const char* input;
  const char* multi_line;
  const char* multi_polygon;
  const char* multi_point;
  const char* collection;
  const char* polygon;
};

// A linear ring counts as a line and is kept as written. Points and lines give an empty polygon.
// In the multipolygon row the areas are 0.5, 4.5 and 4.5, so ensure_polygon picks the second by
// the tie rule.
const NormalisationCase kNormalisations[] = {
    {"POINT (1 1)", "MULTILINESTRING EMPTY", "MULTIPOLYGON EMPTY", "MULTIPOINT (1 1)",
     "GEOMETRYCOLLECTION (POINT (1 1))", "POLYGON EMPTY"},
    {"LINESTRING (0 0, 1 0)", "MULTILINESTRING ((0 0, 1 0))", "MULTIPOLYGON EMPTY",
     "MULTIPOINT EMPTY", "GEOMETRYCOLLECTION (LINESTRING (0 0, 1 0))", "POLYGON EMPTY"},
    {"LINEARRING (0 0, 1 0, 1 1, 0 0)", "MULTILINESTRING ((0 0, 1 0, 1 1, 0 0))",
     "MULTIPOLYGON EMPTY", "MULTIPOINT EMPTY",
     "GEOMETRYCOLLECTION (LINEARRING (0 0, 1 0, 1 1, 0 0))", "POLYGON EMPTY"},
    {"POLYGON ((0 0, 1 0, 1 1, 0 0))", "MULTILINESTRING EMPTY",
     "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)))", "MULTIPOINT EMPTY",
     "GEOMETRYCOLLECTION (POLYGON ((0 0, 1 0, 1 1, 0 0)))", "POLYGON ((0 0, 1 0, 1 1, 0 0))"},
    {"MULTIPOINT (1 1, 2 2)", "MULTILINESTRING EMPTY", "MULTIPOLYGON EMPTY",
     "MULTIPOINT (1 1, 2 2)", "GEOMETRYCOLLECTION (POINT (1 1), POINT (2 2))", "POLYGON EMPTY"},
    {"MULTILINESTRING ((0 0, 1 0), (5 5, 6 6))", "MULTILINESTRING ((0 0, 1 0), (5 5, 6 6))",
     "MULTIPOLYGON EMPTY", "MULTIPOINT EMPTY",
     "GEOMETRYCOLLECTION (LINESTRING (0 0, 1 0), LINESTRING (5 5, 6 6))", "POLYGON EMPTY"},
    // The larger polygon wins; on a tie the earlier one.
    {"MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 8 5, 8 8, 5 5)), ((9 9, 12 9, 12 12, 9 9)))",
     "MULTILINESTRING EMPTY",
     "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 8 5, 8 8, 5 5)), ((9 9, 12 9, 12 12, 9 9)))",
     "MULTIPOINT EMPTY",
     "GEOMETRYCOLLECTION (POLYGON ((0 0, 1 0, 1 1, 0 0)), POLYGON ((5 5, 8 5, 8 8, 5 5)), "
     "POLYGON ((9 9, 12 9, 12 12, 9 9)))",
     "POLYGON ((5 5, 8 5, 8 8, 5 5))"},
    // Collections give their members of the wanted type, in order.
    {"GEOMETRYCOLLECTION (POINT (7 7), LINESTRING (0 0, 1 0), "
     "MULTILINESTRING ((2 2, 3 3), (4 4, 5 5)), POLYGON ((0 0, 2 0, 2 2, 0 0)))",
     "MULTILINESTRING ((0 0, 1 0), (2 2, 3 3), (4 4, 5 5))",
     "MULTIPOLYGON (((0 0, 2 0, 2 2, 0 0)))", "MULTIPOINT (7 7)",
     "GEOMETRYCOLLECTION (POINT (7 7), LINESTRING (0 0, 1 0), "
     "MULTILINESTRING ((2 2, 3 3), (4 4, 5 5)), POLYGON ((0 0, 2 0, 2 2, 0 0)))",
     "POLYGON ((0 0, 2 0, 2 2, 0 0))"},
    {"GEOMETRYCOLLECTION EMPTY", "MULTILINESTRING EMPTY", "MULTIPOLYGON EMPTY",
     "MULTIPOINT EMPTY", "GEOMETRYCOLLECTION EMPTY", "POLYGON EMPTY"},
    {"LINESTRING EMPTY", "MULTILINESTRING EMPTY", "MULTIPOLYGON EMPTY", "MULTIPOINT EMPTY",
     "GEOMETRYCOLLECTION EMPTY", "POLYGON EMPTY"},
};

TEST(GeometryHelpers, NormalisationsOverEveryType) {
  // Each input goes through all five normalisations; streaming c.input names the failing row.
  for (const NormalisationCase& c : kNormalisations) {
    Geometry g = Geometry::from_wkt(c.input);
    EXPECT_EQ(ensure_multi_line_string(g).to_wkt(), c.multi_line) << c.input;
    EXPECT_EQ(ensure_multi_polygon(g).to_wkt(), c.multi_polygon) << c.input;
    EXPECT_EQ(ensure_multi_point(g).to_wkt(), c.multi_point) << c.input;
    EXPECT_EQ(ensure_geometry_collection(g).to_wkt(), c.collection) << c.input;
    EXPECT_EQ(ensure_polygon(g).to_wkt(), c.polygon) << c.input;
  }
}

TEST(GeometryHelpers, NormalisationSizeFilters) {
  // The second argument is a size a piece must exceed. Of the lengths 1, 5 and 2, the line of
  // length exactly 2 is dropped with threshold 2. Likewise the polygon of area 0.5 is dropped with
  // threshold 0.5, while the one of area 8 stays.
  Geometry lines = Geometry::from_wkt("MULTILINESTRING ((0 0, 1 0), (0 0, 5 0), (0 0, 2 0))");
  EXPECT_EQ(ensure_multi_line_string(lines, 2).to_wkt(), "MULTILINESTRING ((0 0, 5 0))");
  Geometry polys = Geometry::from_wkt(
      "GEOMETRYCOLLECTION (POLYGON ((0 0, 1 0, 1 1, 0 0)), POLYGON ((0 0, 4 0, 4 4, 0 0)))");
  EXPECT_EQ(ensure_multi_polygon(polys, 0.5).to_wkt(), "MULTIPOLYGON (((0 0, 4 0, 4 4, 0 0)))");
}

TEST(GeometryHelpers, CutAtEndsAndVertices) {
  Geometry line = Geometry::line_string({{0, 0}, {4, 0}, {4, 6}});  // length 10
  struct Case {
    double distance;
    bool normalized;
    const char* first;
    const char* second;
  };
  // A distance at or below 0 gives no first piece, and one at or past the length 10 gives no
  // second. A cut at the vertex (4) splits there. A cut inside a segment adds the new point to
  // both pieces: 7 is 4 along x then 3 up, giving (4,3). With normalized set, 0.7 of length 10 is
  // the same point.
  const Case cases[] = {
      {0, false, "absent", "LINESTRING (0 0, 4 0, 4 6)"},
      {-1, false, "absent", "LINESTRING (0 0, 4 0, 4 6)"},
      {10, false, "LINESTRING (0 0, 4 0, 4 6)", "absent"},
      {12, false, "LINESTRING (0 0, 4 0, 4 6)", "absent"},
      {4, false, "LINESTRING (0 0, 4 0)", "LINESTRING (4 0, 4 6)"},
      {2, false, "LINESTRING (0 0, 2 0)", "LINESTRING (2 0, 4 0, 4 6)"},
      {7, false, "LINESTRING (0 0, 4 0, 4 3)", "LINESTRING (4 3, 4 6)"},
      {0.7, true, "LINESTRING (0 0, 4 0, 4 3)", "LINESTRING (4 3, 4 6)"},
  };
  for (const Case& c : cases) {
    auto [first, second] = cut(line, c.distance, c.normalized);
    EXPECT_EQ(wkt(first), c.first) << c.distance;
    EXPECT_EQ(wkt(second), c.second) << c.distance;
  }
}

TEST(GeometryHelpers, CutMultiple) {
  Geometry line = Geometry::line_string({{0, 0}, {10, 0}});
  struct Case {
    std::vector<double> distances;
    bool normalized;
    std::vector<const char*> pieces;
  };
  // Distances are sorted before cutting, so {7, 2} cuts at 2 then 7. A repeated distance yields an
  // absent piece between the two cuts. Sorted {4, 12, 15} gives 0–4 and 4–10, then two absent
  // pieces for the cuts past the end. Normalised {0.5, 0.2} become 2 and 5.
  const Case cases[] = {
      {{3, 3}, false, {"LINESTRING (0 0, 3 0)", "absent", "LINESTRING (3 0, 10 0)"}},
      {{7, 2}, false,
       {"LINESTRING (0 0, 2 0)", "LINESTRING (2 0, 7 0)", "LINESTRING (7 0, 10 0)"}},
      // Cuts beyond the end collect absent pieces at the end.
      {{12, 4, 15}, false, {"LINESTRING (0 0, 4 0)", "LINESTRING (4 0, 10 0)", "absent", "absent"}},
      // Fractions are of the whole line.
      {{0.5, 0.2}, true,
       {"LINESTRING (0 0, 2 0)", "LINESTRING (2 0, 5 0)", "LINESTRING (5 0, 10 0)"}},
      {{}, false, {"LINESTRING (0 0, 10 0)"}},
  };
  for (const Case& c : cases) {
    std::vector<LinePiece> pieces = cut_multiple(line, c.distances, c.normalized);
    // Asserting the count first stops the case before c.pieces could be indexed out of range.
    ASSERT_EQ(pieces.size(), c.distances.size() + 1);
    for (std::size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(wkt(pieces[i]), c.pieces[i]) << i;
  }
}

TEST(GeometryHelpers, RollAndReverse) {
  // Four corners are given; the WKT shows the ring closed with five. The perimeter is 8. Rolling
  // by 4 starts at the corner (2,2). Rolling by 3 lands mid-edge at (2,1), which becomes the new
  // start and end. Rolling by 0 or by the whole perimeter 8 leaves the ring as it was.
  Geometry ring = Geometry::linear_ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  EXPECT_EQ(roll_linear_ring(ring, 4).to_wkt(), "LINEARRING (2 2, 0 2, 0 0, 2 0, 2 2)");
  EXPECT_EQ(roll_linear_ring(ring, 3).to_wkt(), "LINEARRING (2 1, 2 2, 0 2, 0 0, 2 0, 2 1)");
  EXPECT_EQ(roll_linear_ring(ring, 0).to_wkt(), ring.to_wkt());
  EXPECT_EQ(roll_linear_ring(ring, 8).to_wkt(), ring.to_wkt());
  EXPECT_EQ(reverse_line_string(Geometry::line_string({{0, 0}, {1, 0}, {1, 1}})).to_wkt(),
            "LINESTRING (1 1, 1 0, 0 0)");
  // reverse_line_string takes only line strings; a box polygon throws std::invalid_argument.
  EXPECT_THROW(reverse_line_string(Geometry::box(0, 0, 1, 1)), std::invalid_argument);
}

TEST(GeometryHelpers, OffsetPoints) {
  struct Case {
    Point p1, p2;
    std::pair<double, double> px, prop;
    // px is an offset in absolute units and prop a fraction of the points' distance. The first
    // value of each pair moves p1 backwards along the line and the second moves p2 forwards.
    Point r1, r2;
  };
  // With (0,0)-(10,0) and px (1,2), p1 goes back 1 to -1 and p2 forward 2 to 12. With prop
  // (0.1,0.2) over a distance of 10, the moves are 1 and 2 along y. In the first case px -1 on a
  // distance of 1 would cross the points over, so both stop at the midpoint 0.5.
  const Case cases[] = {
      // Pulled together by more than their distance: they meet in the middle.
      {{0, 0}, {1, 0}, {-1, -1}, {0, 0}, {0.5, 0}, {0.5, 0}},
      {{0, 0}, {10, 0}, {1, 2}, {0, 0}, {-1, 0}, {12, 0}},
      {{0, 0}, {0, 10}, {0, 0}, {0.1, 0.2}, {0, -1}, {0, 12}},
      // Nearly coincident points stay put.
      {{1, 1}, {1, 1.00001}, {5, 5}, {0, 0}, {1, 1}, {1, 1.00001}},
  };
  for (const Case& c : cases) {
    auto [r1, r2] = offset_points(c.p1, c.p2, c.px, c.prop);
    // The 1e-12 tolerance allows for rounding in the direction vector.
    EXPECT_NEAR(r1.x, c.r1.x, 1e-12);
    EXPECT_NEAR(r1.y, c.r1.y, 1e-12);
    EXPECT_NEAR(r2.x, c.r2.x, 1e-12);
    EXPECT_NEAR(r2.y, c.r2.y, 1e-12);
  }
}

}  // namespace
}  // namespace velunda
