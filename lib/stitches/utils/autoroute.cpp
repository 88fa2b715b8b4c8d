/*
 * Builds and walks a routing graph whose nodes are points and whose edges are either geometry of
 * numbered elements or jump edges tagged with element -1. Geometry edges are added in both
 * directions. add_jumps then links the elements: one way from each element to the next when order
 * must be kept, or between the closest nodes of separate connected components otherwise.
 * get_starting_and_ending_nodes picks the endpoints, find_path turns the graph into an ordered
 * list of steps from start to end, and step_edge maps each step back to an edge's attributes,
 * preferring geometry over jumps.
 */
#include "stitches/utils/autoroute.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "exceptions.hpp"
#include "graph/components.hpp"
#include "graph/paths.hpp"
#include "graph/spanning.hpp"

namespace velunda {

namespace {

using graph::NodeId;

struct ClosestPair {
  Point a;
  Point b;
  double distance = std::numeric_limits<double>::infinity();
};

// The closest pair of points of two lists (the first minimum found).
ClosestPair closest_pair(const std::vector<Point>& first, const std::vector<Point>& second) {
  ClosestPair best;
  double best_squared = std::numeric_limits<double>::infinity();
  for (const Point& a : first) {
    for (const Point& b : second) {
      const double dx = a.x - b.x, dy = a.y - b.y;
      const double squared = dx * dx + dy * dy;
      // Comparing squared distances avoids a square root per pair, and the strict comparison keeps
      // the first of several equal minima.
      if (squared < best_squared) {
        best_squared = squared;
        best.a = a;
        best.b = b;
      }
    }
  }
  // When either list is empty, a and b stay default points and the distance stays infinite, since
  // the square root of infinity is infinity.
  best.distance = std::sqrt(best_squared);
  return best;
}

// Adds one one-way jump from the closest node of `from` to the closest node of `to`; returns
// false, leaving the graph untouched, when either element has no edge in the graph.
bool jump_between(RoutingGraph& graph, int from, int to) {
  std::vector<Point> a = get_nodes_on_element(graph, from);
  std::vector<Point> b = get_nodes_on_element(graph, to);
  if (a.empty() || b.empty()) return false;
  ClosestPair pair = closest_pair(a, b);
  add_jump_edge(graph, pair.a, pair.b, true);
  return true;
}

// Gives one key per unordered node pair by putting the smaller id in the high 32 bits, so (5,3)
// and (3,5) both give (3 << 32) | 5.
std::uint64_t pair_code(NodeId a, NodeId b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(a) << 32) | b;
}

// Compares every point of a with every point of b and stops at the first pair closer than 1e-9.
bool lines_touch(const std::vector<Point>& a, const std::vector<Point>& b) {
  for (const Point& p : a) {
    for (const Point& q : b) {
      if (p.distance(q) < 1e-9) return true;
    }
  }
  return false;
}

}  // namespace

// Zero-length edges are dropped. A node keeps the element of the first edge that created it. Each
// call adds a new keyed edge both ways, so repeating a segment gives parallel edges rather than
// replacing one.
void add_geometry_edge(RoutingGraph& graph, const Point& a, const Point& b, const RouteEdge& edge) {
  if (a == b) return;
  if (!graph.has_node(a)) graph.add_node(a, RouteNode{a, edge.element});
  if (!graph.has_node(b)) graph.add_node(b, RouteNode{b, edge.element});
  graph.add_edge_with_new_key(a, b, edge);
  graph.add_edge_with_new_key(b, a, edge);
}

void add_jump_edge(RoutingGraph& graph, const Point& a, const Point& b, bool one_way) {
  if (!graph.has_node(a)) graph.add_node(a, RouteNode{a, -1});
  if (!graph.has_node(b)) graph.add_node(b, RouteNode{b, -1});
  // Jump edges carry element -1 and payload -1; step_edge tells them apart from geometry by the
  // jump flag.
  RouteEdge jump{.element = -1, .jump = true, .payload = -1};
  graph.add_edge_with_new_key(a, b, jump);
  if (!one_way) graph.add_edge_with_new_key(b, a, jump);
}

