// Components, depth-first search, spanning trees and augmentation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/components.hpp"
#include "graph/spanning.hpp"
#include "graph/traversal.hpp"

namespace velunda::graph {
namespace {

using Names = std::vector<std::string>;
using S = std::string;

TEST(Components, ComeInNodeOrderWithTheirNodesInNodeOrder) {
  MultiGraph<S> g;
  g.add_node("lonely");
  g.add_edge("x", "y", "k");
  g.add_edge("a", "b", "k");
  g.add_edge("b", "x", "k");
  g.add_edge("p", "q", "k");
  g.add_edge("q", "q", "loop");
  // Nodes were added as lonely, x, y, a, b, p, q. Components are ordered by their first node and
  // list their members in that order. The self-loop on q adds no component.
  auto comps = connected_components(g);
  EXPECT_EQ(comps, (std::vector<Names>{{"lonely"}, {"x", "y", "a", "b"}, {"p", "q"}}));
  EXPECT_EQ(number_connected_components(g), 3u);
  EXPECT_FALSE(is_connected(g));
  // Removing lonely and linking a to q leaves a single component.
  g.remove_node("lonely");
  g.add_edge("a", "q", "k");
  EXPECT_TRUE(is_connected(g));
  // A graph with no nodes counts as not connected.
  EXPECT_FALSE(is_connected(MultiGraph<S>{}));
}

TEST(Components, DirectedGraphsHaveWeakAndStrongComponents) {
  DiGraph<int> g;
  g.add_edge(1, 2);
  g.add_edge(2, 1);
  g.add_edge(2, 3);
  g.add_edge(3, 4);
  g.add_edge(4, 3);
  g.add_node(5);
  EXPECT_EQ(connected_components(g), (std::vector<std::vector<int>>{{1, 2, 3, 4}, {5}}));
  // 1-2 and 3-4 are two-way pairs joined only by 2 -> 3, so they form one weak component but two
  // strong ones.
  EXPECT_EQ(strongly_connected_components(g), (std::vector<std::vector<int>>{{1, 2}, {3, 4}, {5}}));
  EXPECT_FALSE(is_strongly_connected(g));
  g.remove_node(5);
  // 3 -> 2 closes the cycle 2 -> 3 -> 2, so every node now reaches every other.
  g.add_edge(3, 2);
  EXPECT_TRUE(is_strongly_connected(g));
}

TEST(DepthFirst, LabelledEdgesDescendReturnAndMeetVisitedNodes) {
  Graph<S> g;
  g.add_edge("a", "b");
  g.add_edge("b", "c");
  g.add_edge("c", "a");
  g.add_edge("c", "d");
  using E = DfsEdge<S>;
  auto F = DfsLabel::forward, R = DfsLabel::reverse, N = DfsLabel::nontree;
  // a's neighbours are b, c; b's are a, c; c's are b, a, d. The root opens and closes with a
  // self-pair. An edge to an already visited node, including the parent, is nontree, and reverse
  // marks the return from a finished child.
  std::vector<E> expected{{"a", "a", F}, {"a", "b", F}, {"b", "a", N}, {"b", "c", F}, {"c", "b", N},
                          {"c", "a", N}, {"c", "d", F}, {"d", "c", N}, {"c", "d", R}, {"b", "c", R},
                          {"a", "b", R}, {"a", "c", N}, {"a", "a", R}};
  EXPECT_EQ(dfs_labeled_edges(g, std::optional<S>("a")), expected);
  EXPECT_EQ(dfs_edges(g, std::optional<S>("a")),
            (std::vector<std::pair<S, S>>{{"a", "b"}, {"b", "c"}, {"c", "d"}}));
  // From d the search reaches c, then c's first neighbour b, then b's first unvisited neighbour a.
  EXPECT_EQ(dfs_preorder_nodes(g, std::optional<S>("d")), (Names{"d", "c", "b", "a"}));
}

TEST(DepthFirst, WithoutSourceEveryComponentIsWalked) {
  DiGraph<int> g;
  g.add_edge(3, 1);
  g.add_edge(2, 1);
  g.add_edge(1, 4);
  // Without a source, each unvisited node in node order (3, 1, 2, 4) starts a search. 2 -> 1 finds
  // 1 already visited, so it adds no edge.
  EXPECT_EQ(dfs_preorder_nodes(g), (std::vector<int>{3, 1, 4, 2}));
  EXPECT_EQ(dfs_edges(g), (std::vector<std::pair<int, int>>{{3, 1}, {1, 4}}));
}

struct Length {
  double length = 1.0;
};

TEST(Spanning, MinimumSpanningEdgesAreCheapestAndDeterministic) {
  MultiGraph<S, NoAttributes, Length> g;
  g.add_edge("a", "b", "k", {4});
  g.add_edge("b", "c", "k", {1});
  g.add_edge("a", "c", "k", {2});
  g.add_edge("c", "d", "k", {2});
  g.add_edge("b", "d", "k", {5});
  g.add_edge("x", "y", "k", {7});
  // Edges are taken by increasing length, ties in insertion order: b-c 1, a-c 2, c-d 2. a-b 4 and
  // b-d 5 would close cycles. x-y 7 spans its own component, so the result is a forest.
  auto mst = minimum_spanning_edges(g, [](const Length& l) { return l.length; });
  std::vector<EdgeTriple<S>> expected{{"b", "c", "k"}, {"a", "c", "k"}, {"c", "d", "k"}, {"x", "y", "k"}};
  EXPECT_EQ(mst, expected);
}

using Cand = Candidate<S>;

struct AugmentCase {
  const char* name;
  std::vector<Cand> candidates;
  std::vector<std::pair<S, S>> expected;
};

class Augmentation : public ::testing::TestWithParam<AugmentCase> {};

// Three components: {a, b}, {c, d}, {e}.
MultiGraph<S> three_components() {
  MultiGraph<S> g;
  g.add_edge("a", "b", "k");
  g.add_edge("c", "d", "k");
  g.add_node("e");
  return g;
}

TEST_P(Augmentation, AddsTheCheapestCandidatesThatConnect) {
  const AugmentCase& c = GetParam();
  MultiGraph<S> g = three_components();
  // Tracing the first case: a-b 0 lies inside a component and is skipped. d-e 1 joins {c, d} with
  // {e}, and b-d 2 joins the rest, so a-e and a-c are not needed.
  auto added = k_edge_augmentation(g, 1, std::optional(c.candidates));
  EXPECT_EQ(added, c.expected);
  for (const auto& [u, v] : added) g.add_edge(u, v, "jump");
  EXPECT_TRUE(is_connected(g));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Augmentation,
    ::testing::Values(
        AugmentCase{"spanning_tree_of_components",
                    {{"a", "c", 5}, {"b", "d", 2}, {"a", "e", 3}, {"d", "e", 1}, {"a", "b", 0}},
                    {{"d", "e"}, {"b", "d"}}},
        AugmentCase{"cheapest_of_a_pair", {{"a", "c", 5}, {"b", "c", 4}, {"c", "e", 1}}, {{"c", "e"}, {"b", "c"}}},
        AugmentCase{"ties_keep_the_given_order",
                    {{"a", "e", 1}, {"b", "d", 1}, {"c", "e", 1}},
                    {{"a", "e"}, {"b", "d"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AugmentationErrors, InfeasibleUnsupportedAndPartial) {
  MultiGraph<S> g = three_components();
  std::vector<Cand> too_few{{"a", "c", 1}};
  // a-c alone leaves e apart, so full augmentation fails. Partial connecting still returns the
  // edge that helps.
  EXPECT_THROW(k_edge_augmentation(g, 1, std::optional(too_few)), Infeasible);
  EXPECT_EQ(connecting_edges(g, too_few, true), (std::vector<std::pair<S, S>>{{"a", "c"}}));
  // Any k other than 1 is rejected here as an invalid argument.
  EXPECT_THROW(k_edge_augmentation(g, 2, std::optional(too_few)), std::invalid_argument);
  std::vector<Cand> unknown{{"a", "zz", 1}};
  EXPECT_THROW(connecting_edges(g, unknown), NodeNotFound);
}

TEST(AugmentationErrors, ConnectedGraphsNeedNothingAndNoCandidatesChainComponents) {
  MultiGraph<S> g = three_components();
  // With no candidates, the components are chained by their first nodes in order: a to c, then c
  // to e.
  EXPECT_EQ(k_edge_augmentation(g, 1, std::nullopt),
            (std::vector<std::pair<S, S>>{{"a", "c"}, {"c", "e"}}));
  g.add_edge("b", "c", "k");
  g.add_edge("e", "d", "k");
  // The graph is already connected, so no candidate is added.
  EXPECT_TRUE(connecting_edges(g, {{"a", "e", 1}}).empty());
}

}  // namespace
}  // namespace velunda::graph
