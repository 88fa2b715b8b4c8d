// Prepared geometries, the STR-tree and use from several threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "geos/geometry.hpp"
#include "geos/prepared.hpp"
#include "geos/strtree.hpp"

namespace velunda::geos {
namespace {

// Each prepared predicate must answer like the plain geometry. The probes lie inside, in the hole
// at (5, 5), on the boundary at (0, 5), outside, across the hole and crossing the shell.
TEST(GeosPrepared, AnswersLikeTheGeometryItself) {
  Geometry shape = Geometry::from_wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (4 4, 6 4, 6 6, 4 6, 4 4))");
  PreparedGeometry prepared(shape);
  const Geometry probes[] = {
      Geometry::point(1, 1),       Geometry::point(5, 5),  Geometry::point(0, 5),
      Geometry::point(20, 20),     Geometry::box(1, 1, 2, 2), Geometry::box(3, 3, 7, 7),
      Geometry::line_string({{-1, 1}, {11, 1}}),
  };
  for (const Geometry& p : probes) {
    EXPECT_EQ(prepared.contains(p), shape.contains(p)) << p.to_wkt();
    EXPECT_EQ(prepared.intersects(p), shape.intersects(p)) << p.to_wkt();
    EXPECT_EQ(prepared.covers(p), shape.covers(p)) << p.to_wkt();
    EXPECT_EQ(prepared.touches(p), shape.touches(p)) << p.to_wkt();
    EXPECT_EQ(prepared.disjoint(p), shape.disjoint(p)) << p.to_wkt();
  }
  // contains_properly is false for a point on the boundary, such as (0, 5), and true for an
  // interior point, such as (1, 1).
  EXPECT_TRUE(prepared.contains_properly(Geometry::point(1, 1)));
  EXPECT_FALSE(prepared.contains_properly(Geometry::point(0, 5)));
}

TEST(GeosPrepared, SurvivesMovesAndOutlivesTheSource) {
  std::vector<PreparedGeometry> all;
  {
    Geometry source = Geometry::box(0, 0, 2, 2);
    // This prepared geometry is built from a local that goes out of scope before it is used.
    all.emplace_back(source);
    all.emplace_back(Geometry::box(5, 5, 6, 6));
  }
  // These emplace_back calls grow the vector, so earlier elements may be moved to new storage.
  for (int i = 0; i < 10; ++i) all.emplace_back(Geometry::point(i, i).buffer(0.1));
  EXPECT_TRUE(all[0].contains(Geometry::point(1, 1)));
  EXPECT_TRUE(all[1].intersects(Geometry::point(5.5, 5.5)));
  PreparedGeometry moved = std::move(all[0]);
  EXPECT_TRUE(moved.within(Geometry::box(-1, -1, 3, 3)));
  // geometry() gives back the prepared 2 x 2 box, with area 4.
  EXPECT_DOUBLE_EQ(moved.geometry().area(), 4.0);
}

TEST(GeosSTRtree, QueryByEnvelopeReturnsIndices) {
  std::vector<Geometry> items;
  // The boxes span x from 10i to 10i + 5, leaving gaps from 10i + 5 to 10i + 10.
  for (int i = 0; i < 20; ++i) items.push_back(Geometry::box(i * 10, 0, i * 10 + 5, 5));
  STRtree tree(items);
  EXPECT_EQ(tree.size(), 20u);
  EXPECT_EQ(tree.query(Bounds{0, 0, 1, 1}), (std::vector<std::size_t>{0}));
  // x from 12 to 31 overlaps box 1 (10 to 15), box 2 (20 to 25) and box 3 (30 to 35). The indices
  // are expected in ascending order.
  EXPECT_EQ(tree.query(Bounds{12, 1, 31, 2}), (std::vector<std::size_t>{1, 2, 3}));
  // x from 6 to 9 falls entirely in the gap between box 0 and box 1.
  EXPECT_TRUE(tree.query(Bounds{6, 0, 9, 5}).empty());
  // A geometry query uses the geometry's envelope, x from 55 to 72. It hits box 5 at its edge x =
  // 55, plus boxes 6 and 7.
  EXPECT_EQ(tree.query(Geometry::line_string({{55, 6}, {72, -1}})), (std::vector<std::size_t>{5, 6, 7}));
  EXPECT_TRUE(tree.query(Geometry::empty(GeometryType::Point)).empty());
  EXPECT_TRUE(tree.is_built());
  // The first query built the tree, so any later insert throws GeosError.
  EXPECT_THROW(tree.insert(Geometry::point(0, 0), 99), GeosError);
}

TEST(GeosSTRtree, CallerIndicesEmptyItemsAndExplicitBuild) {
  STRtree tree;
  // Indices are chosen by the caller. The empty polygon inserted with 8 is never returned.
  tree.insert(Geometry::point(1, 1), 7);
  tree.insert(Geometry::empty(GeometryType::Polygon), 8);
  tree.insert(Geometry::point(1, 1), 0);
  // After an explicit build, inserts are refused just as after a query.
  tree.build();
  EXPECT_EQ(tree.query(Bounds{0, 0, 2, 2}), (std::vector<std::size_t>{0, 7}));
  EXPECT_THROW(tree.insert(Geometry::point(0, 0), 1), GeosError);
  // A tree that received no items answers every query with an empty result.
  STRtree none;
  EXPECT_TRUE(none.query(Bounds{0, 0, 1, 1}).empty());
}

TEST(GeosThreads, TwoThreadsWorkAtOnceWithTheirOwnErrors) {
  // Each thread repeats a union and a deliberately failing parse 200 times. It reports problems
  // only through its own string.
  auto work = [](double offset, std::string* problem) {
    for (int i = 0; i < 200; ++i) {
      Geometry a = Geometry::box(offset, 0, offset + 2, 2);
      Geometry b = Geometry::point(offset + 2, 2).buffer(1, {.quadsegs = 1});
      // The union is a 2 x 2 box (area 4) plus a diamond of radius 1 (area 2), minus their
      // overlapping corner triangle (area 0.5), giving 5.5.
      double area = a.union_with(b).area();
      if (area != 5.5) *problem = "wrong union area " + std::to_string(area);
      try {
        // A line string with one point must throw.
        Geometry::from_wkt("LINESTRING (" + std::to_string(offset) + " 0)");
        *problem = "no error";
      } catch (const GeosError& e) {
        // Each thread sees its own error message, never the other's.
        if (std::string(e.what()).find("IllegalArgumentException") == std::string::npos) {
          *problem = std::string("unexpected message ") + e.what();
        }
      }
    }
  };
  std::string p1, p2;
  std::thread t1(work, 0.0, &p1);
  std::thread t2(work, 100.0, &p2);
  t1.join();
  t2.join();
  // Empty strings mean neither thread saw a wrong area, a missing error or the wrong message.
  EXPECT_EQ(p1, "");
  EXPECT_EQ(p2, "");
}

TEST(GeosThreads, GeometriesMayMoveBetweenThreads) {
  Geometry made;
  // The geometry is created in another thread and then used here.
  std::thread([&made] { made = Geometry::box(0, 0, 3, 3); }).join();
  EXPECT_DOUBLE_EQ(made.area(), 9.0);
  // The geometry is moved into a second thread and destroyed there.
  std::thread([g = std::move(made)]() mutable { g = Geometry(); }).join();
}

TEST(GeosThreads, ThreadLocalGeometryOutlivingTheThreadContext) {
  // Constructed (null) before the thread's GEOS context exists, so it is
  // destroyed after that context at thread exit.
  std::thread([] {
    // This thread_local is constructed on first use and destroyed at thread exit.
    thread_local Geometry late;
    late = Geometry::box(0, 0, 1, 1);
    EXPECT_DOUBLE_EQ(late.area(), 1.0);
  }).join();
}

}  // namespace
}  // namespace velunda::geos