// Collects the endpoints of every edge with this element, each once, in the order they are first
// met; a node tagged with the element but with no such edge is not included.
std::vector<Point> get_nodes_on_element(const RoutingGraph& graph, int element) {
  std::vector<Point> nodes;
  std::unordered_set<Point, graph::XYHash> seen;
  for (const auto& edge : graph.edges()) {
    if (edge.attr().element != element) continue;
    for (const Point& p : {edge.u(), edge.v()}) {
      if (seen.insert(p).second) nodes.push_back(p);
    }
  }
  return nodes;
}

void add_jumps(RoutingGraph& graph, std::size_t element_count, bool preserve_order,
               const std::vector<std::optional<std::vector<std::vector<Point>>>>& free_lines) {
  if (preserve_order) {
    std::optional<int> unconnected;
    for (std::size_t i = 0; i + 1 < element_count; ++i) {
      check_stop_flag();
      const int first = static_cast<int>(i), second = static_cast<int>(i + 1);
      // When element i cannot be linked, unconnected remembers it and the next round jumps from it
      // to the following element instead. For example, with elements 0, 1 and 2 where 1 has no
      // edges, 0→1 fails, and then 0→2 is added.
      if (unconnected && jump_between(graph, *unconnected, second)) unconnected.reset();
      if (!jump_between(graph, first, second)) unconnected = first;
    }
    // The lines of one element may be sewn in any order: join those that
    // do not touch both ways, between their closest nodes.
    for (const auto& lines : free_lines) {
      check_stop_flag();
      if (!lines) continue;
      for (std::size_t a = 0; a < lines->size(); ++a) {
        for (std::size_t b = a + 1; b < lines->size(); ++b) {
          const auto& first = (*lines)[a];
          const auto& second = (*lines)[b];
          // Lines sharing a point already meet in the graph, and an empty line has no nodes to
          // join.
          if (first.empty() || second.empty() || lines_touch(first, second)) continue;
          ClosestPair pair = closest_pair(first, second);
          add_jump_edge(graph, pair.a, pair.b, false);
        }
      }
    }
    return;
  }

  // Without order, every pair of components gets a candidate jump between its closest nodes;
  // graph::connecting_edges chooses which candidates are added, each as a two-way jump.
  std::vector<std::vector<Point>> components = graph::connected_components(graph);
  if (components.size() <= 1) return;
  std::vector<graph::Candidate<Point>> candidates;
  for (std::size_t a = 0; a < components.size(); ++a) {
    check_stop_flag();
    for (std::size_t b = a + 1; b < components.size(); ++b) {
      ClosestPair pair = closest_pair(components[a], components[b]);
      candidates.push_back({pair.a, pair.b, pair.distance});
    }
  }
  for (const auto& [a, b] : graph::connecting_edges(graph, candidates, true)) add_jump_edge(graph, a, b, false);
}

Point find_node(const RoutingGraph& graph, const std::optional<Point>& point, bool maximum,
                std::optional<int> element) {
  std::vector<Point> candidates;
  if (element) {
    candidates = get_nodes_on_element(graph, *element);
  } else {
    for (const Point& node : graph.nodes()) candidates.push_back(node);
  }
  // With no candidate nodes, this falls back to graph.first_node.
  if (candidates.empty()) return graph.first_node();
  std::size_t best = 0;
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    // With a point, the nearest node wins; without one, the leftmost node wins, or the rightmost
    // for maximum. Ties keep the earlier candidate.
    if (point) {
      if (candidates[i].distance(*point) < candidates[best].distance(*point)) best = i;
    } else if (maximum ? candidates[i].x > candidates[best].x : candidates[i].x < candidates[best].x) {
      best = i;
    }
  }
  return candidates[best];
}

std::pair<Point, Point> get_starting_and_ending_nodes(const RoutingGraph& graph, std::size_t element_count,
                                                      bool preserve_order, const std::optional<Point>& start,
                                                      const std::optional<Point>& end) {
  std::optional<int> first, last;
  // With preserved order, the start must lie on the first element and the end on the last;
  // otherwise any node qualifies.
  if (preserve_order && element_count > 0) {
    first = 0;
    last = static_cast<int>(element_count) - 1;
  }
  return {find_node(graph, start, false, first), find_node(graph, end, true, last)};
}

