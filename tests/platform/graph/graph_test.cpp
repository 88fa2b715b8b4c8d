// The node-keyed graph containers: keys, attributes, iteration order,
// removal, copies, subgraphs and composition.
#include "graph/graph.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velunda::graph {
namespace {

// Node key for point graphs, compared with exact floating-point equality.
struct Pt {
  double x;
  double y;
  bool operator==(const Pt&) const = default;
};

// Node attributes; these defaults apply when a node is added without attributes.
struct NodeData {
  int outline = -1;
  double projection = 0.0;
};
struct EdgeData {
  double weight = 1.0;
  std::string tag;
};

using FillGraph = MultiGraph<Pt, NodeData, EdgeData, XYHash>;
using Names = MultiGraph<std::string, NoAttributes, EdgeData>;

// Lists every edge once, in the graph's iteration order.
template <class G>
std::vector<typename G::Triple> all_edges(const G& g) {
  std::vector<typename G::Triple> out;
  for (const auto& e : g.edges()) out.push_back(e.triple());
  return out;
}
// Lists the edges at one node, each seen from that node.
template <class G>
std::vector<typename G::Triple> node_edges(const G& g, const typename G::node_type& n) {
  std::vector<typename G::Triple> out;
  for (const auto& e : g.edges(n)) out.push_back(e.triple());
  return out;
}
// Copies any range into a vector so it can be compared with expected values.
template <class R>
auto collect(const R& range) {
  std::vector<std::decay_t<decltype(*range.begin())>> out;
  for (const auto& x : range) out.push_back(x);
  return out;
}

using T = EdgeTriple<std::string>;

}  // namespace

// Lets GoogleTest print edge triples in failure messages. It sits in the triple's namespace so
// argument-dependent lookup finds it.
void PrintTo(const EdgeTriple<std::string>& t, std::ostream* os) {
  *os << "(" << t.u << ", " << t.v << ", " << t.key << ")";
}

