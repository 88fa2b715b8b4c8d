// Meander fill (see meander_fill.hpp).
#include "stitches/meander_fill.hpp"

#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>
#include <unordered_set>

#include "exceptions.hpp"
#include "geos/prepared.hpp"
#include "graph/components.hpp"
#include "graph/paths.hpp"
#include "graph/spanning.hpp"
#include "stitches/circular_fill.hpp"
#include "stitches/fill_geometry.hpp"
#include "stitches/polyline.hpp"
#include "stitches/running_stitch.hpp"
#include "stitches/zigzag_stitch.hpp"
#include "utils/geometry.hpp"

namespace velunda {

namespace {

// Lattices larger than this many tiles a side are not laid (a scale so
// small that the graph could not be stitched anyway).
constexpr double MAX_REPEATS = 2000.0;

// Scales along the tile's own axes first, then rotates by the angle whose cosine is c and sine is
// s, so a non-uniform scale stretches the tile before it is turned.
Point transformed(const Point& p, std::pair<double, double> scale, double c, double s) {
  Point q = p.scale(scale.first, scale.second);
  return {q.x * c - q.y * s, q.y * c + q.x * s};
}

using NodeSet = std::unordered_set<Point, graph::XYHash>;

}  // namespace

// Lays the tile on a lattice of offsets i·shift0 + j·shift1 for i and j in [-n, n), centred on the
// shape's bounding box, and adds each piece lying inside the shape as an edge. For example, a box
// diagonal of 100 and a shortest shift of 30 give repeats = ceil(3.33) = 4, so i and j run from -4
// to 3.
MeanderGraph tile_graph(const TilePattern& tile, const geos::GeometryView& shape, std::pair<double, double> scale,
                        double angle) {
  MeanderGraph graph;
  if (shape.is_empty() || tile.lines.empty()) return graph;
  const double c = std::cos(angle), s = std::sin(angle);
  std::vector<std::pair<Point, Point>> lines;
  lines.reserve(tile.lines.size());
  for (const auto& [a, b] : tile.lines) lines.emplace_back(transformed(a, scale, c, s), transformed(b, scale, c, s));
  const Point shift0 = transformed(tile.shift0, scale, c, s);
  const Point shift1 = transformed(tile.shift1, scale, c, s);

  const geos::Bounds bounds = shape.bounds();
  const Point centre((bounds.minx + bounds.maxx) / 2.0, (bounds.miny + bounds.maxy) / 2.0);
  const double w = bounds.width(), h = bounds.height();
  const double diagonal = std::hypot(w, h);
  const double shortest = std::min(shift0.length(), shift1.length());
  // The negated test also rejects NaN; a zero shift would make the repeat count infinite.
  if (!(shortest > 0.0) || !std::isfinite(diagonal)) return graph;
  const double repeats = std::ceil(diagonal / shortest);
  // Written as a negation so an infinite or NaN count also returns the empty graph.
  if (!(repeats <= MAX_REPEATS)) return graph;
  const long long n = static_cast<long long>(repeats);
  // The tile diagonal is the margin in the skip test below, so tiles whose pieces reach into the
  // box from just outside it are still laid.
  const double tile_diagonal = (shift0 + shift1).length();

  // The shape is prepared once because it is tested against every piece of every tile.
  geos::PreparedGeometry prepared(shape.clone());
  for (long long i = -n; i < n; ++i) {
    for (long long j = -n; j < n; ++j) {
      // The stop flag is checked per tile because the lattice can hold up to 4·MAX_REPEATS² tiles.
      check_stop_flag();
      const Point offset = shift0 * static_cast<double>(i) + shift1 * static_cast<double>(j);
      // Skips tiles too far from the centre, e.g. with w = 100 any offset whose |x| exceeds 50 +
      // tile_diagonal.
      if (std::abs(offset.x) > w / 2.0 + tile_diagonal || std::abs(offset.y) > h / 2.0 + tile_diagonal) continue;
      const Point move = offset + centre;
      for (const auto& [a, b] : lines) {
        const Point p = (a + move).as_int();
        const Point q = (b + move).as_int();
        // A piece whose ends round to one point would be a loop, so it is skipped.
        if (p == q) continue;
        // Only pieces the shape contains become edges; a piece crossing or lying along the
        // boundary adds nothing.
        if (prepared.contains(geos::Geometry::line_string({{p.x, p.y}, {q.x, q.y}}))) graph.add_edge(p, q);
      }
    }
  }
  // Dead ends cannot be part of a path that returns from them.
  std::vector<Point> doomed;
  // Pruning repeats because removing a leaf can turn its neighbour into one: a chain a-b-c hanging
  // off a cycle loses a, then b, then c, and a fourth pass removes nothing.
  do {
    doomed.clear();
    // Doomed nodes are collected first and removed after the scan, so the node range is not
    // changed while it is being iterated.
    for (const Point& node : graph.nodes()) {
      if (graph.degree(node) <= 1) doomed.push_back(node);
    }
    graph.remove_nodes_from(doomed);
  } while (!doomed.empty());
  return graph;
}

// For each pair of components, finds their closest node pair by comparing every node of one with
// every node of the other; connecting_edges then picks which of these candidate edges are added.
// An empty or connected graph is left unchanged.
void ensure_connected(MeanderGraph& graph) {
  auto components = graph::connected_components(graph);
  if (components.size() < 2) return;
  std::vector<graph::Candidate<Point>> candidates;
  for (std::size_t a = 0; a < components.size(); ++a) {
    for (std::size_t b = a + 1; b < components.size(); ++b) {
      check_stop_flag();
      double best = INFINITY;
      Point u, v;
      for (const Point& p : components[a]) {
        for (const Point& q : components[b]) {
          double d = p.distance(q);
          if (d < best) {
            best = d;
            u = p;
            v = q;
          }
        }
      }
      // One candidate per pair of components, so k components give k(k-1)/2 candidates, e.g. 4
      // give 6.
      candidates.push_back({u, v, best});
    }
  }
  for (const auto& [u, v] : graph::connecting_edges(graph, candidates, true)) {
    check_stop_flag();
    graph.add_edge(u, v);
  }
}

// Without an ending point, the end is the exterior point half the perimeter beyond the start's
// projection: perimeter 200 and a start projecting to 150 give relative 0.75, fmod(1.25, 1) =
// 0.25, so the end lies 50 along.
std::pair<Point, Point> meander_end_nodes(const MeanderGraph& graph, const geos::GeometryView& polygon,
                                          std::optional<Point> starting_point, std::optional<Point> ending_point) {
  geos::Geometry shape = ensure_polygon(polygon);
  Polyline exterior(line_string_to_point_list(shape.exterior()));
  const Point start = starting_point.value_or(exterior.points().front());
  Point end;
  if (ending_point) {
    end = *ending_point;
  } else {
    double length = exterior.length();
    // A zero-length exterior gives relative 0 instead of dividing by zero.
    double relative = length > 0 ? exterior.project(start) / length : 0.0;
    end = exterior.interpolate(std::fmod(relative + 0.5, 1.0) * length);
  }
  // A linear scan over all nodes that keeps the first node on a tie; it returns nothing when no
  // node other than the excluded one exists.
  auto nearest = [&](const Point& target, const std::optional<Point>& exclude) {
    std::optional<Point> best;
    double best_d = INFINITY;
    for (const Point& node : graph.nodes()) {
      if (exclude && node == *exclude) continue;
      double d = node.distance(target);
      if (d < best_d) {
        best_d = d;
        best = node;
      }
    }
    return best;
  };
  // On an empty graph the raw points are returned as they are.
  Point start_node = nearest(start, std::nullopt).value_or(start);
  Point end_node = nearest(end, std::nullopt).value_or(end);
  // When both points snap to one node, the end takes the next nearest node so the path has two
  // distinct ends.
  if (start_node == end_node) end_node = nearest(end, start_node).value_or(end_node);
  return {start_node, end_node};
}

namespace {

struct Edge {
  Point u;
  Point v;
};

// Hashes the ordered pair, so (u, v) and (v, u) are different keys; path edges are looked up in
// the direction they run along the path.
struct EdgeHash {
  std::size_t operator()(const std::pair<Point, Point>& e) const noexcept {
    graph::XYHash h;
    return h(e.first) * 31 + h(e.second);
  }
};

// Holds the working state of one meander: graph_ loses each edge as the path takes it, free_ holds
// the nodes not yet on the path, path_ is the ordered list of edges, each edge's v being the next
// one's u, and where_ maps every edge on the path to its list position.
class MeanderGrower {
 public:
  MeanderGrower(MeanderGraph graph, UniformFloats& rng) : graph_(std::move(graph)), rng_(rng) {}