std::vector<RouteStep> find_path(RoutingGraph& graph, const Point& start, const Point& end) {
  std::optional<std::vector<Point>> main_path = graph::find_shortest_path(graph, start, end);
  // If start and end lie in separate components, a two-way jump joins them directly and the search
  // is retried once.
  if (!main_path) {
    add_jump_edge(graph, start, end, false);
    main_path = graph::find_shortest_path(graph, start, end);
    if (!main_path) throw graph::NoPath("start and end cannot be joined");
  }

  // The graph as a simple undirected one: neighbours in the order in which
  // they first became adjacent (out-edges first, then in-edges).
  const std::size_t bound = graph.id_bound();
  std::vector<std::vector<NodeId>> adjacency(bound);
  // remaining holds every unordered neighbour pair not yet sewn; pair_code folds both directions
  // and parallel keys into one entry, and self-loops are skipped.
  std::unordered_set<std::uint64_t> remaining;
  for (const Point& node : graph.nodes()) {
    const NodeId u = graph.id_of(node);
    auto add = [&](NodeId v) {
      if (v == u) return;
      if (remaining.insert(pair_code(u, v)).second) {
        adjacency[u].push_back(v);
        adjacency[v].push_back(u);
      }
    };
    graph.for_each_out_edge(u, [&](NodeId v, graph::EdgeId) { add(v); });
  }
  std::vector<NodeId> path_ids;
  for (const Point& p : *main_path) path_ids.push_back(graph.id_of(p));
  // Main-path edges are sewn once as the path itself, so they are taken out of the pool that the
  // detours use.
  for (std::size_t i = 1; i < path_ids.size(); ++i) remaining.erase(pair_code(path_ids[i - 1], path_ids[i]));

  std::vector<RouteStep> steps;
  std::vector<std::uint32_t> visited(bound, 0);
  // Stamping visited with a new run number for each path node means the array needs no clearing
  // between searches.
  std::uint32_t run = 0;
  struct Frame {
    NodeId node;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  for (std::size_t i = 0; i < path_ids.size(); ++i) {
    check_stop_flag();
    const NodeId here = path_ids[i];
    if (i > 0) steps.emplace_back(graph.node_at(path_ids[i - 1]), graph.node_at(here));
    // Depth first over the edges not sewn yet: out along tree edges and back
    // when returning, out and back along edges to nodes seen already.
    ++run;
    visited[here] = run;
    stack.clear();
    stack.push_back({here});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const NodeId u = frame.node;
      // Once a node's neighbours are used up, the walk steps back to its parent, so every detour
      // ends at `here` before the next main-path step.
      if (frame.next >= adjacency[u].size()) {
        stack.pop_back();
        if (!stack.empty()) steps.emplace_back(graph.node_at(u), graph.node_at(stack.back().node));
        continue;
      }
      const NodeId v = adjacency[u][frame.next++];
      // erase returns 0 for a pair already sewn or on the main path, and that pair is skipped.
      if (remaining.erase(pair_code(u, v)) == 0) continue;
      steps.emplace_back(graph.node_at(u), graph.node_at(v));
      if (visited[v] == run) {
        steps.emplace_back(graph.node_at(v), graph.node_at(u));
      } else {
        visited[v] = run;
        stack.push_back({v});
      }
    }
  }
  return steps;
}

// Looks for an edge between the step's nodes in the forward direction first, then in reverse.
// Returns the first non-jump edge found, otherwise the first jump, or nullopt when a node is
// missing or the nodes are not joined.
std::optional<RouteEdge> step_edge(const RoutingGraph& graph, const RouteStep& step) {
  std::optional<RouteEdge> jump;
  for (const auto& [from, to] : {step, RouteStep{step.second, step.first}}) {
    if (!graph.has_node(from) || !graph.has_node(to)) continue;
    for (const std::string& key : graph.edge_keys(from, to)) {
      const RouteEdge& edge = graph.edge_attr(from, to, key);
      if (!edge.jump) return edge;
      if (!jump) jump = edge;
    }
  }
  return jump;
}

}  // namespace velunda
