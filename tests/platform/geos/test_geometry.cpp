// Construction, WKT, queries and error handling of the GEOS wrappers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "geos/geometry.hpp"

namespace velunda::geos {
namespace {

// These are used to check that non-finite numbers are refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// With default precision, to_wkt() must reproduce each input exactly. This covers every geometry
// type, holes and an empty polygon.
TEST(GeosWkt, RoundTripsCompactText) {
  const char* cases[] = {
      "POINT (1 2)",
      "LINESTRING (0 0, 1.5 1)",
      "LINEARRING (0 0, 1 0, 1 1, 0 0)",
      "POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0), (1 1, 1 2, 2 2, 1 1))",
      "MULTIPOINT (0 0, 1 1)",
      "MULTILINESTRING ((0 0, 1 1), (2 2, 3 3))",
      "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))",
      "GEOMETRYCOLLECTION (POINT (1 1), LINESTRING (0 0, 1 1))",
      "POLYGON EMPTY",
  };
  for (const char* wkt : cases) {
    EXPECT_EQ(Geometry::from_wkt(wkt).to_wkt(), wkt);
  }
}

TEST(GeosWkt, RoundsToRequestedPrecision) {
  // to_wkt(2) rounds to two decimals and drops trailing zeros, so 1.23456 becomes 1.23 and 2.0
  // becomes 2.
  EXPECT_EQ(Geometry::point(1.23456, 2.0).to_wkt(2), "POINT (1.23 2)");
}

TEST(GeosGeometry, FactoriesBuildTheRequestedTypes) {
  struct Case {
    Geometry g;
    GeometryType type;
    const char* wkt;
  };
  // multi_polygon takes a vector of Geometry, so its one box is prepared here.
  std::vector<Geometry> polys;
  polys.push_back(Geometry::box(0, 0, 1, 1));
  // Each Case owns its Geometry, so every factory runs while the array is being built.
  Case cases[] = {
      {Geometry::point(1, 2), GeometryType::Point, "POINT (1 2)"},
      {Geometry::line_string({{0, 0}, {1, 0}}), GeometryType::LineString, "LINESTRING (0 0, 1 0)"},
      // An open ring is closed.
      {Geometry::linear_ring({{0, 0}, {1, 0}, {1, 1}}), GeometryType::LinearRing,
       "LINEARRING (0 0, 1 0, 1 1, 0 0)"},
      {Geometry::polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{{1, 1}, {1, 2}, {2, 2}}}),
       GeometryType::Polygon, "POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0), (1 1, 1 2, 2 2, 1 1))"},
      {Geometry::multi_point({{0, 0}, {1, 1}}), GeometryType::MultiPoint, "MULTIPOINT (0 0, 1 1)"},
      {Geometry::multi_line_string({{{0, 0}, {1, 1}}}), GeometryType::MultiLineString,
       "MULTILINESTRING ((0 0, 1 1))"},
      {Geometry::multi_polygon(polys), GeometryType::MultiPolygon,
       "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 1, 0 0)))"},
      {Geometry::collection({}), GeometryType::GeometryCollection, "GEOMETRYCOLLECTION EMPTY"},
      {Geometry::empty(GeometryType::MultiPolygon), GeometryType::MultiPolygon, "MULTIPOLYGON EMPTY"},
      {Geometry::line_string({}), GeometryType::LineString, "LINESTRING EMPTY"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.g.type(), c.type) << c.wkt;
    // The member type_name() must agree with the free type_name() for the same type.
    EXPECT_EQ(c.g.type_name(), type_name(c.type));
    EXPECT_EQ(c.g.to_wkt(), c.wkt);
  }
}