  // Starts from a shortest path, then tries single-edge detours for randomly popped pending edges;
  // when none are pending, tries random consecutive pairs until one detour succeeds, which queues
  // new edges. It ends when every pair of a pass fails.
  std::vector<Point> grow(const Point& start, const Point& end) {
    auto nodes = graph::find_shortest_path(graph_, start, end);
    // With no path, or a path of one node, the result is just the two end points.
    if (!nodes || nodes->size() < 2) return {start, end};
    for (const Point& node : graph_.nodes()) free_.insert(node);
    for (const Point& node : *nodes) free_.erase(node);
    std::vector<Edge> to_consider;
    for (std::size_t i = 1; i < nodes->size(); ++i) {
      Edge e{(*nodes)[i - 1], (*nodes)[i]};
      // An edge taken by the path is removed from graph_, so no later detour can use it again.
      graph_.remove_edge(e.u, e.v);
      place(path_.end(), e);
      to_consider.push_back(e);
    }

    while (!to_consider.empty()) {
      while (!to_consider.empty()) {
        check_stop_flag();
        Edge e = poprandom(to_consider, rng_);
        // Pending edges may already have been replaced; replace_edge skips any edge no longer
        // found in where_.
        replace_edge(e, to_consider);
      }
      std::vector<std::pair<Path::iterator, Path::iterator>> pairs;
      for (auto it = path_.begin(); it != path_.end() && std::next(it) != path_.end(); ++it) {
        pairs.emplace_back(it, std::next(it));
      }
      while (!pairs.empty()) {
        check_stop_flag();
        auto [first, second] = poprandom(pairs, rng_);
        // Stops at the first success because that detour erased list nodes that the remaining
        // pairs may point to; pairs are rebuilt on the next pass.
        if (replace_pair(first, second, to_consider)) break;
      }
    }

    std::vector<Point> points;
    points.reserve(path_.size() + 1);
    // Detours replace edges with at least two new ones, so the path is never empty here; k edges
    // give k + 1 points.
    for (const Edge& e : path_) points.push_back(e.u);
    points.push_back(path_.back().v);
    return points;
  }

