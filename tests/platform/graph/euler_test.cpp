// Eulerian circuits and paths, and eulerisation.
#include "graph/euler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace velunda::graph {
namespace {

using S = std::string;
using G = MultiGraph<S>;
using Steps = std::vector<EdgeTriple<S>>;

struct EdgeSpec {
  S u;
  S v;
  S key;
};

// Adds the edges in the given order, which fixes node and edge iteration order.
template <class Graph>
Graph build(const std::vector<EdgeSpec>& edges) {
  Graph g;
  for (const auto& e : edges) g.add_edge(e.u, e.v, e.key);
  return g;
}

// The walk is closed or open as asked, consecutive steps meet, and every
// edge of the graph is used exactly once.
template <class Graph>
void expect_covers_every_edge_once(const Graph& g, const std::vector<EdgeTriple<typename Graph::node_type>>& walk,
                                   bool closed) {
  using Node = typename Graph::node_type;
  // Matching the edge count, together with each edge counted once below, means every edge appears
  // exactly once.
  ASSERT_EQ(walk.size(), g.edge_count());
  for (std::size_t i = 1; i < walk.size(); ++i) EXPECT_EQ(walk[i - 1].v, walk[i].u) << "step " << i;
  if (closed && !walk.empty()) {
    EXPECT_EQ(walk.back().v, walk.front().u);
  }
  std::map<std::tuple<Node, Node, S>, int> used;
  for (const auto& s : walk) {
    EXPECT_TRUE(g.has_edge(s.u, s.v, s.key)) << s.key;
    Node a = s.u, b = s.v;
    // Undirected steps are stored with ordered endpoints, so a-b and b-a count as the same edge.
    if (!Graph::directed && b < a) std::swap(a, b);
    ++used[{a, b, s.key}];
  }
  for (const auto& [edge, count] : used) EXPECT_EQ(count, 1);
}

struct CircuitCase {
  const char* name;
  std::vector<EdgeSpec> edges;
  S start;
};

class Circuit : public ::testing::TestWithParam<CircuitCase> {};

TEST_P(Circuit, UsesEveryEdgeOnceFromTheStart) {
  const CircuitCase& c = GetParam();
  G g = build<G>(c.edges);
  ASSERT_TRUE(is_eulerian(g));
  // Every case has only even degrees. In self_loops, for example, a has 2 + 1 + 1 + 2 = 6 and b
  // has 2 + 2 = 4, each loop counting twice.
  Steps walk = eulerian_circuit(g, std::optional<S>(c.start));
  expect_covers_every_edge_once(g, walk, true);
  EXPECT_EQ(walk.front().u, c.start);
  // A second call must return the identical walk.
  EXPECT_EQ(eulerian_circuit(g, std::optional<S>(c.start)), walk);  // deterministic
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Circuit,
    ::testing::Values(
        CircuitCase{"triangle", {{"a", "b", "x"}, {"b", "c", "x"}, {"c", "a", "x"}}, "b"},
        CircuitCase{"parallel_edges",
                    {{"a", "b", "segment"}, {"a", "b", "outline"}, {"b", "c", "segment"}, {"c", "b", "extra"}},
                    "c"},
        CircuitCase{"self_loops",
                    {{"a", "a", "loop"}, {"a", "b", "x"}, {"b", "b", "loop"}, {"b", "a", "y"}, {"a", "a", "l2"}},
                    "a"},
        CircuitCase{"bow_tie",
                    {{"m", "a", "x"}, {"a", "b", "x"}, {"b", "m", "x"}, {"m", "c", "x"}, {"c", "d", "x"},
                     {"d", "m", "x"}},
                    "a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Circuit, TakesTheFirstUnusedEdgeInIterationOrder) {
  // From a: first edge a-b (segment), then b-a (outline) back, then a-c ...
  G g = build<G>({{"a", "b", "segment"}, {"a", "c", "x"}, {"a", "b", "outline"}, {"c", "a", "y"}});
  Steps walk = eulerian_circuit(g);
  // These steps are the traversal described above, listed in reverse order with each edge's ends
  // swapped.
  Steps expected{{"a", "c", "y"}, {"c", "a", "x"}, {"a", "b", "outline"}, {"b", "a", "segment"}};
  EXPECT_EQ(walk, expected);
}

TEST(Circuit, DirectedMultigraphFollowsEdgeDirection) {
  using D = MultiDiGraph<S>;
  // Each node has as many edges in as out; b has three out (a, a, c) and three in.
  D g = build<D>({{"a", "b", "0"}, {"b", "a", "0"}, {"b", "c", "0"}, {"c", "b", "0"}, {"a", "b", "1"},
                  {"b", "a", "1"}});
  Steps walk = eulerian_circuit(g, std::optional<S>("b"));
  expect_covers_every_edge_once(g, walk, true);
  EXPECT_EQ(walk.front().u, "b");
}

TEST(Circuit, GraphsWithoutCircuitAreRejectedClearly) {
  G odd = build<G>({{"a", "b", "x"}, {"b", "c", "x"}});
  EXPECT_FALSE(is_eulerian(odd));
  EXPECT_THROW(eulerian_circuit(odd), NotEulerian);
  try {
    eulerian_circuit(odd);
  } catch (const NotEulerian& e) {
    // a and c have odd degree, and the message names that cause.
    EXPECT_NE(std::string(e.what()).find("odd degree"), std::string::npos);
  }
  G split = build<G>({{"a", "b", "x"}, {"a", "b", "y"}, {"c", "d", "x"}, {"c", "d", "y"}});
  // All degrees are even, but there are two components, so no single circuit exists.
  EXPECT_FALSE(is_eulerian(split));
  EXPECT_THROW(eulerian_circuit(split), NotEulerian);
  G isolated = build<G>({{"a", "b", "x"}, {"a", "b", "y"}});
  // A node without edges counts against being Eulerian, as does a graph with no nodes.
  isolated.add_node("z");
  EXPECT_FALSE(is_eulerian(isolated));
  EXPECT_FALSE(is_eulerian(G{}));
  using D = MultiDiGraph<S>;
  D one_way = build<D>({{"a", "b", "x"}, {"b", "c", "x"}, {"a", "c", "x"}});
  // a has two edges out and none in.
  EXPECT_THROW(eulerian_circuit(one_way), NotEulerian);
}

TEST(EulerPath, StartsAtAnOddNodeAndCoversEveryEdge) {
  // Degrees are a 2, b 2, c 3, d 1, so any path runs between c and d. Without a source it starts
  // at c.
  G g = build<G>({{"a", "b", "x"}, {"b", "c", "x"}, {"c", "a", "x"}, {"c", "d", "x"}});
  EXPECT_TRUE(has_eulerian_path(g));
  Steps walk = eulerian_path(g);
  expect_covers_every_edge_once(g, walk, false);
  EXPECT_EQ(walk.front().u, "c");
  EXPECT_EQ(walk.back().v, "d");
  Steps from_d = eulerian_path(g, std::optional<S>("d"));
  expect_covers_every_edge_once(g, from_d, false);
  EXPECT_EQ(from_d.front().u, "d");
  // When odd nodes exist, a path cannot start at the even node a.
  EXPECT_FALSE(has_eulerian_path(g, std::optional<S>("a")));
  EXPECT_THROW(eulerian_path(g, std::optional<S>("a")), NotEulerian);
  G star = build<G>({{"m", "a", "x"}, {"m", "b", "x"}, {"m", "c", "x"}, {"m", "d", "x"}});  // four odd leaves
  EXPECT_FALSE(has_eulerian_path(star));
  EXPECT_THROW(eulerian_path(star), NotEulerian);
}

TEST(EulerPath, DirectedPathStartsWhereMoreEdgesLeave) {
  using D = MultiDiGraph<S>;
  // a has one more edge out than in, and d one more in than out, so the path runs from a to d.
  D g = build<D>({{"b", "c", "x"}, {"a", "b", "x"}, {"c", "a", "x"}, {"a", "d", "x"}});
  Steps walk = eulerian_path(g);
  expect_covers_every_edge_once(g, walk, false);
  EXPECT_EQ(walk.front().u, "a");
  EXPECT_EQ(walk.back().v, "d");
}

bool all_even(const G& g) {
  for (const auto& n : g.nodes())
    if (g.degree(n) % 2 != 0) return false;
  return true;
}

TEST(Eulerize, MakesDegreesEvenWithTheFewestCopies) {
  // A chain has two odd nodes, its ends: every edge is copied once.
  G chain = build<G>({{"a", "x", "k"}, {"x", "b", "k"}, {"b", "c", "k"}, {"c", "d", "k"}, {"d", "y", "k"},
                      {"y", "e", "k"}});
  // The ends a and e are the only odd nodes and lie six edges apart, so each of the six edges is
  // copied once.
  auto added = eulerize_in_place(chain);
  EXPECT_EQ(added.size(), 6u);
  EXPECT_TRUE(all_even(chain));
  EXPECT_TRUE(is_eulerian(chain));

  // Leaves on a ring: odd nodes r0, r1 (ring nodes with a leaf) and the
  // leaves l0, l1. Pairing each leaf with its ring node costs 2 copies;
  // pairing l0 with l1 would cost 3 (l0-r0-r1-l1) plus 1 (r0-r1).
  G ring = build<G>({{"r0", "r1", "k"}, {"r1", "r2", "k"}, {"r2", "r3", "k"}, {"r3", "r0", "k"},
                     {"l0", "r0", "leaf"}, {"r1", "l1", "leaf"}});
  auto copies = eulerize_in_place(ring);
  EXPECT_EQ(copies.size(), 2u);
  EXPECT_TRUE(is_eulerian(ring));
  for (const auto& c : copies) {
    EXPECT_EQ(c.key, "1");  // the second edge between the two nodes
    // Each copy doubles an existing leaf edge.
    EXPECT_TRUE(ring.has_edge(c.u, c.v, "leaf"));
  }
}

TEST(Eulerize, KeysCountFromTheExistingParallelEdges) {
  G g = build<G>({{"a", "b", "segment"}, {"a", "b", "outline"}, {"b", "c", "segment"}, {"c", "a", "extra"},
                  {"a", "b", "extra"}});
  // Degrees a 4, b 4, c 2: already Eulerian.
  EXPECT_TRUE(eulerize_in_place(g).empty());
  g.remove_edge("a", "b", "outline");
  // Now a and b are odd; one copy of a-b with key "2" (two edges remain).
  auto added = eulerize_in_place(g);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].key, "2");
  EXPECT_TRUE(is_eulerian(g));
}

TEST(Eulerize, RejectsEmptyAndDisconnectedGraphs) {
  G empty;
  // eulerize returns a new graph. An empty graph raises GraphError and a graph split in two raises
  // NotConnected.
  EXPECT_THROW(eulerize(empty), GraphError);
  G split = build<G>({{"a", "b", "k"}, {"c", "d", "k"}});
  EXPECT_THROW(eulerize(split), NotConnected);
}

TEST(Eulerize, OptimalPairingMatchesBruteForceOnRandomGraphs) {
  // A fixed seed keeps the 40 trials repeatable.
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 40; ++trial) {
    MultiGraph<int> g;
    int n = 6 + static_cast<int>(rng() % 8);
    // Each node i joins a random earlier node, so the tree of 6 to 13 nodes is connected.
    for (int i = 1; i < n; ++i) g.add_edge(static_cast<int>(rng() % i), i, "tree");
    // Extra edges may be self-loops or parallel edges. A loop adds 2 to degree and leaves parity
    // unchanged.
    for (int extra = 0; extra < n / 2; ++extra) g.add_edge(static_cast<int>(rng() % n), static_cast<int>(rng() % n), "x" + std::to_string(extra));
    std::vector<int> odd;
    for (int v : g.nodes())
      if (g.degree(v) % 2) odd.push_back(v);
    // Brute force: every perfect pairing of the odd nodes, by hop counts.
    std::function<int(std::vector<int>)> best = [&](std::vector<int> rest) {
      if (rest.empty()) return 0;
      int a = rest.front();
      // 1 << 29 stands for no pairing found yet and exceeds any hop sum in graphs this small.
      int result = 1 << 29;
      for (std::size_t j = 1; j < rest.size(); ++j) {
        std::vector<int> next;
        for (std::size_t k = 1; k < rest.size(); ++k)
          if (k != j) next.push_back(rest[k]);
        // A path of k nodes has k - 1 edges, and each one must be copied once.
        int hops = static_cast<int>(shortest_path(g, a, rest[j]).size()) - 1;
        result = std::min(result, hops + best(next));
      }
      return result;
    };
    int expected = best(odd);
    auto copy = g;
    auto added = eulerize_in_place(copy);
    // Each hop costs one copied edge, so the added count must equal the cheapest pairing.
    EXPECT_EQ(static_cast<int>(added.size()), expected) << "trial " << trial;
    EXPECT_TRUE(is_eulerian(copy));
  }
}