TEST(GeosGeometry, PolygonFromRingViews) {
  Geometry source = Geometry::from_wkt("POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0), (1 1, 1 2, 2 2, 1 1))");
  // polygon() accepts the ring views returned by exterior() and interiors(), and must rebuild an
  // exactly equal polygon.
  Geometry rebuilt = Geometry::polygon(source.exterior(), source.interiors());
  EXPECT_TRUE(rebuilt.equals_exact(source));
  // Closed line strings serve as rings too.
  Geometry from_line = Geometry::polygon(Geometry::line_string({{0, 0}, {2, 0}, {2, 2}, {0, 0}}));
  // The triangle (0 0, 2 0, 2 2) has area 0.5 * 2 * 2 = 2.
  EXPECT_DOUBLE_EQ(from_line.area(), 2.0);
}

TEST(GeosGeometry, QueriesOfAPolygonWithHole) {
  Geometry p = Geometry::from_wkt("POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0), (1 1, 1 3, 3 3, 3 1, 1 1))");
  // Area is the 16 of the shell minus the 4 of the hole. Length counts both rings, 16 + 8 = 24.
  EXPECT_DOUBLE_EQ(p.area(), 12.0);
  EXPECT_DOUBLE_EQ(p.length(), 24.0);
  EXPECT_EQ(p.bounds(), (Bounds{0, 0, 4, 4}));
  // The shell's 5 points plus the hole's 5 make 10.
  EXPECT_EQ(p.num_coordinates(), 10u);
  EXPECT_EQ(p.num_interiors(), 1u);
  EXPECT_EQ(p.exterior().coords().size(), 5u);
  EXPECT_EQ(p.interior(0).coords().front(), (Coord{1, 1}));
  EXPECT_EQ(p.exterior().type(), GeometryType::LinearRing);
  EXPECT_TRUE(p.is_valid());
  EXPECT_TRUE(p.is_polygonal());
  EXPECT_FALSE(p.is_collection());
  Geometry c = p.centroid();
  EXPECT_NEAR(c.x(), 2.0, 1e-12);
  EXPECT_NEAR(c.y(), 2.0, 1e-12);
  // The centroid lies in the hole; a representative point never does.
  EXPECT_FALSE(p.contains(c));
  EXPECT_TRUE(p.contains(p.representative_point()));
  // The polygon has one hole, so index 1 must throw std::out_of_range.
  EXPECT_THROW(p.interior(1), std::out_of_range);
  // coords() on a polygon is refused with InvalidInput.
  EXPECT_THROW(p.coords(), InvalidInput);
}

TEST(GeosGeometry, MembersAreViewsAndCopiesOutliveTheirParent) {
  Geometry copy;
  {
    Geometry mp = Geometry::from_wkt("MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 7 5, 7 7, 5 5)))");
    ASSERT_EQ(mp.num_geometries(), 2u);
    std::vector<GeometryView> views = mp.members();
    EXPECT_DOUBLE_EQ(views[1].area(), 2.0);
    // geometry_n returns an owning Geometry, unlike the views from members(). It must still work
    // after mp is destroyed at the end of the block.
    copy = mp.geometry_n(1);
    EXPECT_EQ(mp.geometries().size(), 2u);
  }
  // The triangle (5 5, 7 5, 7 7) has area 0.5 * 2 * 2 = 2.
  EXPECT_DOUBLE_EQ(copy.area(), 2.0);
  // A single geometry is its own only member.
  Geometry pt = Geometry::point(1, 1);
  EXPECT_EQ(pt.num_geometries(), 1u);
  // Index 0 of a single geometry is the geometry itself.
  EXPECT_TRUE(pt.member(0).equals(pt));
}

TEST(GeosGeometry, CopyClonesAndMoveTransfers) {
  Geometry a = Geometry::box(0, 0, 2, 2);
  Geometry b = a;
  // Copying must produce a separate raw handle that is still exactly equal.
  EXPECT_NE(a.raw(), b.raw());
  EXPECT_TRUE(a.equals_exact(b));
  Geometry c = std::move(a);
  // The moved-from object is null, and using it throws GeosError.
  EXPECT_TRUE(a.is_null());
  EXPECT_THROW(a.area(), GeosError);
  EXPECT_DOUBLE_EQ(c.area(), 4.0);
  // Copy assignment into an existing geometry.
  b = c;
  EXPECT_DOUBLE_EQ(b.area(), 4.0);
}

