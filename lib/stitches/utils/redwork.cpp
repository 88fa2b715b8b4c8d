/*
 * Prepares and orders lines for redwork. redwork_lines cleans the lines, bridges pairs that come
 * close without touching, merges lines end to end and nodes them at every crossing.
 * start_redwork_at moves the line near a chosen start to the front. redwork_circuits builds a
 * directed multigraph with each line as an edge in both directions and walks each strongly
 * connected part as an Eulerian circuit. Each line is sewn once as a hidden pass and once as a
 * visible one.
 */
#include "stitches/utils/redwork.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "exceptions.hpp"
#include "geos/geometry.hpp"
#include "graph/components.hpp"
#include "graph/euler.hpp"
#include "graph/graph.hpp"
#include "stitches/polyline.hpp"
#include "utils/geometry.hpp"

namespace velunda {

namespace {

// line indexes the list given to redwork_circuits; reversed marks the edge running from the line's
// back to its front.
struct RedworkEdge {
  std::size_t line = 0;
  bool reversed = false;
};

using RedworkGraph = graph::BasicGraph<graph::Directedness::directed, graph::Multiplicity::multi, Point,
                                       graph::NoAttributes, RedworkEdge, graph::XYHash>;

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Drops non-finite points and points equal to the one before.
std::vector<Point> clean(const std::vector<Point>& line) {
  std::vector<Point> out;
  out.reserve(line.size());
  for (const Point& p : line) {
    if (finite(p) && (out.empty() || out.back() != p)) out.push_back(p);
  }
  return out;
}

struct Box {
  double minx, miny, maxx, maxy;
};

// Reads line[0], so the line must not be empty; cleaned lines have at least two points.
Box box_of(const std::vector<Point>& line) {
  Box b{line[0].x, line[0].y, line[0].x, line[0].y};
  for (const Point& p : line) {
    b.minx = std::min(b.minx, p.x);
    b.miny = std::min(b.miny, p.y);
    b.maxx = std::max(b.maxx, p.x);
    b.maxy = std::max(b.maxy, p.y);
  }
  return b;
}

}  // namespace

std::vector<std::vector<Point>> redwork_lines(const std::vector<std::vector<Point>>& lines, double merge_distance) {
  std::vector<std::vector<Point>> cleaned;
  for (const auto& line : lines) {
    std::vector<Point> c = clean(line);
    if (c.size() >= 2) cleaned.push_back(std::move(c));
  }
  if (cleaned.empty()) return {};

  std::vector<geos::Geometry> geometries;
  geometries.reserve(cleaned.size());
  for (const auto& line : cleaned) geometries.push_back(geos::Geometry::line_string(point_list_to_coordinate_list(line)));

  // Bridges between lines that come close without touching; a sweep over
  // the boxes keeps the distance questions to near neighbours.
  std::vector<geos::Geometry> parts;
  // A zero, negative, NaN or infinite merge_distance adds no bridges.
  if (merge_distance > 0 && std::isfinite(merge_distance)) {
    std::vector<Box> boxes;
    boxes.reserve(cleaned.size());
    for (const auto& line : cleaned) boxes.push_back(box_of(line));
    std::vector<std::size_t> order(cleaned.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorting by left edge lets the sweep stop once boxes lie too far right.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return boxes[a].minx < boxes[b].minx; });
    for (std::size_t oi = 0; oi < order.size(); ++oi) {
      check_stop_flag();
      const std::size_t i = order[oi];
      for (std::size_t oj = oi + 1; oj < order.size(); ++oj) {
        const std::size_t j = order[oj];
        // Every later box starts further right, so none of them can be near either.
        if (boxes[j].minx > boxes[i].maxx + merge_distance) break;
        if (boxes[j].miny > boxes[i].maxy + merge_distance || boxes[i].miny > boxes[j].maxy + merge_distance) continue;
        // The lower index goes first, so each pair is always measured in the same order.
        const std::size_t a = std::min(i, j), b = std::max(i, j);
        try {
          double distance = geometries[a].distance(geometries[b]);
          // Lines at distance 0 already touch; the negated form also rejects a NaN distance.
          if (!(distance > 0) || !(distance < merge_distance)) continue;
          auto [p, q] = geometries[a].nearest_points(geometries[b]);
          parts.push_back(geos::Geometry::line_string({p, q}));
        } catch (const geos::GeosError&) {
          continue;
        }
      }
    }
  }
  for (auto& g : geometries) parts.push_back(std::move(g));

