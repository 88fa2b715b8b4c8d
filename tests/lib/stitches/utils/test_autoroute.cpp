// The routing graph: splitting lines where they meet, jumps that connect the
// parts, start and end nodes, and the covering path that sews every edge
// (main path once, excursions there and back).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "stitches/utils/autoroute.hpp"
#include "stitches/utils/line_segments.hpp"

namespace velunda {
namespace {

RoutingGraph graph_of(const std::vector<ElementLine>& lines) {
  RoutingGraph graph;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    for (std::size_t k = 1; k < lines[l].points.size(); ++k) {
      add_geometry_edge(graph, lines[l].points[k - 1], lines[l].points[k],
                        RouteEdge{.element = lines[l].element, .payload = static_cast<int>(l)});
    }
  }
  return graph;
}

using Key = std::pair<std::pair<double, double>, std::pair<double, double>>;
Key undirected(const RouteStep& s) {
  auto a = s.first.as_tuple(), b = s.second.as_tuple();
  return a < b ? Key{a, b} : Key{b, a};
}

// Every step follows the previous one, and every geometry edge is sewn.
void expect_covering_walk(const RoutingGraph& graph, const std::vector<RouteStep>& path, const Point& start,
                          const Point& end) {
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front().first, start);
  EXPECT_EQ(path.back().second, end);
  for (std::size_t i = 1; i < path.size(); ++i) EXPECT_EQ(path[i - 1].second, path[i].first) << "step " << i;
  std::set<Key> sewn;
  for (const auto& step : path) {
    ASSERT_TRUE(step_edge(graph, step).has_value()) << "a step must follow an edge";
    sewn.insert(undirected(step));
  }
  for (const auto& edge : graph.edges()) {
    EXPECT_TRUE(sewn.count(undirected({edge.u(), edge.v()}))) << "edge not sewn";
  }
}

TEST(LineSegments, CrossingLinesMeetInOneNode) {
  auto pieces = split_lines_at_crossings({{{{0, 0}, {10, 10}}, 0}, {{{0, 10}, {10, 0}}, 1}});
  ASSERT_EQ(pieces.size(), 4u);
  std::map<std::pair<double, double>, int> ends;
  for (const auto& piece : pieces) {
    ++ends[piece.points.front().as_tuple()];
    ++ends[piece.points.back().as_tuple()];
  }
  EXPECT_EQ((ends[{5.0, 5.0}]), 4) << "all four pieces share the crossing exactly";
}

TEST(LineSegments, SelfCrossingTouchingOverlapAndTinyPieces) {
  // A loop that crosses itself at (5, 0).
  auto loop = split_lines_at_crossings({{{{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -5}}, 0}});
  EXPECT_EQ(loop.size(), 3u);
  // A "T": the stem ends on the bar, which is cut there.
  auto tee = split_lines_at_crossings({{{{0, 0}, {10, 0}}, 0}, {{{5, 0}, {5, 8}}, 1}});
  EXPECT_EQ(tee.size(), 3u);
  // Overlapping along their length: cut at the ends of the overlap.
  auto overlap = split_lines_at_crossings({{{{0, 0}, {10, 0}}, 0}, {{{4, 0}, {14, 0}}, 1}});
  EXPECT_EQ(overlap.size(), 4u);
  // Repeated and non-finite points, zero-length lines: nothing breaks.
  auto odd = split_lines_at_crossings({{{{1, 1}, {1, 1}}, 0}, {{{0, 0}, {0, 0}, {NAN, 3}, {0, 5}}, 1}});
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].points.size(), 2u);
  // Lines close to each other get split at their nearest points.
  auto near = split_lines_at_crossings({{{{0, 0}, {10, 0}}, 0}, {{{5, 3}, {5, 8}}, 1}});
  EXPECT_EQ(near.size(), 3u);
}

TEST(AutoRoute, CrossAsXIsSewnWithoutJumpAndDoublesOnlyWhatItMust) {
  auto lines = split_lines_at_crossings({{{{0, 0}, {10, 10}}, 0}, {{{0, 10}, {10, 0}}, 1}});
  RoutingGraph graph = graph_of(lines);
  add_jumps(graph, 2, false);
  auto [start, end] = get_starting_and_ending_nodes(graph, 2, false, std::nullopt, std::nullopt);
  EXPECT_EQ(start.x, 0.0);
  EXPECT_EQ(end.x, 10.0);
  auto path = find_path(graph, start, end);
  expect_covering_walk(graph, path, start, end);
  for (const auto& step : path) EXPECT_FALSE(step_edge(graph, step)->jump);
  // Two arms of the X are sewn once, the other two there and back.
  EXPECT_EQ(path.size(), 6u);
}

TEST(AutoRoute, SeparateLinesAreJoinedByTheShortestJumps) {
  std::vector<ElementLine> lines = {
      {{{0, 0}, {10, 0}}, 0}, {{{30, 0}, {40, 0}}, 1}, {{{13, 0}, {20, 0}}, 2}};
  RoutingGraph graph = graph_of(lines);
  add_jumps(graph, 3, false);
  std::size_t jumps = 0;
  for (const auto& edge : graph.edges()) jumps += edge.attr().jump ? 1 : 0;
  EXPECT_EQ(jumps, 4u) << "two jumps, each both ways";
  auto [start, end] = get_starting_and_ending_nodes(graph, 3, false, std::nullopt, std::nullopt);
  auto path = find_path(graph, start, end);
  expect_covering_walk(graph, path, start, end);
  // Left to right without going back: 3 lines and 2 jumps.
  EXPECT_EQ(path.size(), 5u);
}

TEST(AutoRoute, PreservedOrderChainsElementsOneWay) {
  // Element 0 on the right, element 1 on the left: the route still starts
  // on element 0 and ends on element 1.
  std::vector<ElementLine> lines = {{{{20, 0}, {30, 0}}, 0}, {{{0, 0}, {10, 0}}, 1}};
  RoutingGraph graph = graph_of(lines);
  add_jumps(graph, 2, true, {std::vector<std::vector<Point>>{lines[0].points},
                             std::vector<std::vector<Point>>{lines[1].points}});
  auto [start, end] = get_starting_and_ending_nodes(graph, 2, true, std::nullopt, std::nullopt);
  EXPECT_EQ(start, Point(20, 0));
  EXPECT_EQ(end, Point(10, 0));
  auto path = find_path(graph, start, end);
  expect_covering_walk(graph, path, start, end);
}

TEST(AutoRoute, StartAndEndPointsPickTheNearestNodes) {
  std::vector<ElementLine> lines = {{{{0, 0}, {10, 0}, {20, 0}}, 0}};
  RoutingGraph graph = graph_of(lines);
  auto [start, end] = get_starting_and_ending_nodes(graph, 1, false, Point(9, 3), Point(21, -1));
  EXPECT_EQ(start, Point(10, 0));
  EXPECT_EQ(end, Point(20, 0));
  auto path = find_path(graph, start, end);
  expect_covering_walk(graph, path, start, end);
}

TEST(AutoRoute, UnreachableEndGetsADirectJump) {
  RoutingGraph graph;
  add_geometry_edge(graph, {0, 0}, {1, 0}, RouteEdge{.element = 0});
  add_geometry_edge(graph, {5, 0}, {6, 0}, RouteEdge{.element = 1});
  auto path = find_path(graph, {0, 0}, {6, 0});
  expect_covering_walk(graph, path, {0, 0}, {6, 0});
}

}  // namespace
}  // namespace velunda