 private:
  using Path = std::list<Edge>;

  // List iterators stay valid when other elements are inserted or erased, so each where_ entry
  // stays usable until its own edge is erased.
  void place(Path::iterator before, const Edge& e) {
    auto it = path_.insert(before, e);
    where_[{e.u, e.v}] = it;
  }

  // The map entry is removed while the iterator can still be read.
  void erase(Path::iterator it) {
    where_.erase({it->u, it->v});
    path_.erase(it);
  }

  // A detour from u to v through free nodes of at least min_edges and at
  // most max_edges edges, in place of [first, last].
  bool detour(Path::iterator first, Path::iterator last, std::size_t min_edges, std::size_t max_edges,
              std::vector<Edge>& to_consider) {
    // Every node inside the detour must be free; only the ends u and v may already lie on the
    // path, so the new path never meets the old one.
    const Point u = first->u, v = last->v;
    auto found = graph::first_simple_path(graph_, u, v, min_edges, max_edges, [&](const Point& node) {
      return node == u || node == v || free_.count(node) != 0;
    });
    if (!found) return false;
    // The position after the replaced run is taken before erasing, and the new edges are inserted
    // there.
    Path::iterator after = std::next(last);
    for (Path::iterator it = first; it != after;) {
      Path::iterator next = std::next(it);
      erase(it);
      it = next;
    }
    for (std::size_t i = 1; i < found->size(); ++i) {
      Edge e{(*found)[i - 1], (*found)[i]};
      graph_.remove_edge(e.u, e.v);
      // Each new edge's start leaves free_; the detour's first node is u, already on the path, and
      // its last node is v, which is never erased.
      free_.erase(e.u);
      place(after, e);
      to_consider.push_back(e);
    }
    return true;
  }

