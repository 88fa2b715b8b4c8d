// The routing graph shared by auto-run and auto-satin: a graph of the
// selected objects' geometry, the jump edges that make it connected, the
// start and end nodes, and one path from start to end that sews every edge.
//
// Elements are known here only by their index in the caller's list; the
// caller turns the path back into document objects.
//
// The graph is directed: geometry and free-order jumps are added in both
// directions, so that searches may use them either way, while the jumps of
// a preserved order run only from one element to the next.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "graph/graph.hpp"
#include "utils/point.hpp"

namespace velunda {

struct RouteNode {
  Point point;
  int element = -1;  // the element the node lies on (the first one seen)
};

struct RouteEdge {
  int element = -1;   // the source element; -1 for a jump
  bool jump = false;
  int payload = -1;   // the caller's own index (a line, a satin segment ...)
};

using RoutingGraph = graph::BasicGraph<graph::Directedness::directed, graph::Multiplicity::multi, Point, RouteNode,
                                       RouteEdge, graph::XYHash>;
using RouteStep = std::pair<Point, Point>;

// Adds a geometry edge a-b in both directions (nothing for a == b).
void add_geometry_edge(RoutingGraph& graph, const Point& a, const Point& b, const RouteEdge& edge);
// Adds a jump edge from a to b, and back unless `one_way`.
void add_jump_edge(RoutingGraph& graph, const Point& a, const Point& b, bool one_way);

// The nodes of all edges of an element, in edge order.
std::vector<Point> get_nodes_on_element(const RoutingGraph& graph, int element);

// Joins every part of the graph with jumps. With a preserved order the
// elements 0..element_count-1 are chained in that order (one-way jumps
// between the closest nodes of consecutive elements), and the separate lines
// of an element that may be travelled freely (`free_lines`, absent for
// satins) are joined both ways. In free order the cheapest set of jumps
// between closest nodes that connects all parts is added.
void add_jumps(RoutingGraph& graph, std::size_t element_count, bool preserve_order,
               const std::vector<std::optional<std::vector<std::vector<Point>>>>& free_lines = {});

// A node of the graph: the candidates are the nodes on `element` when given
// (all nodes else); without a point the leftmost (or, with `maximum`, the
// rightmost) candidate, with a point the candidate nearest to it. The
// graph's first node when there are no candidates.
Point find_node(const RoutingGraph& graph, const std::optional<Point>& point, bool maximum,
                std::optional<int> element = std::nullopt);

// (start node, end node); with a preserved order they lie on the first and
// the last element.
std::pair<Point, Point> get_starting_and_ending_nodes(const RoutingGraph& graph, std::size_t element_count,
                                                      bool preserve_order, const std::optional<Point>& start,
                                                      const std::optional<Point>& end);

// The steps (directed node pairs) of a path from start to end that sews
// every edge: a fewest-edges main path, and from each of its nodes
// excursions that sew the remaining edges there and back. Start and end are
// joined by a jump when nothing else joins them.
std::vector<RouteStep> find_path(RoutingGraph& graph, const Point& start, const Point& end);

// The attributes of the edge a step runs along: a geometry edge when there
// is one between the nodes (either direction), else a jump. Absent when the
// nodes are not adjacent.
std::optional<RouteEdge> step_edge(const RoutingGraph& graph, const RouteStep& step);

}  // namespace velunda