namespace {

TEST(Graph, NodesArePointsComparedExactlyAndKeepInsertionOrder) {
  FillGraph g;
  g.add_node({1.0, 2.0}, {0, 5.0});
  g.add_node({0.0, 0.0});
  // -0.0 == 0.0 under exact comparison, so this adds no node. 2.0000001 differs from 2.0, so it
  // does add one.
  g.add_node({-0.0, 0.0});  // equal to (0, 0)
  g.add_node({1.0, 2.0000001});
  EXPECT_EQ(g.node_count(), 3u);
  std::vector<Pt> expected{{1.0, 2.0}, {0.0, 0.0}, {1.0, 2.0000001}};
  EXPECT_EQ(collect(g.nodes()), expected);
  EXPECT_EQ(g.node_attr({1.0, 2.0}).projection, 5.0);
}

TEST(Graph, AddingAnExistingNodeKeepsOrReplacesItsAttributes) {
  FillGraph g;
  g.add_node({1, 1}, {2, 3.5});
  // Re-adding a node without attributes keeps the stored ones, and adding an edge at the node
  // keeps them too. Only passing attributes replaces them.
  g.add_node({1, 1});
  EXPECT_EQ(g.node_attr({1, 1}).outline, 2);
  g.add_edge({1, 1}, {2, 2}, "segment");
  EXPECT_EQ(g.node_attr({1, 1}).outline, 2);
  g.add_node({1, 1}, {7, 0.0});
  EXPECT_EQ(g.node_attr({1, 1}).outline, 7);
  // A missing node gives nullptr from find_node_attr, while node_attr throws.
  EXPECT_EQ(g.find_node_attr({9, 9}), nullptr);
  EXPECT_THROW(g.node_attr({9, 9}), NodeNotFound);
}

TEST(Graph, KeyedEdgesAreUndirectedAndUpdatedInPlace) {
  Names g;
  g.add_edge("a", "b", "segment", {2.0, "first"});
  // The same endpoints reversed, with the same key, address the existing edge and replace its
  // attributes.
  g.add_edge("b", "a", "segment", {3.0, "second"});  // same edge
  g.add_edge("a", "b", "outline");
  EXPECT_EQ(g.edge_count(), 2u);
  EXPECT_EQ(g.edge_attr("a", "b", "segment").tag, "second");
  EXPECT_TRUE(g.has_edge("b", "a", "outline"));
  EXPECT_TRUE(g.has_edge("b", "a"));
  EXPECT_FALSE(g.has_edge("a", "b", "extra"));
  EXPECT_FALSE(g.has_edge("a", "zzz"));
  // Keys come back in the order they were added, whichever way the endpoints are given.
  EXPECT_EQ(g.edge_keys("b", "a"), (std::vector<std::string>{"segment", "outline"}));
  EXPECT_EQ(g.find_edge("a", "b", "extra"), nullptr);
  EXPECT_THROW(g.edge_attr("a", "b", "extra"), EdgeNotFound);
}

TEST(Graph, AddingAnExistingEdgeWithoutAttributesKeepsThem) {
  Names g;
  g.add_edge("a", "b", "segment", {2.0, "row"});
  g.add_edge("b", "a", "segment");
  EXPECT_EQ(g.edge_attr("a", "b", "segment").tag, "row");
  Graph<int, NoAttributes, EdgeData> simple;
  simple.add_edge(1, 2, {4.0, "jump"});
  // Simple graphs behave the same way.
  simple.add_edge(2, 1);
  EXPECT_EQ(simple.edge_attr(1, 2).weight, 4.0);
}

TEST(Graph, DirectedEdgesTakenWithoutDirection) {
  MultiDiGraph<std::string, NoAttributes, EdgeData> d;
  d.add_edge("a", "b", "k", {1.0, "there"});
  d.add_edge("b", "a", "k", {1.0, "back"});
  d.add_edge("b", "c", "k");
  // In the multi form, a->b k and b->a k collapse into one a-b k edge, and the later edge's
  // attributes win. With b-c that makes 2 edges.
  auto multi = to_undirected<Multiplicity::multi>(d);
  EXPECT_EQ(multi.edge_count(), 2u);
  EXPECT_EQ(multi.edge_attr("a", "b", "k").tag, "back");
  auto simple = to_undirected<Multiplicity::simple>(d);
  EXPECT_EQ(simple.edge_count(), 2u);
  EXPECT_TRUE(simple.has_edge("c", "b"));
}

TEST(Graph, EdgesOfANodeAreGroupedByNeighbourInInsertionOrder) {
  Names g;
  g.add_edge("a", "b", "segment");
  g.add_edge("a", "c", "outline");
  g.add_edge("b", "a", "extra");
  g.add_edge("c", "b", "outline");
  // a meets b first, so both a-b edges (segment, then the later extra) come before a-c.
  EXPECT_EQ(node_edges(g, "a"),
            (std::vector<T>{{"a", "b", "segment"}, {"a", "b", "extra"}, {"a", "c", "outline"}}));
  EXPECT_EQ(node_edges(g, "b"),
            (std::vector<T>{{"b", "a", "segment"}, {"b", "a", "extra"}, {"b", "c", "outline"}}));
  // Whole-graph order: node by node, each edge once from its earlier node.
  EXPECT_EQ(all_edges(g), (std::vector<T>{{"a", "b", "segment"},
                                          {"a", "b", "extra"},
                                          {"a", "c", "outline"},
                                          {"b", "c", "outline"}}));
  // Each neighbour appears once, in the order it was first connected.
  EXPECT_EQ(collect(g.neighbors("a")), (std::vector<std::string>{"b", "c"}));
}

TEST(Graph, ANeighbourReconnectedAfterLosingAllEdgesMovesToTheEnd) {
  Names g;
  g.add_edge("a", "b", "x");
  g.add_edge("a", "c", "x");
  // Losing its last edge drops b from a's neighbour list, so reconnecting appends it after c.
  g.remove_edge("a", "b", "x");
  g.add_edge("a", "b", "y");
  EXPECT_EQ(collect(g.neighbors("a")), (std::vector<std::string>{"c", "b"}));
}

TEST(Graph, DegreeCountsLoopsTwice) {
  Names g;
  g.add_edge("a", "a", "loop");
  g.add_edge("a", "b", "x");
  g.add_edge("a", "b", "y");
  // For a, the loop counts 2, and x and y count 1 each.
  EXPECT_EQ(g.degree("a"), 4u);
  EXPECT_EQ(g.degree("b"), 2u);
  EXPECT_EQ(node_edges(g, "a").size(), 3u);  // the loop is listed once
  EXPECT_EQ(all_edges(g).size(), 3u);
}

TEST(Graph, NewKeysAreWholeNumbersCountedFromTheParallelEdges) {
  Names g;
  g.add_edge("a", "b", "segment");
  // A new key starts from the number of parallel edges and moves up past keys already taken. One
  // edge gives "1", two give "2", none gives "0".
  EXPECT_EQ(g.add_edge_with_new_key("a", "b"), "1");
  EXPECT_EQ(g.add_edge_with_new_key("b", "a"), "2");
  EXPECT_EQ(g.add_edge_with_new_key("a", "c"), "0");
  g.remove_edge("a", "b", "segment");
  // Two edges left ("1", "2"): "2" is taken, so the next free one is "3".
  EXPECT_EQ(g.add_edge_with_new_key("a", "b"), "3");
}

TEST(Graph, RemovingEdges) {
  Names g;
  g.add_edge("a", "b", "x");
  g.add_edge("a", "b", "y");
  g.add_edge("b", "c", "x");
  EXPECT_THROW(g.remove_edge("a", "b", "z"), EdgeNotFound);
  EXPECT_THROW(g.remove_edge("a", "q", "x"), EdgeNotFound);
  std::vector<T> doomed{{"b", "a", "x"}, {"a", "b", "nope"}, {"zz", "a", "x"}, {"c", "b", "x"}};
  // Only b-a x and c-b x exist. The missing node zz and the key nope are skipped without error,
  // and the number of removed edges is returned.
  EXPECT_EQ(g.remove_edges_from(doomed), 2u);
  EXPECT_EQ(all_edges(g), (std::vector<T>{{"a", "b", "y"}}));
  // Without a key, the most recently added edge between the pair is removed.
  g.remove_edge("a", "b");  // the last one added
  EXPECT_EQ(g.edge_count(), 0u);
  // Removing edges leaves the nodes in place.
  EXPECT_EQ(g.node_count(), 3u);
  EXPECT_EQ(g.degree("a"), 0u);
}

TEST(Graph, RemovingNodesTakesTheirEdgesAndKeepsTheOrderOfTheRest) {
  Graph<int> g;
  // Builds the chain 0-1-...-200 (201 nodes) plus a chord 0-150.
  for (int i = 0; i < 200; ++i) g.add_edge(i, i + 1);
  g.add_edge(0, 150);
  std::vector<int> odd;
  for (int i = 1; i < 200; i += 2) odd.push_back(i);
  odd.push_back(5000);  // missing: ignored
  // All 100 odd nodes go and 5000 is skipped. Every chain edge touches an odd node, so only the
  // chord survives, and the 101 even nodes keep their order.
  EXPECT_EQ(g.remove_nodes_from(odd), 100u);
  EXPECT_EQ(g.node_count(), 101u);
  EXPECT_EQ(g.edge_count(), 1u);
  EXPECT_TRUE(g.has_edge(150, 0));
  std::vector<int> expected;
  for (int i = 0; i <= 200; i += 2) expected.push_back(i);
  EXPECT_EQ(collect(g.nodes()), expected);
  EXPECT_THROW(g.remove_node(1), NodeNotFound);
  g.add_edge(1, 0);
  // 1 rejoins after 150, so it comes last among 0's neighbours.
  EXPECT_EQ(collect(g.neighbors(0)), (std::vector<int>{150, 1}));
  EXPECT_EQ(g.degree(0), 2u);
}

TEST(Graph, ManyRemovalsKeepEveryIndexConsistent) {
  // Enough removals to compact edges, neighbour lists and nodes repeatedly.
  Graph<int> g;
  for (int i = 0; i < 3000; ++i) g.add_edge(0, i + 1);
  // Drops the edges to the odd leaves 1, 3, ..., 2999, leaving 2, 4, ..., 3000.
  for (int i = 0; i < 3000; i += 2) g.remove_edge(0, i + 1);
  EXPECT_EQ(g.degree(0), 1500u);
  // Removes nodes 2, 6, 10, ..., 2998 (750 of them), leaving the leaves 4, 8, ..., 3000.
  for (int i = 1; i < 3000; i += 4) g.remove_node(i + 1);
  EXPECT_EQ(g.degree(0), 750u);
  std::vector<int> isolated;
  for (int i = 1; i <= 3000; i += 2) isolated.push_back(i);
  // The odd leaves lost their edges but are still nodes, 1500 of them. Afterwards only 0 and the
  // 750 leaves remain.
  EXPECT_EQ(g.remove_nodes_from(isolated), 1500u);
  EXPECT_EQ(g.node_count(), 751u);
  std::vector<int> nbrs = collect(g.neighbors(0));
  ASSERT_EQ(nbrs.size(), 750u);
  EXPECT_EQ(nbrs.front(), 4);
  EXPECT_EQ(nbrs[1], 8);
  for (int n : nbrs) EXPECT_TRUE(g.has_edge(n, 0));
  EXPECT_FALSE(g.has_edge(0, 2));
  EXPECT_EQ(collect(g.nodes()).front(), 0);
  EXPECT_EQ(collect(g.nodes())[1], 4);
  g.add_edge(4, 8);
  EXPECT_EQ(g.degree(8), 2u);
}

TEST(Graph, SimpleGraphsHoldOneEdgePerPair) {
  Graph<int, NoAttributes, EdgeData> g;
  g.add_edge(1, 2, {1.0, "a"});
  g.add_edge(2, 1, {2.0, "b"});
  EXPECT_EQ(g.edge_count(), 1u);
  EXPECT_EQ(g.edge_attr(1, 2).tag, "b");
  // A simple graph reports a single key for its one edge.
  EXPECT_EQ(g.edge_keys(1, 2), (std::vector<std::string>{""}));
}

TEST(Graph, DirectedGraphsKeepDirection) {
  MultiDiGraph<std::string> g;
  g.add_edge("a", "b", "k");
  g.add_edge("b", "a", "k");
  g.add_edge("c", "a", "k");
  EXPECT_EQ(g.edge_count(), 3u);
  EXPECT_EQ(g.out_degree("a"), 1u);
  // a has one edge out (to b) and two in (from b and c), and degree sums both.
  EXPECT_EQ(g.in_degree("a"), 2u);
  EXPECT_EQ(g.degree("a"), 3u);
  EXPECT_EQ(collect(g.successors("a")), (std::vector<std::string>{"b"}));
  EXPECT_EQ(collect(g.predecessors("a")), (std::vector<std::string>{"b", "c"}));
  std::vector<T> in;
  for (const auto& e : g.in_edges("a")) in.push_back(e.triple());
  EXPECT_EQ(in, (std::vector<T>{{"b", "a", "k"}, {"c", "a", "k"}}));
  EXPECT_FALSE(g.has_edge("a", "c"));
  // reverse flips each edge, so c->a becomes a->c.
  auto r = g.reverse();
  EXPECT_TRUE(r.has_edge("a", "c", "k"));
  EXPECT_FALSE(r.has_edge("c", "a", "k"));
  EXPECT_EQ(all_edges(r), (std::vector<T>{{"a", "b", "k"}, {"a", "c", "k"}, {"b", "a", "k"}}));
}

TEST(Graph, CopiesAreIndependentAndKeepTheirOrder) {
  Names g;
  g.add_edge("b", "c", "x", {1.0, "orig"});
  g.add_edge("a", "b", "x");
  g.add_edge("a", "c", "x");
  // The copy is independent: changes made to it leave g untouched.
  Names copy = g;
  copy.remove_edge("b", "c", "x");
  copy.edge_attr("a", "b", "x").tag = "changed";
  EXPECT_TRUE(g.has_edge("b", "c", "x"));
  EXPECT_EQ(g.edge_attr("a", "b", "x").tag, "");
  Names again = g;
  // Copying keeps both the per-node and the whole-graph edge order.
  EXPECT_EQ(node_edges(again, "c"), node_edges(g, "c"));
  EXPECT_EQ(all_edges(again), all_edges(g));
}

TEST(Graph, SubgraphKeepsTheInducedNodesAndEdgesInOrder) {
  Names g;
  g.add_edge("c", "a", "1", {1.0, "ca"});
  g.add_edge("a", "b", "1");
  g.add_edge("b", "c", "1");
  g.add_edge("c", "d", "1");
  // Names not in the graph are ignored. Nodes keep g's order, c before a, and only edges with both
  // ends kept survive.
  auto sub = g.subgraph(std::vector<std::string>{"a", "c", "d", "missing"});
  EXPECT_EQ(collect(sub.nodes()), (std::vector<std::string>{"c", "a", "d"}));
  EXPECT_EQ(all_edges(sub), (std::vector<T>{{"c", "a", "1"}, {"c", "d", "1"}}));
  EXPECT_EQ(sub.edge_attr("a", "c", "1").tag, "ca");
}

TEST(Graph, ComposeUnitesNodesAndEdgesWithTheSecondsAttributesWinning) {
  FillGraph fill;
  fill.add_node({0, 0}, {0, 1.0});
  fill.add_edge({0, 0}, {1, 0}, "segment", {1.0, "row"});
  fill.add_edge({0, 0}, {1, 0}, "outline", {1.0, "fill outline"});
  FillGraph travel;
  travel.add_node({0, 0}, {0, 2.0});
  travel.add_edge({0, 0}, {1, 0}, "outline", {3.0, "travel outline"});
  travel.add_edge({1, 0}, {2, 0}, "travel", {0.5, ""});
  // Nodes and edges present in both graphs take travel's attributes, edges only in fill keep
  // theirs, and fill itself is unchanged.
  FillGraph both = compose(fill, travel);
  EXPECT_EQ(both.node_count(), 3u);
  EXPECT_EQ(both.edge_count(), 3u);
  EXPECT_EQ(both.node_attr({0, 0}).projection, 2.0);
  EXPECT_EQ(both.edge_attr({1, 0}, {0, 0}, "outline").tag, "travel outline");
  EXPECT_EQ(both.edge_attr({0, 0}, {1, 0}, "segment").tag, "row");
  EXPECT_EQ(fill.edge_count(), 2u);
}

TEST(Graph, EdgeAttributesCanBeChangedThroughIteration) {
  Names g;
  g.add_edge("a", "b", "x");
  g.add_edge("b", "c", "x");
  // The edge handle is taken by value, yet writing through it changes the stored attributes.
  for (auto e : g.edges()) e.attr().weight = 3.0;
  EXPECT_EQ(g.edge_attr("c", "b", "x").weight, 3.0);
}

TEST(Graph, FirstNodeOfAnEmptyGraphIsAnError) {
  Names g;
  EXPECT_TRUE(g.empty());
  // An empty graph has no first node, and asking for one raises GraphError.
  EXPECT_THROW(g.first_node(), GraphError);
  EXPECT_EQ(collect(g.nodes()).size(), 0u);
  EXPECT_EQ(all_edges(g).size(), 0u);
}

}  // namespace
}  // namespace velunda::graph