  void replace_edge(const Edge& e, std::vector<Edge>& to_consider) {
    auto found = where_.find({e.u, e.v});
    if (found == where_.end()) return;
    if (!graph_.has_node(e.u) || !graph_.has_node(e.v)) return;
    // One edge becomes 2 to 7 edges, e.g. u→v becomes u→a→b→v, taking a and b from free_.
    detour(found->second, found->second, 2, 7, to_consider);
  }

  bool replace_pair(Path::iterator first, Path::iterator second, std::vector<Edge>& to_consider) {
    // Two edges are replaced by 3 to 10, one more at each bound than for a single edge.
    return detour(first, second, 3, 10, to_consider);
  }

  MeanderGraph graph_;
  UniformFloats& rng_;
  NodeSet free_;
  Path path_;
  std::unordered_map<std::pair<Point, Point>, Path::iterator, EdgeHash> where_;
};

}  // namespace

std::vector<Point> generate_meander_path(MeanderGraph graph, const Point& start, const Point& end,
                                         UniformFloats& rng) {
  // An end that is not a node of the graph gives an empty path; the graph is moved into the
  // grower, which consumes its edges.
  if (!graph.has_node(start) || !graph.has_node(end)) return {};
  MeanderGrower grower(std::move(graph), rng);
  return grower.grow(start, end);
}

std::vector<Stitch> meander_post_process(const std::vector<Point>& points_in, const geos::GeometryView& unexpanded,
                                         const MeanderStitchParams& params) {
  std::vector<Point> points = points_in;
  // Smoothing comes before stitching, so the stitch spacing is measured along the smoothed line.
  if (params.smoothness > 0.0) points = smooth_path(points, params.smoothness);
  if (params.zigzag_spacing > 0.0) {
    // The line is resampled at half the zig-zag spacing before the zig-zag is applied, e.g. a
    // spacing of 4 gives a point every 2 units.
    points = even_running_stitch(points, params.zigzag_spacing / 2.0, params.running_stitch_tolerance);
    points = zigzag_stitch(std::move(points), params.zigzag_width, {0.0, 0.0});
  } else {
    points = even_running_stitch(points, params.running_stitch_length, params.running_stitch_tolerance);
  }
  // Clipping needs at least two points and a non-empty polygon.
  if (params.clip && points.size() >= 2) {
    geos::Geometry polygon = ensure_polygon(unexpanded);
    if (!polygon.is_empty()) points = clamp_path_to_polygon(points, polygon);
  }
  std::vector<Stitch> stitches;
  stitches.reserve(points.size());
  for (const Point& p : points) stitches.emplace_back(p);
  // The stitches carry no tags or options before bean stitch and repeats are applied.
  return apply_bean_stitch_and_repeats(std::move(stitches), params.bean_stitch_repeats, params.repeats);
}

}  // namespace velunda
