// Contour fill: the offset tree of simple shapes, the three ways of joining
// the rings, and the circular fill that reuses the double spiral.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "fill_test_shapes.hpp"
#include "geos/prepared.hpp"
#include "stitch_test_helpers.hpp"
#include "stitches/circular_fill.hpp"
#include "stitches/contour_fill.hpp"
#include "stitches/polyline.hpp"

namespace velunda {
namespace {

geos::Geometry wkt(const char* text) { return geos::Geometry::from_wkt(text); }

std::size_t depth_of_chain(const ContourTree& tree) {
  std::size_t depth = 0;
  for (std::size_t node = 0;; ++depth) {
    if (tree.nodes[node].children.empty()) return depth + 1;
    node = tree.nodes[node].children.front();
  }
}

TEST(OffsetPolygon, CircleGivesAChainOfConcentricRings) {
  geos::Geometry disc = test::circle_ring(0, 0, 10 * test::MM, 128);
  ContourTree tree = offset_polygon(disc, 1 * test::MM, 1, true);
  EXPECT_NEAR(static_cast<double>(depth_of_chain(tree)), 10.0, 1.0);
  for (const auto& node : tree.nodes) {
    EXPECT_EQ(node.type, ContourTree::Type::Node);
    EXPECT_LE(node.children.size(), 1u);
    // Clockwise on the page: positive in the x-right, y-up shoelace.
    EXPECT_GT(signed_area2(node.ring), 0.0);
  }
  ContourTree ccw = offset_polygon(disc, 1 * test::MM, 1, false);
  for (const auto& node : ccw.nodes) EXPECT_LT(signed_area2(node.ring), 0.0);
}

TEST(OffsetPolygon, DiscWithAHoleHangsTheGrownHolesBelowTheLastRing) {
  geos::Geometry disc = geos::Geometry::polygon(test::circle_coords(0, 0, 50, 96),
                                                {test::circle_coords(0, 0, 10, 48, true)});
  ContourTree tree = offset_polygon(disc, 4, 1, true);
  std::size_t holes = 0;
  for (const auto& node : tree.nodes) {
    if (node.type != ContourTree::Type::Hole) continue;
    ++holes;
    ASSERT_TRUE(node.parent.has_value());
  }
  EXPECT_GE(holes, 5u);
  // The hole's own outline is the deepest ring of its chain.
  const auto& original_hole = tree.nodes[1];
  EXPECT_EQ(original_hole.type, ContourTree::Type::Hole);
  EXPECT_TRUE(original_hole.children.empty());
}

TEST(OffsetPolygon, DumbbellSplitsIntoTwoChildren) {
  geos::Geometry dumbbell = wkt("POLYGON((0 0, 40 0, 40 18, 60 18, 60 0, 100 0, 100 40, 60 40, 60 22, 40 22, "
                                "40 40, 0 40, 0 0))");
  ContourTree tree = offset_polygon(dumbbell, 3, 1, true);
  std::size_t node = 0;
  while (tree.nodes[node].children.size() == 1) node = tree.nodes[node].children.front();
  EXPECT_EQ(tree.nodes[node].children.size(), 2u);
}

TEST(ContourStrategies, EveryStrategyStaysInsideAndCoversTheSquare) {
  geos::Geometry square = wkt("POLYGON((0 0, 80 0, 80 80, 0 80, 0 0))");
  geos::PreparedGeometry inside(square.buffer(0.5));
  ContourStitchParams params;
  params.stitch_length = 8;
  params.starting_point = Point(0, 0);
  for (int strategy = 0; strategy < 3; ++strategy) {
    SCOPED_TRACE(strategy);
    ContourTree tree = offset_polygon(square, 4, 1, true);
    std::vector<Point> stitches = strategy == 0   ? inner_to_outer(tree, square, 4, 0.0, strategy == 0, params)
                                  : strategy == 1 ? single_spiral(tree, params)
                                                  : double_spiral(tree, params);
    ASSERT_GT(stitches.size(), 50u);
    for (const Point& p : stitches) EXPECT_TRUE(inside.contains(geos::Geometry::point(p.x, p.y))) << p.to_string();
    // The sewn length is about the sum of the rings: a square of side a
    // filled at spacing s needs about a^2 / s.
    EXPECT_GT(polyline_length(stitches), 0.8 * 80 * 80 / 4);
    if (strategy == 2) {
      EXPECT_LT(stitches.back().distance(stitches.front()), 12.0);
    }
    if (strategy == 1) {
      EXPECT_LT(stitches.front().distance({0, 0}), 1.0);
    }
  }
}

TEST(ContourStrategies, TooSmallForTwoRingsGivesNoSpiral) {
  geos::Geometry tiny = wkt("POLYGON((0 0, 5 0, 5 5, 0 5, 0 0))");
  ContourTree tree = offset_polygon(tiny, 4, 1, true);
  ContourStitchParams params;
  EXPECT_TRUE(single_spiral(tree, params).empty());
  EXPECT_TRUE(double_spiral(tree, params).empty());
  EXPECT_FALSE(inner_to_outer(tree, tiny, 4, 0.0, false, params).empty());
}

TEST(ContourStrategies, SpiralsOnlyWhereTheyCoverTheShape) {
  // A spiral blends each ring into the next: that covers a chain of rings,
  // but would run across holes and leave parts that split off bare.
  struct Case {
    const char* name;
    geos::Geometry shape;
    bool fits;
  } cases[] = {
      {"square", wkt("POLYGON((0 0, 80 0, 80 80, 0 80, 0 0))"), true},
      {"disc with a hole",
       geos::Geometry::polygon(test::circle_coords(0, 0, 50, 96), {test::circle_coords(10, 0, 10, 48, true)}), false},
      {"dumbbell",
       wkt("POLYGON((0 0, 40 0, 40 18, 60 18, 60 0, 100 0, 100 40, 60 40, 60 22, 40 22, 40 40, 0 40, 0 0))"), false},
  };
  ContourStitchParams params;
  params.stitch_length = 8;
  params.starting_point = Point(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContourTree tree = offset_polygon(c.shape, 3, 1, true);
    EXPECT_EQ(spiral_fits(tree), c.fits);
    for (bool fermat : {false, true}) {
      auto stitches = spiral_stitches(tree, c.shape, 3, fermat, params);
      EXPECT_EQ(stitches.has_value(), c.fits);
      if (stitches) {
        EXPECT_GT(polyline_length(*stitches), 0.8 * c.shape.area() / 3);
      }
    }
  }
  // A single ring is no spiral either; the caller sews the ring itself.
  geos::Geometry tiny = wkt("POLYGON((0 0, 5 0, 5 5, 0 5, 0 0))");
  ContourTree one_ring = offset_polygon(tiny, 4, 1, true);
  EXPECT_TRUE(spiral_fits(one_ring));
  EXPECT_FALSE(spiral_stitches(one_ring, tiny, 4, false, params).has_value());
}

TEST(ContourStrategies, DoubleSpiralOfTwoOrThreeRingsSewsTheLoneRing) {
  // With three rings the way back has a single ring; it is sewn as it is
  // instead of being left out.
  geos::Geometry square = wkt("POLYGON((0 0, 30 0, 30 30, 0 30, 0 0))");
  ContourTree tree = offset_polygon(square, 5, 2, true);
  std::vector<std::vector<Point>> rings = spiral_rings(tree);
  ASSERT_EQ(rings.size(), 3u);
  std::vector<Point> path = make_fermat_spiral(rings, 3, Point(0, 0));
  // The path runs all the way round the middle ring, 5 from the outline
  // (a turn of the spiral only passes through that distance).
  auto on_middle_ring = [](const Point& p) { return std::abs(std::min({p.x, p.y, 30 - p.x, 30 - p.y}) - 5) < 0.01; };
  double along_middle = 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (on_middle_ring(path[i - 1]) && on_middle_ring(path[i])) along_middle += path[i - 1].distance(path[i]);
  }
  EXPECT_GT(along_middle, 0.9 * 80);
}

TEST(CircularFill, DiscCentredOnTheTargetIsOneSpiral) {
  geos::Geometry disc = test::circle_ring(100, 100, 60, 128);
  CircularFillParams params;
  params.row_spacing = 3;
  params.target = Point(100, 100);
  std::vector<Stitch> stitches = circular_fill(disc, params);
  ASSERT_GT(stitches.size(), 100u);
  // Rings are centred on the target: no travel, and the stitches' distances
  // from the target spread from the centre to the rim.
  double nearest = 1e9, farthest = 0;
  for (const Stitch& s : stitches) {
    EXPECT_FALSE(s.has_tag(AUTO_FILL_TRAVEL_TAG));
    nearest = std::min(nearest, s.distance({100, 100}));
    farthest = std::max(farthest, s.distance({100, 100}));
  }
  EXPECT_LT(nearest, 3.0);
  EXPECT_GT(farthest, 55.0);
  EXPECT_LE(farthest, 60.5);
}

TEST(CircularFill, OffCentreTargetIsRoutedAndRepeatsRunBack) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  CircularFillParams params;
  params.row_spacing = 4;
  params.target = Point(150, 50);  // outside: the spiral falls into arcs
  std::vector<Stitch> arcs = circular_fill(square, params);
  ASSERT_GT(arcs.size(), 100u);
  geos::PreparedGeometry inside(square.buffer(0.5));
  for (const Stitch& s : arcs) EXPECT_TRUE(inside.contains(geos::Geometry::point(s.x, s.y)));

  params.target = Point(50, 50);
  std::vector<Stitch> once = circular_fill(square, params);
  params.repeats = 2;
  std::vector<Stitch> twice = circular_fill(square, params);
  ASSERT_EQ(twice.size(), 2 * once.size() - 1);
  EXPECT_EQ(twice.back().position(), once.front().position());
}

TEST(CircularFill, ShapeWithinOneSpacingOfTheTargetIsOneCircle) {
  geos::Geometry small = wkt("POLYGON((0 0, 2 0, 2 2, 0 2, 0 0))");
  CircularFillParams params;
  params.row_spacing = 5;
  params.running_stitch_length = 2;
  params.target = Point(1, 1);
  std::vector<Stitch> circle = circular_fill(small, params);
  ASSERT_GT(circle.size(), 8u);
  for (const Stitch& s : circle) EXPECT_NEAR(s.distance({1, 1}), 5.0, 0.05);
}

}  // namespace
}  // namespace velunda
