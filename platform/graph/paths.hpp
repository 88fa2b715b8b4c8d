// Path searches: fewest-edge paths (breadth first), cheapest paths by an
// edge weight (Dijkstra), reachability and the enumeration of simple paths.
//
// Every search follows the graph's iteration order (neighbours in insertion
// order), so equal inputs give equal paths. Directed graphs are searched
// along their edges.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "graph/graph.hpp"

namespace velunda::graph {

namespace detail {

template <class G>
std::vector<typename G::node_type> unwind(const G& g, const std::vector<NodeId>& pred, NodeId s, NodeId t) {
  std::vector<typename G::node_type> path;
  for (NodeId n = t; n != s; n = pred[n]) path.push_back(g.node_at(n));
  path.push_back(g.node_at(s));
  return {path.rbegin(), path.rend()};
}

// Breadth-first parents from s; stops once t (when given) is reached.
template <class G>
std::vector<NodeId> bfs_parents(const G& g, NodeId s, NodeId t = INVALID_ID) {
  std::vector<NodeId> pred(g.id_bound(), INVALID_ID);
  pred[s] = s;
  std::vector<NodeId> frontier{s};
  for (std::size_t head = 0; head < frontier.size(); ++head) {
    NodeId u = frontier[head];
    if (u == t) break;
    g.for_each_neighbor(u, [&](NodeId v) {
      if (pred[v] != INVALID_ID) return;
      pred[v] = u;
      frontier.push_back(v);
    });
  }
  return pred;
}

struct DijkstraResult {
  std::vector<double> dist;
  std::vector<NodeId> pred;
};

// Dijkstra from s; stops once t (when given) is settled. Among equally
// cheap ways the first one found is kept.
template <class G, class Weight>
DijkstraResult dijkstra(const G& g, NodeId s, Weight& weight, NodeId t = INVALID_ID) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  DijkstraResult r{std::vector<double>(g.id_bound(), inf), std::vector<NodeId>(g.id_bound(), INVALID_ID)};
  // (distance, sequence, node): the sequence makes ties first-in first-out.
  using Item = std::tuple<double, std::uint64_t, NodeId>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  std::vector<char> done(g.id_bound(), 0);
  std::uint64_t seq = 0;
  r.dist[s] = 0.0;
  r.pred[s] = s;
  heap.emplace(0.0, seq++, s);
  while (!heap.empty()) {
    auto [d, order, u] = heap.top();
    heap.pop();
    if (done[u]) continue;
    done[u] = 1;
    if (u == t) break;
    g.for_each_out_edge(u, [&](NodeId v, EdgeId e) {
      if (done[v]) return;
      double w = weight(g.edge_attr_at(e));
      if (!(w >= 0.0)) throw std::invalid_argument("edge weights must be zero or positive numbers");
      double nd = d + w;
      if (nd < r.dist[v]) {
        r.dist[v] = nd;
        r.pred[v] = u;
        heap.emplace(nd, seq++, v);
      }
    });
  }
  return r;
}

}  // namespace detail

// A path with the fewest edges from s to t (its nodes, s and t included),
// or nothing when t cannot be reached. Unknown nodes are an error.
template <class G>
std::optional<std::vector<typename G::node_type>> find_shortest_path(const G& g,
                                                                     const typename G::node_type& s,
                                                                     const typename G::node_type& t) {
  NodeId a = g.require(s), b = g.require(t);
  std::vector<NodeId> pred = detail::bfs_parents(g, a, b);
  if (pred[b] == INVALID_ID) return std::nullopt;
  return detail::unwind(g, pred, a, b);
}

// The cheapest path from s to t, edges weighing weight(edge attributes)
// (zero or more; of parallel edges the cheapest counts), or nothing when t
// cannot be reached.
template <class G, class Weight>
std::optional<std::vector<typename G::node_type>> find_shortest_path(const G& g,
                                                                     const typename G::node_type& s,
                                                                     const typename G::node_type& t,
                                                                     Weight weight) {
  NodeId a = g.require(s), b = g.require(t);
  detail::DijkstraResult r = detail::dijkstra(g, a, weight, b);
  if (r.pred[b] == INVALID_ID) return std::nullopt;
  return detail::unwind(g, r.pred, a, b);
}