TEST(Eulerize, ManyOddNodesArePairedGreedilyAndStillEven) {
  // A comb: a spine with a tooth at every node gives many odd nodes.
  MultiGraph<int> g;
  // Inner spine nodes have degree 3 and every tooth degree 1, giving 58 + 60 = 118 odd nodes.
  const int n = 60;
  for (int i = 0; i + 1 < n; ++i) g.add_edge(i, i + 1, "spine");
  for (int i = 0; i < n; ++i) g.add_edge(i, 1000 + i, "tooth");
  auto a = eulerize(g);
  EXPECT_TRUE(is_eulerian(a));
  // Starting at tooth 1000 checks that a circuit can begin at a former leaf.
  auto walk = eulerian_circuit(a, std::optional<int>(1000));
  expect_covers_every_edge_once(a, walk, true);
  EXPECT_EQ(walk.front().u, 1000);
  // Same input, same result.
  auto b = eulerize(g);
  std::vector<EdgeTriple<int>> ea, eb;
  for (const auto& e : a.edges()) ea.push_back(e.triple());
  for (const auto& e : b.edges()) eb.push_back(e.triple());
  // Comparing the edge lists in iteration order checks for the same edges in the same order.
  EXPECT_EQ(ea, eb);
}

}  // namespace
}  // namespace velunda::graph
