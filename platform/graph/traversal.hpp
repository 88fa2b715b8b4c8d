// Depth-first traversal with neighbours in insertion order: labelled edges
// (descending, returning and non-tree meetings), tree edges and the preorder
// of nodes. Directed graphs are walked along their edges.
#pragma once

#include <optional>
#include <vector>

#include "graph/graph.hpp"

namespace velunda::graph {

enum class DfsLabel {
  forward,  // a tree edge, met when descending (and (s, s) at each root)
  reverse,  // a tree edge again, when returning (and (s, s) at each root)
  nontree,  // an edge to a node already visited (in an undirected graph
            // this includes the tree edge back to the parent)
};

template <class Node>
struct DfsEdge {
  Node u;
  Node v;
  DfsLabel label;
  friend bool operator==(const DfsEdge&, const DfsEdge&) = default;
};

namespace detail {

// Walks from each root in turn (skipping visited ones) and reports every
// step as (u id, v id, label).
template <class G, class Report>
void dfs_walk(const G& g, const std::vector<NodeId>& roots, Report&& report) {
  std::vector<char> visited(g.id_bound(), 0);
  struct Frame {
    NodeId node;
    std::vector<NodeId> children;
    std::size_t next = 0;
  };
  auto children_of = [&](NodeId u) {
    std::vector<NodeId> c;
    g.for_each_neighbor(u, [&](NodeId v) { c.push_back(v); });
    return c;
  };
  for (NodeId root : roots) {
    if (visited[root]) continue;
    visited[root] = 1;
    report(root, root, DfsLabel::forward);
    std::vector<Frame> stack;
    stack.push_back({root, children_of(root)});
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next == top.children.size()) {
        NodeId done = top.node;
        stack.pop_back();
        if (!stack.empty()) report(stack.back().node, done, DfsLabel::reverse);
        continue;
      }
      NodeId parent = top.node;
      NodeId child = top.children[top.next++];
      if (visited[child]) {
        report(parent, child, DfsLabel::nontree);
        continue;
      }
      visited[child] = 1;
      report(parent, child, DfsLabel::forward);
      stack.push_back({child, children_of(child)});
    }
    report(root, root, DfsLabel::reverse);
  }
}

template <class G>
std::vector<NodeId> dfs_roots(const G& g, const std::optional<typename G::node_type>& source) {
  std::vector<NodeId> roots;
  if (source) {
    roots.push_back(g.require(*source));
  } else {
    for (NodeId id = 0; id < g.id_bound(); ++id)
      if (g.is_live(id)) roots.push_back(id);
  }
  return roots;
}

}  // namespace detail

// Every step of a depth-first search from source (or from every node in
// turn when absent): (s, s, forward) at a root, (u, v, forward) when
// descending to v, (u, v, nontree) for a neighbour already visited,
// (u, v, reverse) when returning from v to u, and (s, s, reverse) when a
// root is done.
template <class G>
std::vector<DfsEdge<typename G::node_type>> dfs_labeled_edges(
    const G& g, const std::optional<typename G::node_type>& source = std::nullopt) {
  std::vector<DfsEdge<typename G::node_type>> out;
  detail::dfs_walk(g, detail::dfs_roots(g, source), [&](NodeId u, NodeId v, DfsLabel label) {
    out.push_back({g.node_at(u), g.node_at(v), label});
  });
  return out;
}

// The tree edges of the depth-first search, in the order they are taken.
template <class G>
std::vector<std::pair<typename G::node_type, typename G::node_type>> dfs_edges(
    const G& g, const std::optional<typename G::node_type>& source = std::nullopt) {
  std::vector<std::pair<typename G::node_type, typename G::node_type>> out;
  detail::dfs_walk(g, detail::dfs_roots(g, source), [&](NodeId u, NodeId v, DfsLabel label) {
    if (label == DfsLabel::forward && u != v) out.emplace_back(g.node_at(u), g.node_at(v));
  });
  return out;
}

// The nodes in the order the depth-first search first reaches them.
template <class G>
std::vector<typename G::node_type> dfs_preorder_nodes(
    const G& g, const std::optional<typename G::node_type>& source = std::nullopt) {
  std::vector<typename G::node_type> out;
  detail::dfs_walk(g, detail::dfs_roots(g, source), [&](NodeId, NodeId v, DfsLabel label) {
    if (label == DfsLabel::forward) out.push_back(g.node_at(v));
  });
  return out;
}

}  // namespace velunda::graph
