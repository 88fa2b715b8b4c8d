// Path searches: fewest edges, weighted, reachability, simple paths.
#include "graph/paths.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velunda::graph {
namespace {

// Edge attribute whose weight may be absent; `weight_of` turns an absent weight into 1, so such an
// edge costs the same as an explicit 1.0.
struct Weighted {
  std::optional<double> weight;
};
using G = MultiGraph<std::string, NoAttributes, Weighted>;
using Path = std::vector<std::string>;

// Weight attribute, 1 when absent.
double weight_of(const Weighted& w) { return w.weight.value_or(1.0); }

// One weighted search. Each edge tuple is (from, to, key, weight). The key names the edge, so two
// edges between the same nodes with different keys are both kept as parallel edges.
struct WeightedCase {
  const char* name;
  std::vector<std::tuple<std::string, std::string, std::string, std::optional<double>>> edges;
  std::string from;
  std::string to;
  Path expected;
  double length;
};

class WeightedPath : public ::testing::TestWithParam<WeightedCase> {};

TEST_P(WeightedPath, FindsTheCheapestPath) {
  const WeightedCase& c = GetParam();
  G g;
  // The graph is built in the listed order. Several cases expect this order to decide ties, so it
  // matters.
  for (const auto& [u, v, key, w] : c.edges) g.add_edge(u, v, key, {w});
  // The path and its length are checked separately, through the two entry points, with the same
  // weight function.
  EXPECT_EQ(shortest_path(g, c.from, c.to, weight_of), c.expected);
  EXPECT_DOUBLE_EQ(shortest_path_length(g, c.from, c.to, weight_of), c.length);
}

// The expected values trace as follows. In cheaper_detour, a-b costs 10 while a-c-b costs 1+2=3.
// In missing_weight_counts_one, a-b costs 1 while a-c-b costs 0.5+0.6=1.1, so the direct edge
// wins. In cheapest_parallel_edge_counts, the search runs from b back to a, and the cheaper key
// costs 0.25 against 0.2+0.2=0.4. same_node gives a one-node path of length 0. In
// tie_keeps_first_found, both routes cost 2, and the route through x wins because its edges were
// added first.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeightedPath,
    ::testing::Values(
        WeightedCase{"cheaper_detour",
                     {{"a", "b", "k", 10.0}, {"a", "c", "k", 1.0}, {"c", "b", "k", 2.0}},
                     "a",
                     "b",
                     {"a", "c", "b"},
                     3.0},
        WeightedCase{"missing_weight_counts_one",
                     {{"a", "b", "k", std::nullopt}, {"a", "c", "k", 0.5}, {"c", "b", "k", 0.6}},
                     "a",
                     "b",
                     {"a", "b"},
                     1.0},
        WeightedCase{"cheapest_parallel_edge_counts",
                     {{"a", "b", "outline", 9.0}, {"a", "b", "travel", 0.25}, {"a", "c", "k", 0.2}, {"c", "b", "k", 0.2}},
                     "b",
                     "a",
                     {"b", "a"},
                     0.25},
        WeightedCase{"same_node", {{"a", "b", "k", 1.0}}, "a", "a", {"a"}, 0.0},
        WeightedCase{"tie_keeps_first_found",
                     {{"s", "x", "k", 1.0}, {"s", "y", "k", 1.0}, {"x", "t", "k", 1.0}, {"y", "t", "k", 1.0}},
                     "s",
                     "t",
                     {"s", "x", "t"},
                     2.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a weight function, the search counts edges. The direct a-b edge wins at one edge even
// though its weight is 100. From a to f, a-c-f and a-e-f both take two edges, and a-c was added
// before a-e.
TEST(ShortestPath, FewestEdgesIgnoresWeightsAndPrefersEarlierNeighbours) {
  G g;
  g.add_edge("a", "b", "k", {100.0});
  g.add_edge("a", "c", "k", {1.0});
  g.add_edge("c", "d", "k", {1.0});
  g.add_edge("d", "b", "k", {1.0});
  g.add_edge("a", "e", "k", {1.0});
  g.add_edge("e", "f", "k", {1.0});
  g.add_edge("c", "f", "k", {1.0});
  EXPECT_EQ(shortest_path(g, std::string("a"), std::string("b")), (Path{"a", "b"}));
  EXPECT_EQ(shortest_path(g, std::string("a"), std::string("f")), (Path{"a", "c", "f"}));
}

// The two components are {a,b} and {c,d}. The throwing entry points raise NoPath, and
// find_shortest_path reports the same outcome as an empty optional.
TEST(ShortestPath, DisconnectedNodesGiveNoPath) {
  G g;
  g.add_edge("a", "b", "k");
  g.add_edge("c", "d", "k");
  EXPECT_THROW(shortest_path(g, std::string("a"), std::string("d"), weight_of), NoPath);
  EXPECT_THROW(shortest_path(g, std::string("a"), std::string("d")), NoPath);
  EXPECT_THROW(shortest_path_length(g, "a", "d", weight_of), NoPath);
  EXPECT_FALSE(find_shortest_path(g, "a", "d", weight_of).has_value());
  EXPECT_FALSE(has_path(g, "a", "d"));
  // b reaches a although the edge was added as a→b, so this graph is traversed in both directions.
  EXPECT_TRUE(has_path(g, "b", "a"));
  // A node that is not in the graph is an error, not a false answer.
  EXPECT_THROW(has_path(g, "a", "nowhere"), NodeNotFound);
}

// The edges form the cycle 1→2→3→1. Going from 3 to 2 therefore has to pass through 1. Once 3→1 is
// removed, node 3 has no outgoing edge.
TEST(ShortestPath, DirectedGraphsFollowEdgeDirection) {
  DiGraph<int> g;
  g.add_edge(1, 2);
  g.add_edge(2, 3);
  g.add_edge(3, 1);
  EXPECT_EQ(shortest_path(g, 1, 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(shortest_path(g, 3, 2), (std::vector<int>{3, 1, 2}));
  g.remove_edge(3, 1);
  EXPECT_FALSE(has_path(g, 3, 1));
}

// A single negative weight makes the weighted search refuse the graph.
TEST(ShortestPath, NegativeWeightsAreRejected) {
  G g;
  g.add_edge("a", "b", "k", {-1.0});
  EXPECT_THROW(shortest_path(g, std::string("a"), std::string("b"), weight_of), std::invalid_argument);
}

// Worked numbers: with n=60, the far corner is node 3599. The path visits 2·59+1 = 119 nodes, and
// its length is 118.
TEST(ShortestPath, LongGridPathIsExact) {
  // A 60 x 60 grid with unit weights: the Manhattan distance.
  MultiGraph<int, NoAttributes, Weighted> grid;
  const int n = 60;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // A node's number is y·n+x. "h" joins a node to its right-hand neighbour and "v" to the node
      // below, and each is added only when that neighbour is inside the grid.
      if (x + 1 < n) grid.add_edge(y * n + x, y * n + x + 1, "h", {1.0});
      if (y + 1 < n) grid.add_edge(y * n + x, (y + 1) * n + x, "v", {1.0});
    }
  auto path = shortest_path(grid, 0, n * n - 1, weight_of);
  EXPECT_EQ(path.size(), 2u * (n - 1) + 1);
  EXPECT_DOUBLE_EQ(shortest_path_length(grid, 0, n * n - 1, weight_of), 2.0 * (n - 1));
}

// The third argument is the edge limit. With a limit of 3, the paths come out depth-first: u-v
// first, then the branches through a. With a limit of 2, u-a-b-v (three edges) is dropped.
TEST(SimplePaths, EnumeratesDepthFirstWithinTheEdgeLimit) {
  Graph<std::string> g;
  g.add_edge("u", "v");
  g.add_edge("u", "a");
  g.add_edge("a", "v");
  g.add_edge("a", "b");
  g.add_edge("b", "v");
  std::vector<Path> found;
  for_each_simple_path(g, std::string("u"), std::string("v"), 3, [&](const Path& p) {
    found.push_back(p);
    // A true return asks the enumeration to continue.
    return true;
  });
  EXPECT_EQ(found, (std::vector<Path>{{"u", "v"}, {"u", "a", "v"}, {"u", "a", "b", "v"}}));
  found.clear();
  for_each_simple_path(g, std::string("u"), std::string("v"), 2, [&](const Path& p) {
    found.push_back(p);
    return true;
  });
  EXPECT_EQ(found, (std::vector<Path>{{"u", "v"}, {"u", "a", "v"}}));
}

// The fourth argument is a minimum edge count. With 2, u-v (one edge) is skipped and u-a-v is
// returned. With 3, both shorter paths are skipped and u-b-c-v is returned. Excluding c removes
// the only path long enough, and a simple path cannot leave u and come back to u.
TEST(SimplePaths, FirstPathWithEnoughEdgesInsideAllowedNodes) {
  Graph<std::string> g;
  g.add_edge("u", "v");
  g.add_edge("u", "a");
  g.add_edge("a", "v");
  g.add_edge("u", "b");
  g.add_edge("b", "c");
  g.add_edge("c", "v");
  auto allow_all = [](const std::string&) { return true; };
  EXPECT_EQ(first_simple_path(g, "u", "v", 2, 7, allow_all), (Path{"u", "a", "v"}));
  EXPECT_EQ(first_simple_path(g, "u", "v", 3, 7, allow_all), (Path{"u", "b", "c", "v"}));
  auto not_c = [](const std::string& n) { return n != "c"; };
  EXPECT_FALSE(first_simple_path(g, "u", "v", 3, 7, not_c).has_value());
  EXPECT_FALSE(first_simple_path(g, "u", "u", 1, 7, allow_all).has_value());
}

// The nodes form a 99-edge chain 0…99 plus a direct edge 0-99. Node 0's neighbour 1 was added
// before 99, so the chain is reported first. With a limit of 98 the chain exceeds it, and only the
// direct edge is left.
TEST(SimplePaths, LongSearchesFindLongPaths) {
  Graph<int> g;
  for (int i = 0; i < 99; ++i) g.add_edge(i, i + 1);
  g.add_edge(0, 99);
  std::vector<std::size_t> lengths;
  for_each_simple_path(g, 0, 99, 200, [&](const std::vector<int>& p) {
    lengths.push_back(p.size() - 1);
    return true;
  });
  EXPECT_EQ(lengths, (std::vector<std::size_t>{99, 1}));
  lengths.clear();
  for_each_simple_path(g, 0, 99, 98, [&](const std::vector<int>& p) {
    lengths.push_back(p.size() - 1);
    return true;
  });
  EXPECT_EQ(lengths, (std::vector<std::size_t>{1}));
}

// There are five two-edge paths 0-i-9. The visitor returns false on its second call (2 < 2), so
// the enumeration stops there.
TEST(SimplePaths, StopsWhenTheVisitorSaysSo) {
  Graph<int> g;
  for (int i = 1; i <= 5; ++i) {
    g.add_edge(0, i);
    g.add_edge(i, 9);
  }
  int calls = 0;
  for_each_simple_path(g, 0, 9, 10, [&](const std::vector<int>&) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace velunda::graph