TEST(GeosGeometry, NonFiniteInputIsRefusedBeforeGeos) {
  Geometry square = Geometry::box(0, 0, 1, 1);
  Geometry line = Geometry::line_string({{0, 0}, {10, 0}});
  // Each lambda passes a single NaN or infinity to one entry point. The test expects InvalidInput
  // for each.
  std::vector<std::function<void()>> calls = {
      [] { Geometry::point(kNaN, 0); },
      [] { Geometry::point(0, kInf); },
      [] { Geometry::line_string({{0, 0}, {kInf, 1}}); },
      [] { Geometry::polygon({{0, 0}, {1, kNaN}, {1, 1}}); },
      [] { Geometry::from_wkt("POINT (nan 1)"); },
      [&] { square.buffer(kNaN); },
      [&] { square.buffer(1.0, BufferParams{.mitre_limit = kInf}); },
      [&] { line.offset_curve(-kInf); },
      [&] { square.simplify(kNaN); },
      [&] { square.set_precision(kNaN); },
      [&] { line.interpolate(kNaN); },
      [&] { line.line_substring(0, kNaN); },
      [&] { line.segmentize(kNaN); },
      [&] { square.translate(kInf, 0); },
      [&] { square.snap(line, kNaN); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // The index in the message identifies which call failed to throw.
    EXPECT_THROW(calls[i](), InvalidInput) << "call " << i;
  }
}

TEST(GeosGeometry, TransformOverflowIsAnError) {
  Geometry far = Geometry::point(1e300, 0);
  // Both inputs are finite, but 1e300 * 1e300 overflows to infinity. The test expects GeosError
  // here, not InvalidInput.
  EXPECT_THROW(far.scale(1e300, 1, {0, 0}), GeosError);
}

TEST(GeosGeometry, GeosFailuresBecomeExceptionsWithGeosMessage) {
  try {
    Geometry::from_wkt("LINESTRING (0 0)");
    FAIL() << "expected GeosError";
  } catch (const GeosError& e) {
    // The message must carry both the wrapper's prefix and the GEOS exception name.
    EXPECT_NE(std::string(e.what()).find("reading WKT failed: "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("IllegalArgumentException"), std::string::npos) << e.what();
  }
  EXPECT_THROW(Geometry::from_wkt("garbage"), GeosError);
  // An empty polygon has no bounds. Asking for them throws GeosError.
  EXPECT_THROW(Geometry::empty(GeometryType::Polygon).bounds(), GeosError);
  // A mixed collection has no single line to project on.
  Geometry mixed = Geometry::from_wkt("GEOMETRYCOLLECTION (POINT (1 1), LINESTRING (0 0, 1 1))");
  EXPECT_THROW(mixed.project(Geometry::point(0, 0)), InvalidInput);
  // A failure leaves the thread's context usable.
  EXPECT_DOUBLE_EQ(Geometry::box(0, 0, 1, 1).area(), 1.0);
}

TEST(GeosGeometry, WrongInputTypesAreRefused) {
  std::vector<Geometry> mixed;
  mixed.push_back(Geometry::box(0, 0, 1, 1));
  mixed.push_back(Geometry::line_string({{0, 0}, {1, 1}}));
  // A polygon and a line cannot form a multipolygon.
  EXPECT_THROW(Geometry::multi_polygon(mixed), InvalidInput);
  // The test expects a line string with one point and a ring with two points to be refused.
  EXPECT_THROW(Geometry::line_string({{0, 0}}), InvalidInput);
  EXPECT_THROW(Geometry::linear_ring({{0, 0}, {1, 1}}), InvalidInput);
  // The vector holds one default-constructed, null Geometry. The test expects collection() to
  // refuse it.
  std::vector<Geometry> with_null(1);
  EXPECT_THROW(Geometry::collection(with_null), InvalidInput);
}

}  // namespace
}  // namespace velunda::geos
