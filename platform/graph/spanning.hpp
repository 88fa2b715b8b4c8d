// Minimum spanning forests and connectivity augmentation: the cheapest set
// of candidate edges that joins a graph's components.
//
// Kruskal's algorithm over a stable sort (ties keep the order in which the
// edges or candidates are given) with Boost's disjoint sets, so the choice
// among equally cheap sets is deterministic.
#pragma once

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/pending/disjoint_sets.hpp>
#include <boost/property_map/property_map.hpp>

#include "graph/components.hpp"
#include "graph/graph.hpp"

namespace velunda::graph {

namespace detail {

// Union-find over 0..n-1.
class UnionFind {
  using Map = boost::iterator_property_map<std::vector<std::size_t>::iterator, boost::identity_property_map>;

 public:
  explicit UnionFind(std::size_t n)
      : rank_(n, 0),
        parent_(n),
        sets_(Map(rank_.begin(), boost::identity_property_map()),
              Map(parent_.begin(), boost::identity_property_map())) {
    for (std::size_t i = 0; i < n; ++i) sets_.make_set(i);
  }
  std::size_t find(std::size_t i) { return sets_.find_set(i); }
  // Joins the sets of a and b; false when they were one set already.
  bool join(std::size_t a, std::size_t b) {
    std::size_t ra = find(a), rb = find(b);
    if (ra == rb) return false;
    sets_.link(ra, rb);
    return true;
  }

 private:
  std::vector<std::size_t> rank_;
  std::vector<std::size_t> parent_;
  boost::disjoint_sets<Map, Map> sets_;
};

}  // namespace detail

// The edges of a minimum spanning forest of an undirected graph, weighing
// weight(edge attributes), in the order Kruskal's algorithm takes them.
template <class G, class Weight>
  requires(!G::directed)
std::vector<EdgeTriple<typename G::node_type>> minimum_spanning_edges(const G& g, Weight weight) {
  struct Item {
    double w;
    NodeId u;
    NodeId v;
    EdgeId e;
  };
  std::vector<Item> items;
  for (NodeId u = 0; u < g.id_bound(); ++u) {
    if (!g.is_live(u)) continue;
    g.for_each_out_edge(u, [&](NodeId v, EdgeId e) {
      if (u < v) items.push_back({static_cast<double>(weight(g.edge_attr_at(e))), u, v, e});
    });
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.w < b.w; });
  detail::UnionFind sets(g.id_bound());
  std::vector<EdgeTriple<typename G::node_type>> out;
  for (const Item& it : items)
    if (sets.join(it.u, it.v)) out.push_back({g.node_at(it.u), g.node_at(it.v), g.edge_key_at(it.e)});
  return out;
}

// A possible new edge and what adding it costs.
template <class Node>
struct Candidate {
  Node u;
  Node v;
  double weight = 1.0;
};

// The edges to add so that the graph becomes k-edge-connected (ignoring
// edge direction). Only k = 1 (connectivity) is supported.
//
// With candidates: the cheapest set of candidates that connects the graph,
// that is a minimum spanning tree over the components in which each pair of
// components is joined by its cheapest candidate (the first one on a tie).
// Candidates inside one component are ignored. Infeasible when the
// candidates cannot connect the graph, unless partial is set: then the
// cheapest set that joins as much as possible is returned.
//
// Without candidates: the first node of each component is joined to the
// first node of the next one.
template <class G>
std::vector<std::pair<typename G::node_type, typename G::node_type>> k_edge_augmentation(
    const G& g, int k, const std::optional<std::vector<Candidate<typename G::node_type>>>& candidates,
    bool partial = false) {
  using Node = typename G::node_type;
  if (k != 1) throw std::invalid_argument("only connectivity augmentation (k = 1) is supported");
  std::vector<std::vector<NodeId>> comps = detail::component_ids(g);
  std::vector<std::pair<Node, Node>> out;
  if (comps.size() <= 1) return out;
  if (!candidates) {
    for (std::size_t i = 0; i + 1 < comps.size(); ++i)
      out.emplace_back(g.node_at(comps[i].front()), g.node_at(comps[i + 1].front()));
    return out;
  }
  std::vector<std::size_t> comp_of(g.id_bound(), 0);
  for (std::size_t c = 0; c < comps.size(); ++c)
    for (NodeId id : comps[c]) comp_of[id] = c;

  // The cheapest candidate per pair of components, in order of first mention.
  struct Best {
    std::size_t a;
    std::size_t b;
    std::size_t candidate;
  };
  std::vector<Best> best;
  std::unordered_map<std::uint64_t, std::size_t> best_of_pair;
  const auto& list = *candidates;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Candidate<Node>& cand = list[i];
    if (!(cand.weight == cand.weight)) throw std::invalid_argument("candidate weight is not a number");
    std::size_t a = comp_of[g.require(cand.u)], b = comp_of[g.require(cand.v)];
    if (a == b) continue;
    if (a > b) std::swap(a, b);
    std::uint64_t code = (std::uint64_t(a) << 32) | b;
    auto [it, inserted] = best_of_pair.try_emplace(code, best.size());
    if (inserted) {
      best.push_back({a, b, i});
    } else if (cand.weight < list[best[it->second].candidate].weight) {
      best[it->second].candidate = i;
    }
  }
  std::stable_sort(best.begin(), best.end(), [&](const Best& x, const Best& y) {
    return list[x.candidate].weight < list[y.candidate].weight;
  });
  detail::UnionFind sets(comps.size());
  std::size_t joined = 0;
  for (const Best& b : best) {
    if (!sets.join(b.a, b.b)) continue;
    out.emplace_back(list[b.candidate].u, list[b.candidate].v);
    ++joined;
  }
  if (joined + 1 < comps.size() && !partial)
    throw Infeasible("the candidate edges cannot connect the graph");
  return out;
}

// Connectivity augmentation with candidates (see k_edge_augmentation).
template <class G>
std::vector<std::pair<typename G::node_type, typename G::node_type>> connecting_edges(
    const G& g, const std::vector<Candidate<typename G::node_type>>& candidates, bool partial = false) {
  return k_edge_augmentation(g, 1, std::optional(candidates), partial);
}

}  // namespace velunda::graph