// As find_shortest_path, but a missing path is a NoPath error.
template <class G>
std::vector<typename G::node_type> shortest_path(const G& g, const typename G::node_type& s,
                                                 const typename G::node_type& t) {
  auto path = find_shortest_path(g, s, t);
  if (!path) throw NoPath("no path between the two nodes");
  return std::move(*path);
}
template <class G, class Weight>
std::vector<typename G::node_type> shortest_path(const G& g, const typename G::node_type& s,
                                                 const typename G::node_type& t, Weight weight) {
  auto path = find_shortest_path(g, s, t, std::move(weight));
  if (!path) throw NoPath("no path between the two nodes");
  return std::move(*path);
}

// The total weight of the cheapest path; NoPath when there is none.
template <class G, class Weight>
double shortest_path_length(const G& g, const typename G::node_type& s, const typename G::node_type& t,
                            Weight weight) {
  NodeId a = g.require(s), b = g.require(t);
  detail::DijkstraResult r = detail::dijkstra(g, a, weight, b);
  if (r.pred[b] == INVALID_ID) throw NoPath("no path between the two nodes");
  return r.dist[b];
}

// Whether t can be reached from s.
template <class G>
bool has_path(const G& g, const typename G::node_type& s, const typename G::node_type& t) {
  NodeId a = g.require(s), b = g.require(t);
  return detail::bfs_parents(g, a, b)[b] != INVALID_ID;
}

// Calls visit(path) for each simple path (no node twice) from s to t with at
// most max_edges edges, depth first with neighbours in insertion order,
// entering only nodes for which allowed(node) holds (s itself is always the
// start). A path ends when it reaches t. visit returns false to stop the
// enumeration. s == t gives no paths.
template <class G, class Visit, class Allowed>
void for_each_simple_path(const G& g, const typename G::node_type& s, const typename G::node_type& t,
                          std::size_t max_edges, Visit&& visit, Allowed&& allowed) {
  using Node = typename G::node_type;
  NodeId a = g.require(s), b = g.require(t);
  if (a == b || max_edges == 0) return;
  // Short searches (the usual case) check the path itself, so that a call
  // costs what it explores rather than the size of the graph.
  const bool short_search = max_edges <= 64;
  std::vector<char> on_path_flags(short_search ? 0 : g.id_bound(), 0);
  // Each frame holds a node and the neighbours still to try.
  struct Frame {
    NodeId node;
    std::vector<NodeId> children;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  auto on_path = [&](NodeId n) {
    if (!short_search) return on_path_flags[n] != 0;
    for (const Frame& f : stack)
      if (f.node == n) return true;
    return false;
  };
  auto enter = [&](NodeId n) {
    std::vector<NodeId> c;
    g.for_each_neighbor(n, [&](NodeId v) { c.push_back(v); });
    if (!short_search) on_path_flags[n] = 1;
    stack.push_back({n, std::move(c)});
  };
  enter(a);
  std::vector<Node> path{s};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.children.size()) {
      if (!short_search) on_path_flags[top.node] = 0;
      stack.pop_back();
      path.pop_back();
      continue;
    }
    NodeId child = top.children[top.next++];
    if (on_path(child) || !allowed(g.node_at(child))) continue;
    if (child == b) {
      path.push_back(g.node_at(b));
      bool go_on = visit(static_cast<const std::vector<Node>&>(path));
      path.pop_back();
      if (!go_on) return;
      continue;
    }
    if (stack.size() >= max_edges) continue;  // one more edge could only reach t
    path.push_back(g.node_at(child));
    enter(child);
  }
}

template <class G, class Visit>
void for_each_simple_path(const G& g, const typename G::node_type& s, const typename G::node_type& t,
                          std::size_t max_edges, Visit&& visit) {
  for_each_simple_path(g, s, t, max_edges, std::forward<Visit>(visit),
                       [](const typename G::node_type&) { return true; });
}

// The first simple path (in the order above) with at least min_edges edges.
template <class G, class Allowed>
std::optional<std::vector<typename G::node_type>> first_simple_path(const G& g,
                                                                    const typename G::node_type& s,
                                                                    const typename G::node_type& t,
                                                                    std::size_t min_edges,
                                                                    std::size_t max_edges,
                                                                    Allowed&& allowed) {
  std::optional<std::vector<typename G::node_type>> found;
  for_each_simple_path(
      g, s, t, max_edges,
      [&](const std::vector<typename G::node_type>& path) {
        if (path.size() - 1 < min_edges) return true;
        found = path;
        return false;
      },
      std::forward<Allowed>(allowed));
  return found;
}

}  // namespace velunda::graph