  geos::Geometry merged = geos::Geometry::multi_line_string(std::move(parts)).line_merge();
  // Snapping to REDWORK_GRID_SIZE before the union lets crossings found from different lines fall
  // on one coordinate; the union nodes the lines so every output line ends at crossings.
  geos::Geometry noded = merged.set_precision(REDWORK_GRID_SIZE).unary_union();
  std::vector<std::vector<Point>> out;
  for (const geos::GeometryView& member : noded.members()) {
    // Only LineString members are kept.
    if (member.type() != geos::GeometryType::LineString) continue;
    std::vector<Point> line = clean(line_string_to_point_list(member));
    if (line.size() >= 2) out.push_back(std::move(line));
  }
  // Covers a noded result that is a single LineString when its members gave no line.
  if (out.empty() && noded.type() == geos::GeometryType::LineString) {
    std::vector<Point> line = clean(line_string_to_point_list(noded));
    if (line.size() >= 2) out.push_back(std::move(line));
  }
  return out;
}

std::vector<std::vector<Point>> start_redwork_at(std::vector<std::vector<Point>> lines, const Point& start) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Polyline line(lines[i]);
    const double along = line.project(start);
    // Lines whose nearest point is more than REDWORK_START_DISTANCE from start are passed over.
    if (line.interpolate(along).distance(start) > REDWORK_START_DISTANCE) continue;
    std::vector<std::vector<Point>> out;
    std::vector<Point> picked = std::move(lines[i]);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    const double length = line.length();
    std::optional<std::vector<Point>> last;
    // A start at the far end reverses the whole line so it begins there.
    if (along >= length) {
      std::reverse(picked.begin(), picked.end());
      out.push_back(std::move(picked));
    } else if (along <= 0) {
      out.push_back(std::move(picked));
    } else {
      out.push_back(line.substring(along, length));
      last = line.substring(0, along);
    }
    // The other lines keep their order between the two parts.
    for (auto& other : lines) out.push_back(std::move(other));
    if (last) out.push_back(std::move(*last));
    return out;
  }
  return lines;
}

std::vector<std::vector<RedworkPass>> redwork_circuits(const std::vector<std::vector<Point>>& lines,
                                                       double min_length) {
  RedworkGraph graph;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    // A closed loop is an edge from its node back to itself, both ways.
    if (line.size() < 2) continue;
    // Two opposite edges per line give every node equal in and out degree, so each strongly
    // connected part has an Eulerian circuit; a closed loop becomes two self-loops.
    graph.add_edge_with_new_key(line.front(), line.back(), RedworkEdge{i, false});
    graph.add_edge_with_new_key(line.back(), line.front(), RedworkEdge{i, true});
  }
  if (graph.empty()) return {};
  const Point first = graph.first_node();

  auto components = graph::strongly_connected_components(graph);
  // The part holding the first node is moved to the front; the stable partition keeps the others
  // in their order.
  std::stable_partition(components.begin(), components.end(), [&](const std::vector<Point>& component) {
    return std::find(component.begin(), component.end(), first) != component.end();
  });

  // Marks lines already sewn once, so the second pass is flagged visible.
  std::vector<char> walked(lines.size(), 0);
  std::vector<std::vector<RedworkPass>> circuits;
  for (const auto& component : components) {
    check_stop_flag();
    RedworkGraph part = graph.subgraph(component);
    if (part.edge_count() == 0) continue;
    std::optional<Point> source;
    // Only the first circuit is made to start at the first node.
    if (circuits.empty() && part.has_node(first)) source = first;
    std::vector<RedworkPass> passes;
    for (const auto& step : graph::eulerian_circuit(part, source)) {
      // The step's key picks which parallel edge was walked.
      const RedworkEdge& edge = part.edge_attr(step.u, step.v, step.key);
      const auto& line = lines[edge.line];
      // Lines shorter than min_length are skipped on both passes and never marked walked.
      if (polyline_length(line) < min_length) continue;
      RedworkPass pass{line, walked[edge.line] != 0};
      // A reversed edge's points are flipped so the pass runs from step.u to step.v.
      if (edge.reversed) std::reverse(pass.line.begin(), pass.line.end());
      walked[edge.line] = 1;
      passes.push_back(std::move(pass));
    }
    circuits.push_back(std::move(passes));
  }
  return circuits;
}

}  // namespace velunda
