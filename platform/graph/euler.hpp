// Eulerian circuits and paths (Hierholzer's algorithm, deterministic), the
// tests for them, and eulerisation: duplicating edges of an undirected
// multigraph until every node has even degree.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "graph/components.hpp"
#include "graph/graph.hpp"
#include "graph/paths.hpp"

namespace velunda::graph {

// Up to this many odd nodes eulerize pairs them optimally; beyond it each
// odd node in turn is paired with the nearest unpaired one.
inline constexpr std::size_t EXACT_EULERIZE_LIMIT = 20;

namespace detail {

struct EulerStep {
  NodeId from;
  NodeId to;
  EdgeId edge;
};

// The stack form of Hierholzer's algorithm from start over all edges of the
// graph, each edge leaving a node taken in iteration order. Steps are
// reported as the stack unwinds: each runs from the node popped before to
// the node popped now, along the edge by which the former was reached.
// Walking the incoming edges of a directed graph makes the steps follow the
// edges' direction, starting at start.
template <class G>
std::vector<EulerStep> hierholzer(const G& g, NodeId start, bool walk_in_edges) {
  std::vector<std::vector<std::pair<NodeId, EdgeId>>> lists(g.id_bound());
  for (NodeId id = 0; id < g.id_bound(); ++id) {
    if (!g.is_live(id)) continue;
    auto add = [&](NodeId nbr, EdgeId e) { lists[id].emplace_back(nbr, e); };
    if constexpr (G::directed) {
      if (walk_in_edges)
        g.for_each_in_edge(id, add);
      else
        g.for_each_out_edge(id, add);
    } else {
      g.for_each_out_edge(id, add);
    }
  }
  std::vector<char> used(g.edge_id_bound(), 0);
  std::vector<std::size_t> cursor(g.id_bound(), 0);
  std::vector<std::pair<NodeId, EdgeId>> stack{{start, INVALID_ID}};
  std::vector<EulerStep> steps;
  steps.reserve(g.edge_count());
  NodeId last = INVALID_ID;
  EdgeId last_edge = INVALID_ID;
  while (!stack.empty()) {
    auto [node, via] = stack.back();
    auto& list = lists[node];
    std::size_t& c = cursor[node];
    while (c < list.size() && used[list[c].second]) ++c;
    if (c == list.size()) {
      if (last != INVALID_ID) steps.push_back({last, node, last_edge});
      last = node;
      last_edge = via;
      stack.pop_back();
    } else {
      auto [next, e] = list[c];
      used[e] = 1;
      stack.emplace_back(next, e);
    }
  }
  return steps;
}

template <class G>
std::vector<EdgeTriple<typename G::node_type>> to_triples(const G& g, const std::vector<EulerStep>& steps,
                                                          bool backwards) {
  std::vector<EdgeTriple<typename G::node_type>> out;
  out.reserve(steps.size());
  if (backwards) {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
      out.push_back({g.node_at(it->to), g.node_at(it->from), g.edge_key_at(it->edge)});
  } else {
    for (const EulerStep& s : steps) out.push_back({g.node_at(s.from), g.node_at(s.to), g.edge_key_at(s.edge)});
  }
  return out;
}

// Whether the nodes that have edges form one (weakly) connected piece.
template <class G>
bool edges_connected(const G& g) {
  std::size_t with_edges = 0;
  for (const auto& comp : detail::component_ids(g)) {
    if (comp.size() > 1 || g.degree_id(comp.front()) > 0) ++with_edges;
  }
  return with_edges <= 1;
}

// Signed balance per node: out − in for directed graphs, degree parity (0
// or 1) for undirected ones.
template <class G>
std::vector<long> node_balance(const G& g) {
  std::vector<long> b(g.id_bound(), 0);
  for (NodeId id = 0; id < g.id_bound(); ++id) {
    if (!g.is_live(id)) continue;
    if constexpr (G::directed) {
      long out = 0, in = 0;
      g.for_each_out_edge(id, [&](NodeId, EdgeId) { ++out; });
      g.for_each_in_edge(id, [&](NodeId, EdgeId) { ++in; });
      b[id] = out - in;
    } else {
      b[id] = static_cast<long>(g.degree_id(id) % 2);
    }
  }
  return b;
}

// The node an Eulerian path must start from, or INVALID_ID when the graph
// has no Eulerian path. With a circuit available any node with edges serves;
// the preferred one (when given and suitable) is used.
template <class G>
NodeId euler_path_start(const G& g, NodeId preferred) {
  if (!edges_connected(g)) return INVALID_ID;
  std::vector<long> b = node_balance(g);
  NodeId start = INVALID_ID;
  std::size_t odd = 0;
  for (NodeId id = 0; id < g.id_bound(); ++id) {
    if (!g.is_live(id) || b[id] == 0) continue;
    if constexpr (G::directed) {
      if (b[id] == 1) {
        if (start != INVALID_ID) return INVALID_ID;
        start = id;
      } else if (b[id] != -1) {
        return INVALID_ID;
      }
    } else {
      if (start == INVALID_ID) start = id;
    }
    ++odd;
  }
  if (odd == 0) {
    if (preferred != INVALID_ID) return g.degree_id(preferred) > 0 || g.edge_count() == 0 ? preferred : INVALID_ID;
    for (NodeId id = 0; id < g.id_bound(); ++id)
      if (g.is_live(id) && g.degree_id(id) > 0) return id;
    return g.empty() ? INVALID_ID : g.require(g.first_node());
  }
  if (odd != 2) return INVALID_ID;
  if (preferred != INVALID_ID) {
    if constexpr (G::directed) {
      return preferred == start ? preferred : INVALID_ID;
    } else {
      return b[preferred] != 0 ? preferred : INVALID_ID;
    }
  }
  return start;
}

}  // namespace detail

// Connected (all nodes, strongly for a directed graph) with every degree
// even (in-degree equal to out-degree). A graph without nodes is not.
template <class G>
bool is_eulerian(const G& g) {
  if (g.empty()) return false;
  for (long b : detail::node_balance(g))
    if (b != 0) return false;
  if constexpr (G::directed) {
    return is_strongly_connected(g);
  } else {
    return is_connected(g);
  }
}

// Whether a walk using every edge once exists (from source, when given).
// Nodes without edges are ignored.
template <class G>
bool has_eulerian_path(const G& g, const std::optional<typename G::node_type>& source = std::nullopt) {
  NodeId preferred = source ? g.require(*source) : INVALID_ID;
  return detail::euler_path_start(g, preferred) != INVALID_ID;
}

// A closed walk that uses every edge exactly once, as (u, v, key) steps
// starting and ending at source (default: the first node). Of the edges
// still unused at a node the first in iteration order is taken. NotEulerian
// when the graph is not Eulerian.
template <class G>
std::vector<EdgeTriple<typename G::node_type>> eulerian_circuit(
    const G& g, const std::optional<typename G::node_type>& source = std::nullopt) {
  NodeId start = source ? g.require(*source) : INVALID_ID;
  if (!is_eulerian(g)) {
    throw NotEulerian(G::directed ? "no Eulerian circuit: the graph is not strongly connected or a node has "
                                    "unequal in- and out-degree"
                                  : "no Eulerian circuit: the graph is not connected or a node has odd degree");
  }
  if (start == INVALID_ID) start = g.require(g.first_node());
  return detail::to_triples(g, detail::hierholzer(g, start, G::directed), false);
}

// A walk that uses every edge exactly once, as (u, v, key) steps. It starts
// at source when given (which must be a possible start), else at the first
// odd node (directed: the node with one more outgoing than incoming edge),
// else as eulerian_circuit. NotEulerian when there is no such walk.
template <class G>
std::vector<EdgeTriple<typename G::node_type>> eulerian_path(
    const G& g, const std::optional<typename G::node_type>& source = std::nullopt) {
  NodeId preferred = source ? g.require(*source) : INVALID_ID;
  NodeId start = detail::euler_path_start(g, preferred);
  if (start == INVALID_ID) throw NotEulerian("no Eulerian path from the given start in this graph");
  return detail::to_triples(g, detail::hierholzer(g, start, false), true);
}

// Makes every degree of a connected undirected multigraph even by adding
// copies of existing edges along shortest paths (fewest edges) between
// pairs of odd nodes. Each copy gets the lowest free whole-number key
// counted from the number of edges already joining its nodes ("0", "1", …)
// and default attributes. Returns the added edges in the order added.
//
// The pairing minimises the number of added edges exactly for up to
// EXACT_EULERIZE_LIMIT odd nodes; beyond it, each odd node in node order is
// paired with the nearest (breadth first) odd node not yet paired.
//
// GraphError for a graph without nodes, NotConnected for one that is not
// connected.
template <class G>
  requires(!G::directed && G::multigraph)
std::vector<EdgeTriple<typename G::node_type>> eulerize_in_place(G& g) {
  if (g.empty()) throw GraphError("cannot eulerize a graph without nodes");
  if (!is_connected(g)) throw NotConnected("cannot eulerize a graph that is not connected");
  std::vector<NodeId> odd;
  for (NodeId id = 0; id < g.id_bound(); ++id)
    if (g.is_live(id) && g.degree_id(id) % 2 == 1) odd.push_back(id);
  std::vector<EdgeTriple<typename G::node_type>> added;
  if (odd.empty()) return added;

  auto duplicate_path = [&](const std::vector<NodeId>& pred, NodeId from, NodeId to) {
    for (NodeId n = to; n != from; n = pred[n]) {
      NodeId p = pred[n];
      std::string key = g.new_key(p, n);
      g.add_edge_id(p, n, key);
      added.push_back({g.node_at(p), g.node_at(n), key});
    }
  };

  if (odd.size() <= EXACT_EULERIZE_LIMIT) {
    std::size_t k = odd.size();
    std::vector<std::vector<NodeId>> preds;
    std::vector<std::vector<std::uint32_t>> hops(k, std::vector<std::uint32_t>(k, 0));
    for (std::size_t i = 0; i < k; ++i) {
      preds.push_back(detail::bfs_parents(g, odd[i]));
      for (std::size_t j = 0; j < k; ++j) {
        std::uint32_t h = 0;
        for (NodeId n = odd[j]; n != odd[i]; n = preds[i][n]) ++h;
        hops[i][j] = h;
      }
    }
    // best[mask]: cheapest pairing of the odd nodes in mask; the lowest node
    // of a mask is always paired first, so each pairing is met once.
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::size_t full = (std::size_t{1} << k) - 1;
    std::vector<std::uint32_t> best(full + 1, none);
    std::vector<std::uint8_t> partner(full + 1, 0);
    best[0] = 0;
    for (std::size_t mask = 1; mask <= full; ++mask) {
      if (std::popcount(mask) % 2 != 0) continue;
      std::size_t i = static_cast<std::size_t>(std::countr_zero(mask));
      for (std::size_t j = i + 1; j < k; ++j) {
        if (!(mask >> j & 1)) continue;
        std::uint32_t rest = best[mask & ~(std::size_t{1} << i) & ~(std::size_t{1} << j)];
        if (rest == none) continue;
        std::uint32_t cost = rest + hops[i][j];
        if (cost < best[mask]) {
          best[mask] = cost;
          partner[mask] = static_cast<std::uint8_t>(j);
        }
      }
    }
    for (std::size_t mask = full; mask != 0;) {
      std::size_t i = static_cast<std::size_t>(std::countr_zero(mask));
      std::size_t j = partner[mask];
      duplicate_path(preds[i], odd[i], odd[j]);
      mask &= ~(std::size_t{1} << i) & ~(std::size_t{1} << j);
    }
    return added;
  }

  std::vector<char> waiting(g.id_bound(), 0);
  for (NodeId id : odd) waiting[id] = 1;
  std::vector<NodeId> pred(g.id_bound(), INVALID_ID);
  std::vector<NodeId> frontier;
  for (NodeId a : odd) {
    if (!waiting[a]) continue;
    waiting[a] = 0;
    pred[a] = a;
    frontier.assign(1, a);
    NodeId found = INVALID_ID;
    for (std::size_t head = 0; head < frontier.size() && found == INVALID_ID; ++head) {
      NodeId u = frontier[head];
      g.for_each_neighbor(u, [&](NodeId v) {
        if (found != INVALID_ID || pred[v] != INVALID_ID) return;
        pred[v] = u;
        if (waiting[v]) found = v;
        frontier.push_back(v);
      });
    }
    // A connected graph has an even number of odd nodes, so one is found.
    waiting[found] = 0;
    duplicate_path(pred, a, found);
    for (NodeId n : frontier) pred[n] = INVALID_ID;
  }
  return added;
}

// A copy of the graph made Eulerian as eulerize_in_place does.
template <class G>
  requires(!G::directed && G::multigraph)
G eulerize(const G& g) {
  G copy = g;
  eulerize_in_place(copy);
  return copy;
}

}  // namespace velunda::graph
