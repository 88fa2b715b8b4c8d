// Operations and predicates of the GEOS wrappers on small shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geos/geometry.hpp"

namespace velunda::geos {
namespace {

// Builds the axis-aligned square with lower-left corner (x0, y0) and side size, so square(1, 1, 2)
// spans 1..3 on both axes.
Geometry square(double x0, double y0, double size) { return Geometry::box(x0, y0, x0 + size, y0 + size); }

TEST(GeosOperations, MakeValidKeepsBothHalvesOfABowTie) {
  Geometry bow_tie = Geometry::from_wkt("POLYGON ((0 0, 2 2, 2 0, 0 2, 0 0))");
  EXPECT_FALSE(bow_tie.is_valid());
  EXPECT_NE(bow_tie.validity_reason().find("Self-intersection"), std::string::npos);
  // make_valid keeps both triangles, each of area 1, as a two-member multipolygon, so the area
  // stays 1 + 1 = 2.
  Geometry fixed = bow_tie.make_valid();
  EXPECT_TRUE(fixed.is_valid());
  EXPECT_EQ(fixed.type(), GeometryType::MultiPolygon);
  EXPECT_EQ(fixed.num_geometries(), 2u);
  EXPECT_DOUBLE_EQ(fixed.area(), 2.0);
  EXPECT_EQ(Geometry::box(0, 0, 1, 1).validity_reason(), "Valid Geometry");
}

TEST(GeosOperations, BufferJoinAndCapStyles) {
  // A 2x2 square grown by 1: mitre keeps sharp corners, bevel cuts them,
  // round lies in between.
  Geometry sq = square(0, 0, 2);
  double mitre = sq.buffer(1, {.join = JoinStyle::Mitre}).area();
  // Mitre keeps the corners, so the 2x2 square grows to 4x4, area 16. Bevel cuts a right triangle
  // with legs 1 from each corner: 16 - 4 * 0.5 = 14.
  double bevel = sq.buffer(1, {.join = JoinStyle::Bevel}).area();
  // Round joins give the square (4), plus four 2x1 side strips (8), plus four quarter circles of
  // radius 1 (pi). The check uses a tolerance because the arcs are drawn from segments.
  double round = sq.buffer(1).area();
  EXPECT_DOUBLE_EQ(mitre, 16.0);
  EXPECT_DOUBLE_EQ(bevel, 14.0);
  EXPECT_NEAR(round, 12.0 + std::numbers::pi, 0.01);

  Geometry line = Geometry::line_string({{0, 0}, {10, 0}});
  // A flat cap stops at the ends, leaving a 10x2 strip of area 20. A square cap extends each end
  // by 1, giving 12x2 = 24.
  EXPECT_DOUBLE_EQ(line.buffer(1, {.cap = CapStyle::Flat}).area(), 20.0);
  EXPECT_DOUBLE_EQ(line.buffer(1, {.cap = CapStyle::Square}).area(), 24.0);
  // One segment per quarter circle makes a diamond.
  EXPECT_DOUBLE_EQ(Geometry::point(0, 0).buffer(1, {.quadsegs = 1}).area(), 2.0);
  // Shrinking away gives an empty polygon, not an error.
  EXPECT_TRUE(sq.buffer(-2).is_empty());
}

TEST(GeosOperations, OffsetCurvePositiveGoesLeft) {
  Geometry line = Geometry::line_string({{0, 0}, {10, 0}});
  Geometry left = line.offset_curve(1);
  Geometry right = line.offset_curve(-1);
  EXPECT_EQ(left.bounds(), (Bounds{0, 1, 10, 1}));
  EXPECT_EQ(right.bounds(), (Bounds{0, -1, 10, -1}));
  Geometry corner = Geometry::line_string({{0, 0}, {10, 0}, {10, 10}});
  // The right-side offset of this east-then-north corner meets its mitre at (11, -1): 11 along y =
  // -1 plus 11 up x = 11 gives 22.
  double mitred = corner.offset_curve(-1, {.join = JoinStyle::Mitre}).length();
  EXPECT_DOUBLE_EQ(mitred, 22.0);
}

TEST(GeosOperations, SetOperations) {
  Geometry a = square(0, 0, 2);
  Geometry b = square(1, 1, 2);
  // The squares overlap in [1, 2] x [1, 2]. So the union is 4 + 4 - 1 = 7, the difference is 4 - 1
  // = 3, and the symmetric difference is 3 + 3 = 6.
  EXPECT_DOUBLE_EQ(a.union_with(b).area(), 7.0);
  EXPECT_DOUBLE_EQ(a.intersection(b).area(), 1.0);
  EXPECT_DOUBLE_EQ(a.difference(b).area(), 3.0);
  EXPECT_DOUBLE_EQ(a.symmetric_difference(b).area(), 6.0);
  std::vector<Geometry> all;
  for (int i = 0; i < 3; ++i) all.push_back(square(i, 0, 2));
  // Width-2 squares at x = 0, 1, 2 overlap into one 4x2 rectangle, so the result is a single
  // polygon of area 8.
  Geometry merged = unary_union(all);
  EXPECT_EQ(merged.type(), GeometryType::Polygon);
  EXPECT_DOUBLE_EQ(merged.area(), 8.0);
  EXPECT_DOUBLE_EQ(Geometry::collection(all).unary_union().area(), 8.0);
}

TEST(GeosOperations, PolygonizeAndLineMerge) {
  std::vector<Geometry> edges;
  edges.push_back(Geometry::line_string({{0, 0}, {1, 0}}));
  edges.push_back(Geometry::line_string({{1, 0}, {1, 1}}));
  edges.push_back(Geometry::line_string({{1, 1}, {0, 0}}));
  Geometry merged = Geometry::multi_line_string(edges).line_merge();
  EXPECT_EQ(merged.type(), GeometryType::LineString);
  EXPECT_DOUBLE_EQ(merged.length(), 2.0 + std::sqrt(2.0));
  Geometry polys = polygonize(edges);
  EXPECT_EQ(polys.type(), GeometryType::GeometryCollection);
  ASSERT_EQ(polys.num_geometries(), 1u);
  EXPECT_DOUBLE_EQ(polys.member(0).area(), 0.5);
}

TEST(GeosOperations, SimplifySnapDensifyPrecision) {
  Geometry wiggly = Geometry::line_string({{0, 0}, {1, 0.01}, {2, 0}, {3, 0.01}, {4, 0}});
  EXPECT_EQ(wiggly.simplify(0.1).num_coordinates(), 2u);
  EXPECT_EQ(wiggly.simplify(0.1, false).num_coordinates(), 2u);

  Geometry near = Geometry::line_string({{0.05, 0}, {1, 0}});
  Geometry snapped = near.snap(Geometry::point(0, 0), 0.1);
  EXPECT_EQ(snapped.coords().front(), (Coord{0, 0}));

  // Pieces of the length-10 line no longer than 3 need four pieces of 2.5, hence five coordinates.
  Geometry dense = Geometry::line_string({{0, 0}, {10, 0}}).densify(3);
  EXPECT_EQ(dense.num_coordinates(), 5u);

  Geometry fuzzy = Geometry::line_string({{0.12, 0.49}, {2.26, 0.51}});
  // On a grid of 1, 0.12 and 0.49 round to 0, 2.26 rounds to 2 and 0.51 rounds to 1.
  EXPECT_EQ(fuzzy.set_precision(1).to_wkt(), "LINESTRING (0 0, 2 1)");
}

TEST(GeosOperations, ProjectInterpolateAndDistances) {
  Geometry line = Geometry::line_string({{0, 0}, {10, 0}, {10, 10}});
  // The line is 20 long. (10, 5) lies 10 along the first leg plus 5 up the second, so 15. (5, -3)
  // falls onto (5, 0), which is 5 of 20, or 0.25 normalised.
  EXPECT_DOUBLE_EQ(line.project(Geometry::point(10, 5)), 15.0);
  EXPECT_DOUBLE_EQ(line.project(Geometry::point(5, -3), true), 0.25);
  EXPECT_EQ(line.interpolate(15).coord(), (Coord{10, 5}));
  // Normalised 0.5 of 20 is 10, the corner. A negative distance counts from the end, so -5 means
  // 20 - 5 = 15, the point (10, 5).
  EXPECT_EQ(line.interpolate(0.5, true).coord(), (Coord{10, 0}));
  EXPECT_EQ(line.interpolate(-5).coord(), (Coord{10, 5}));

  Geometry a = square(0, 0, 1);
  Geometry b = square(3, 0, 1);
  EXPECT_DOUBLE_EQ(a.distance(b), 2.0);
  // The farthest point of a, on x = 0, is 3 from b, so the Hausdorff distance is 3 with or without
  // densifying.
  EXPECT_DOUBLE_EQ(a.hausdorff_distance(b), 3.0);
  EXPECT_DOUBLE_EQ(a.hausdorff_distance(b, 0.5), 3.0);
  auto [pa, pb] = Geometry::point(0, 5).nearest_points(line);
  EXPECT_EQ(pa, (Coord{0, 5}));
  EXPECT_EQ(pb, (Coord{0, 0}));
  EXPECT_THROW(a.nearest_points(Geometry::empty(GeometryType::Point)), InvalidInput);
}

TEST(GeosOperations, HullsEnvelopesAndTransforms) {
  Geometry pts = Geometry::multi_point({{0, 0}, {2, 0}, {1, 1}, {1, 3}, {0, 2}});
  // (1, 1) lies inside, so the hull is (0,0), (2,0), (1,3), (0,2), with shoelace area 8 / 2 = 4.
  EXPECT_DOUBLE_EQ(pts.convex_hull().area(), 4.0);
  EXPECT_EQ(pts.envelope().bounds(), (Bounds{0, 0, 2, 3}));
  EXPECT_NEAR(Geometry::line_string({{0, 0}, {4, 0}}).minimum_bounding_radius(), 2.0, 1e-12);
  EXPECT_EQ(square(0, 0, 2).boundary().type(), GeometryType::LineString);

  Geometry p = Geometry::point(1, 0);
  EXPECT_EQ(p.translate(2, 3).coord(), (Coord{3, 3}));
  Coord r = p.rotate(std::numbers::pi / 2, {0, 0}).coord();
  EXPECT_NEAR(r.x, 0.0, 1e-15);
  EXPECT_NEAR(r.y, 1.0, 1e-15);
  // Scaling about (1, 1): x becomes 1 + 2 * 0 = 1 and y becomes 1 + 5 * (0 - 1) = -4.
  EXPECT_EQ(p.scale(2, 5, {1, 1}).coord(), (Coord{1, -4}));
  EXPECT_EQ(square(0, 0, 4).clip_by_rect({1, 1, 2, 5}).area(), 3.0);
  EXPECT_EQ(Geometry::line_string({{0, 0}, {1, 1}}).reverse().coords().front(), (Coord{1, 1}));
  EXPECT_EQ(Geometry::from_wkt("LINESTRING (1 1, 0 0)").normalize().to_wkt(), "LINESTRING (0 0, 1 1)");
}

TEST(GeosOperations, Predicates) {
  Geometry big = square(0, 0, 4);
  Geometry small = square(1, 1, 1);
  Geometry beside = square(4, 0, 1);
  Geometry away = square(10, 10, 1);
  EXPECT_TRUE(big.contains(small));
  EXPECT_TRUE(small.within(big));
  EXPECT_TRUE(big.covers(small));
  EXPECT_TRUE(small.covered_by(big));
  // beside shares the edge x = 4 with big. Their boundaries meet but their interiors do not, so it
  // touches and intersects big without being contained.
  EXPECT_TRUE(big.touches(beside));
  EXPECT_TRUE(big.intersects(beside));
  EXPECT_FALSE(big.contains(beside));
  EXPECT_TRUE(big.disjoint(away));
  EXPECT_TRUE(square(0, 0, 2).overlaps(square(1, 1, 2)));
  EXPECT_TRUE(Geometry::line_string({{-1, 2}, {5, 2}}).crosses(big));
  EXPECT_TRUE(big.equals(Geometry::from_wkt("POLYGON ((4 4, 0 4, 0 0, 4 0, 4 4))")));
  // The same ring started from another vertex is topologically equal but not equal vertex by
  // vertex.
  EXPECT_FALSE(big.equals_exact(Geometry::from_wkt("POLYGON ((4 4, 0 4, 0 0, 4 0, 4 4))")));
}

}  // namespace
}  // namespace velunda::geos
