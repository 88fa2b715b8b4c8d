// Meander fill: laying a tile over a shape, growing the path, and the
// invariants of the result (inside the shape, never crossing itself,
// covering the shape at the tile's density, reproducible).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "geos/prepared.hpp"
#include "graph/components.hpp"
#include "stitch_test_helpers.hpp"
#include "stitches/meander_fill.hpp"
#include "stitches/segment_index.hpp"

namespace velunda {
namespace {

geos::Geometry wkt(const char* text) { return geos::Geometry::from_wkt(text); }

// A square grid of unit `step`: one horizontal and one vertical piece.
TilePattern grid_tile(double step) {
  TilePattern tile;
  tile.lines = {{{0, 0}, {step, 0}}, {{0, 0}, {0, step}}};
  tile.shift0 = {step, 0};
  tile.shift1 = {0, step};
  return tile;
}

bool path_crosses_itself(const std::vector<Point>& path) {
  for (std::size_t i = 1; i < path.size(); ++i) {
    for (std::size_t j = i + 2; j < path.size(); ++j) {
      if (segments_cross(path[i - 1], path[i], path[j - 1], path[j])) return true;
    }
  }
  return false;
}

TEST(TileGraph, GridOverASquareKeepsOnlyPiecesInside) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  MeanderGraph graph = tile_graph(grid_tile(10), square, {1.0, 1.0}, 0.0);
  ASSERT_GT(graph.node_count(), 50u);
  geos::PreparedGeometry shape(square.clone());
  for (const Point& node : graph.nodes()) {
    EXPECT_EQ(node, node.as_int());
    EXPECT_TRUE(shape.covers(geos::Geometry::point(node.x, node.y)));
    EXPECT_GE(graph.degree(node), 2u);
  }
  // Half the scale gives about four times the nodes.
  MeanderGraph fine = tile_graph(grid_tile(10), square, {0.5, 0.5}, 0.0);
  EXPECT_GT(fine.node_count(), 3 * graph.node_count());
  // A shape smaller than one piece gives no graph at all.
  EXPECT_EQ(tile_graph(grid_tile(10), wkt("POLYGON((0 0, 5 0, 5 5, 0 5, 0 0))"), {1.0, 1.0}, 0.0).node_count(), 0u);
}

TEST(MeanderPath, StaysInsideNeverCrossesAndCoversTheShape) {
  geos::Geometry shape = wkt("POLYGON((0 0, 200 0, 200 120, 120 120, 120 200, 0 200, 0 0), "
                             "(40 40, 80 40, 80 80, 40 80, 40 40))");
  const double step = 8;
  MeanderGraph graph = tile_graph(grid_tile(step), shape, {1.0, 1.0}, 0.0);
  ensure_connected(graph);
  const std::size_t nodes = graph.node_count();
  auto [start, end] = meander_end_nodes(graph, shape, std::nullopt, std::nullopt);
  UniformFloats rng = iter_uniform_floats("seed", "meander-fill", 0);
  std::vector<Point> path = generate_meander_path(graph, start, end, rng);
  ASSERT_GT(path.size(), 2u);
  EXPECT_EQ(path.front(), start);
  EXPECT_EQ(path.back(), end);
  // Inside, simple, and visiting most of the graph's nodes.
  geos::PreparedGeometry region(shape.buffer(1e-6));
  for (const Point& p : path) EXPECT_TRUE(region.contains(geos::Geometry::point(p.x, p.y)));
  std::set<std::pair<double, double>> seen;
  for (const Point& p : path) EXPECT_TRUE(seen.insert(p.as_tuple()).second) << "node visited twice";
  EXPECT_FALSE(path_crosses_itself(path));
  EXPECT_GT(path.size(), nodes * 8 / 10);
  // The path's length covers the area at the tile's density (one line per
  // grid step).
  double length = 0;
  for (std::size_t i = 1; i < path.size(); ++i) length += path[i - 1].distance(path[i]);
  EXPECT_GT(length * step, 0.7 * shape.area());

  // The same seed gives the same path, another polygon index another one.
  UniformFloats again = iter_uniform_floats("seed", "meander-fill", 0);
  EXPECT_EQ(generate_meander_path(graph, start, end, again), path);
  UniformFloats other = iter_uniform_floats("seed", "meander-fill", 1);
  EXPECT_NE(generate_meander_path(graph, start, end, other), path);
}

TEST(MeanderPath, EndsAreTheNearestNodesToStartAndHalfWayRound) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  MeanderGraph graph = tile_graph(grid_tile(10), square, {1.0, 1.0}, 0.0);
  auto [start, end] = meander_end_nodes(graph, square, std::nullopt, std::nullopt);
  EXPECT_LT(start.distance({0, 0}), 15.0);
  EXPECT_LT(end.distance({100, 100}), 15.0);
  auto [s2, e2] = meander_end_nodes(graph, square, Point(100, 0), Point(0, 100));
  EXPECT_LT(s2.distance({100, 0}), 15.0);
  EXPECT_LT(e2.distance({0, 100}), 15.0);
}

TEST(MeanderPath, DisconnectedPartsAreJoined) {
  geos::Geometry two = wkt("MULTIPOLYGON(((0 0, 50 0, 50 50, 0 50, 0 0)), ((60 0, 110 0, 110 50, 60 50, 60 0)))");
  MeanderGraph graph = tile_graph(grid_tile(10), two, {1.0, 1.0}, 0.0);
  ASSERT_EQ(graph::connected_components(graph).size(), 2u);
  ensure_connected(graph);
  EXPECT_EQ(graph::connected_components(graph).size(), 1u);
}

TEST(MeanderPostProcess, RepeatsAndZigZag) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  std::vector<Point> path{{10, 10}, {90, 10}, {90, 50}};
  MeanderStitchParams params;
  params.running_stitch_length = 10;
  auto once = meander_post_process(path, square, params);
  params.repeats = 3;
  auto thrice = meander_post_process(path, square, params);
  EXPECT_EQ(thrice.size(), 3 * once.size() - 2);
  EXPECT_EQ(thrice.back().position(), once.back().position());
  EXPECT_EQ(thrice[once.size()].position(), once[once.size() - 2].position());
  params.repeats = 1;
  params.zigzag_spacing = 4;
  params.zigzag_width = 6;
  auto zigzag = meander_post_process(path, square, params);
  double farthest = 0;
  for (const Stitch& s : zigzag) farthest = std::max(farthest, test::distance_to_path(s, path));
  EXPECT_NEAR(farthest, 3.0, 0.5);
}

}  // namespace
}  // namespace velunda
