// Connectivity: connected components (weak ones for directed graphs),
// strongly connected components and the tests built on them, computed by
// Boost.Graph on a compact copy of the adjacency.
//
// Components come in the order of their first node in the graph's node
// order, and list their nodes in that order, so results are deterministic.
#pragma once

#include <algorithm>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>
#include <boost/graph/strong_components.hpp>

#include "graph/graph.hpp"

namespace velunda::graph {

namespace detail {

// Dense indices 0..n-1 for the live nodes, in node order.
template <class G>
struct DenseIndex {
  std::vector<NodeId> to_id;
  std::vector<std::size_t> to_dense;
  explicit DenseIndex(const G& g) : to_dense(g.id_bound(), 0) {
    for (NodeId id = 0; id < g.id_bound(); ++id) {
      if (!g.is_live(id)) continue;
      to_dense[id] = to_id.size();
      to_id.push_back(id);
    }
  }
};

// Groups dense indices by component number; the first node of each group
// is its smallest index, and groups are ordered by it.
template <class G>
std::vector<std::vector<NodeId>> group_components(const DenseIndex<G>& idx, const std::vector<int>& comp,
                                                  int count) {
  std::vector<int> order(count, -1);
  std::vector<std::vector<NodeId>> groups;
  for (std::size_t i = 0; i < comp.size(); ++i) {
    int c = comp[i];
    if (order[c] < 0) {
      order[c] = static_cast<int>(groups.size());
      groups.emplace_back();
    }
    groups[order[c]].push_back(idx.to_id[i]);
  }
  return groups;
}

// Component ids per NodeId (weak components for directed graphs).
template <class G>
std::vector<std::vector<NodeId>> component_ids(const G& g) {
  DenseIndex<G> idx(g);
  boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> bg(idx.to_id.size());
  for (std::size_t i = 0; i < idx.to_id.size(); ++i) {
    g.for_each_out_edge(idx.to_id[i], [&](NodeId v, EdgeId) {
      std::size_t j = idx.to_dense[v];
      if (G::directed || i <= j) boost::add_edge(i, j, bg);
    });
  }
  std::vector<int> comp(idx.to_id.size());
  int count = idx.to_id.empty() ? 0 : boost::connected_components(bg, comp.data());
  return group_components(idx, comp, count);
}

template <class G>
std::vector<std::vector<typename G::node_type>> to_nodes(const G& g,
                                                         const std::vector<std::vector<NodeId>>& groups) {
  std::vector<std::vector<typename G::node_type>> out;
  out.reserve(groups.size());
  for (const auto& grp : groups) {
    auto& nodes = out.emplace_back();
    nodes.reserve(grp.size());
    for (NodeId id : grp) nodes.push_back(g.node_at(id));
  }
  return out;
}

}  // namespace detail

// The connected components (weakly connected ones for a directed graph).
template <class G>
std::vector<std::vector<typename G::node_type>> connected_components(const G& g) {
  return detail::to_nodes(g, detail::component_ids(g));
}

template <class G>
std::size_t number_connected_components(const G& g) {
  return detail::component_ids(g).size();
}

// Whether every node can reach every other along the edges, ignoring their
// direction. A graph without nodes is not connected.
template <class G>
bool is_connected(const G& g) {
  return !g.empty() && detail::component_ids(g).size() == 1;
}

// The strongly connected components of a directed graph.
template <class G>
  requires G::directed
std::vector<std::vector<typename G::node_type>> strongly_connected_components(const G& g) {
  detail::DenseIndex<G> idx(g);
  boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS> bg(idx.to_id.size());
  for (std::size_t i = 0; i < idx.to_id.size(); ++i)
    g.for_each_out_edge(idx.to_id[i], [&](NodeId v, EdgeId) { boost::add_edge(i, idx.to_dense[v], bg); });
  std::vector<int> comp(idx.to_id.size());
  int count = idx.to_id.empty() ? 0 : boost::strong_components(bg, comp.data());
  return detail::to_nodes(g, detail::group_components(idx, comp, count));
}

template <class G>
  requires G::directed
bool is_strongly_connected(const G& g) {
  return !g.empty() && strongly_connected_components(g).size() == 1;
}

}  // namespace velunda::graph
