// Auto-fill routing. GEOS is used where the geometry is general (simplifying
// the reference outline, pull compensation, containment); the questions
// asked thousands of times per fill are answered directly: the gratings by
// the scanline of row_fill, the travel grid from the lattice that its two
// diagonal gratings form, nearest outlines, crossings and distances with a
// segment grid, and the travel routes by a Dijkstra search that reuses its
// buffers from one travel to the next.
#include "stitches/auto_fill.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <queue>
#include <tuple>

#include "exceptions.hpp"
#include "graph/algorithms.hpp"
#include "stitches/row_fill.hpp"
#include "stitches/running_stitch.hpp"
#include "utils/geometry.hpp"
#include "utils/prng.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// Taking a substring of the prefix's length works even when the text is shorter than the prefix:
// substr then returns the whole text, which cannot equal the longer prefix.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The tag set is built once, on first use, and every travel stitch refers to this one set.
const StitchTags& travel_tags() {
  static const StitchTags tags{AUTO_FILL_TRAVEL_TAG};
  return tags;
}

void require_positive(double value, const char* what) {
  // The negated test rejects NaN, which fails every comparison, as well as infinities, zero and
  // negatives.
  if (!(std::isfinite(value) && value > 0.0)) {
    throw std::invalid_argument(std::string(what) + " must be a positive number");
  }
}

// The polygon to fill: a polygon as it is, the member of a one-member
// multipolygon; an empty geometry gives an empty polygon.
geos::Geometry single_polygon(const geos::GeometryView& shape) {
  if (shape.is_empty()) return geos::Geometry::empty(geos::GeometryType::Polygon);
  if (shape.type() == geos::GeometryType::Polygon) return shape.clone();
  // A multipolygon is accepted only when it has exactly one member. Two or more members, or any
  // other geometry type, reach the throw below.
  if (shape.type() == geos::GeometryType::MultiPolygon && shape.num_geometries() == 1) return shape.geometry_n(0);
  throw std::invalid_argument(std::string("auto-fill needs one polygon, not a ") + shape.type_name());
}

std::vector<Point> points_of(const geos::GeometryView& g) {
  std::vector<Point> pts;
  for (const geos::Coord& c : g.coords()) {
    // A NaN or infinite coordinate stops the fill here with a message, before it can reach the
    // graph and distance code.
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) {
      throw std::invalid_argument("the shape has a coordinate that is not a finite number");
    }
    pts.push_back({c.x, c.y});
  }
  return pts;
}

// The straight line from a to b in pieces of at most 10 user units.
std::vector<Point> straight_geometry(const Point& a, const Point& b) {
  double len = a.distance(b);
  // Example: a 25-unit line gives ceil(2.5) = 3 pieces and 4 points. A line of up to 10 units
  // stays one piece.
  std::size_t pieces = len > 10.0 ? static_cast<std::size_t>(std::ceil(len / 10.0)) : 1;
  std::vector<Point> pts;
  pts.reserve(pieces + 1);
  for (std::size_t k = 0; k <= pieces; ++k) {
    // The last point is b itself rather than a + (b - a) * 1, so rounding cannot move the end off
    // the node it has to meet.
    pts.push_back(k == pieces ? b : a + (b - a) * (static_cast<double>(k) / static_cast<double>(pieces)));
  }
  return pts;
}

// Index of the node nearest to p (first in iteration order on a tie).
template <class Accept>
std::optional<Point> nearest_node(const FillGraph& g, const Point& p, Accept accept) {
  std::optional<Point> best;
  double best_d = INFINITY;
  for (const Point& n : g.nodes()) {
    if (!accept(n)) continue;
    double d = n.distance(p);
    // The strict comparison keeps the earlier node when two are equally close. When no node is
    // accepted, the result stays empty.
    if (!best || d < best_d) {
      best = n;
      best_d = d;
    }
  }
  return best;
}

std::optional<Point> nearest_node(const FillGraph& g, const Point& p) {
  return nearest_node(g, p, [](const Point&) { return true; });
}

// Cheapest route by the "weight" attribute (1 when absent). The buffers
// live per thread and are reset through a stamp, so the hundreds of short
// travels of one fill do not clear node-sized arrays each time. Ties keep
// the first way found, as the graph library does.
std::optional<std::vector<Point>> cheapest_route(const FillGraph& g, const Point& from, const Point& to) {
  using graph::NodeId;
  NodeId s = g.id_of(from), t = g.id_of(to);
  // A point that is not a node of the graph has no id, so there is no route.
  if (s == graph::INVALID_ID || t == graph::INVALID_ID) return std::nullopt;
  // A travel that starts where it ends is just that single point.
  if (s == t) return std::vector<Point>{from};
  thread_local std::vector<double> dist;
  thread_local std::vector<NodeId> pred;
  thread_local std::vector<std::uint32_t> seen;  // stamp: dist/pred valid
  thread_local std::vector<std::uint32_t> done;  // stamp: settled
  thread_local std::uint32_t stamp = 0;
  std::size_t n = g.id_bound();
  // The buffers only grow, up to the largest id bound seen on this thread. New stamp slots start
  // at 0, which no live stamp equals.
  if (dist.size() < n) {
    dist.resize(n);
    pred.resize(n);
    seen.resize(n, 0);
    done.resize(n, 0);
  }
  // A fresh stamp marks every old entry as stale without touching it. When the 32-bit counter
  // wraps to 0, old stamps could match again, so both arrays are cleared once and counting
  // restarts at 1.
  if (++stamp == 0) {
    std::fill(seen.begin(), seen.end(), 0);
    std::fill(done.begin(), done.end(), 0);
    stamp = 1;
  }
  using Item = std::tuple<double, std::uint64_t, NodeId>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  std::uint64_t seq = 0;
  dist[s] = 0.0;
  pred[s] = s;
  seen[s] = stamp;
  heap.emplace(0.0, seq++, s);
  bool reached = false;
  while (!heap.empty()) {
    auto [d, order, u] = heap.top();
    (void)order;
    heap.pop();
    // Entries are never decreased in place. A node may sit in the heap several times, and only its
    // first pop, which carries the smallest distance, counts.
    if (done[u] == stamp) continue;
    done[u] = stamp;
    // Stopping once the target is settled is enough, because its distance can no longer fall.
    if (u == t) {
      reached = true;
      break;
    }
    g.for_each_out_edge(u, [&](NodeId v, graph::EdgeId e) {
      if (done[v] == stamp) return;
      const FillEdgeData& attr = g.edge_attr_at(e);
      double w = attr.weight.value_or(1.0);
      // Negative and NaN weights are treated as free, since the search needs non-negative weights.
      if (!(w >= 0.0)) w = 0.0;
      double nd = d + w;
      // A predecessor is replaced only by a strictly shorter distance, so when costs are equal the
      // first way found stays.
      if (seen[v] != stamp || nd < dist[v]) {
        seen[v] = stamp;
        dist[v] = nd;
        pred[v] = u;
        heap.emplace(nd, seq++, v);
      }
    });
  }
  if (!reached) return std::nullopt;
  std::vector<Point> route;
  // Following predecessors back from t reaches s for any route found. The points come out
  // backwards and are reversed afterwards.
  for (NodeId v = t; v != s; v = pred[v]) route.push_back(g.node_at(v));
  route.push_back(g.node_at(s));
  std::reverse(route.begin(), route.end());
  return route;
}

// Tags every node that has no outline yet with its outline and projection.
void locate_nodes(FillGraph& g, const FillPolygon& polygon) {
  // Walks raw ids up to id_bound and skips removed ones. Every live node gets the outline nearest
  // to it and its distance along that outline, replacing any earlier values.
  for (graph::NodeId id = 0; id < g.id_bound(); ++id) {
    if (!g.is_live(id)) continue;
    FillNodeData& data = g.node_attr_at(id);
    FillPolygon::Location loc = polygon.locate(g.node_at(id));
    data.outline = loc.outline;
    data.projection = loc.projection;
    check_stop_flag();
  }
}

// The lattice of the two diagonal gratings: point (i, j) lies on row i of
// the first and row j of the second. Computing every crossing from its two
// row numbers gives shared crossings identical coordinates, so the pieces
// meet in graph nodes.
struct Lattice {
  Point n1, n2;
  double spacing;
  Point at(long long i, long long j) const {
    return n1 * (static_cast<double>(i) * spacing) + n2 * (static_cast<double>(j) * spacing);
  }
};

// Cuts the run P-Q at the given points (already on it), in order along it,
// leaving out points within a hair of the ends.
void add_pieces(const Point& p, const Point& q, std::vector<std::pair<double, Point>>& cuts,
                std::vector<TravelEdge>& out) {
  double len = p.distance(q);
  // Runs of zero or NaN length add nothing.
  if (!(len > 0.0)) return;
  // Cuts are sorted by their fraction t along P-Q, so the pieces come out end to end starting from
  // P.
  std::sort(cuts.begin(), cuts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  constexpr double hair = 1e-9;
  Point prev = p;
  for (const auto& [t, point] : cuts) {
    // Example: on a 10-unit run with cuts at t = 0.3 and 0.7, the pieces are P-x1, x1-x2 and x2-Q.
    // A cut at t = 0 or t = 1, or one that repeats the previous point, would only make a
    // zero-length piece.
    if (t * len <= hair || (1.0 - t) * len <= hair || point == prev) continue;
    out.push_back({prev, point});
    prev = point;
  }
  // The last piece ends exactly at Q, unless a cut already landed there.
  if (prev != q) out.push_back({prev, q});
}

}  // namespace

// ---- PathEdge

bool PathEdge::is_outline() const {
  // Derived keys such as "outline-start0", "extra-..." or "initial" count as travel. "collapsed"
  // counts as neither travel nor row.
  return starts_with(key, "outline") || starts_with(key, "extra") || starts_with(key, "initial");
}

// Keys like "segment-start0" and the "segment-..." duplicates count as rows as well.
bool PathEdge::is_segment() const { return starts_with(key, "segment"); }

bool PathEdge::operator==(const PathEdge& other) const {
  // Two edges are equal in either direction, but only when their keys match.
  return key == other.key && ((a == other.a && b == other.b) || (a == other.b && b == other.a));
}

// ---- FillPolygon

FillPolygon::FillPolygon(const geos::GeometryView& polygon)
    : polygon_(single_polygon(polygon)), clamp_(polygon_) {
  // An empty polygon has no outlines and an empty index, so locate leaves points where they are.
  if (polygon_.is_empty()) return;
  // Outline 0 is always the exterior, followed by the holes in order.
  outlines_.push_back(points_of(polygon_.exterior()));
  for (const geos::GeometryView& hole : polygon_.interiors()) outlines_.push_back(points_of(hole));
  std::vector<SegmentIndex::Segment> segments;
  for (std::size_t r = 0; r < outlines_.size(); ++r) {
    const auto& ring = outlines_[r];
    // cum[k] is the length of the ring up to vertex k. For example, the ring (0,0),(3,0),(3,4)
    // gives 0, 3 and 7. The pushes to segments and owner_ stay in step, so an index hit maps back
    // to its ring and its start vertex.
    std::vector<double> cum(ring.size(), 0.0);
    for (std::size_t k = 1; k < ring.size(); ++k) {
      cum[k] = cum[k - 1] + ring[k - 1].distance(ring[k]);
      segments.push_back({ring[k - 1], ring[k]});
      owner_.emplace_back(static_cast<int>(r), static_cast<int>(k - 1));
    }
    cumulative_.push_back(std::move(cum));
  }
  index_ = SegmentIndex(std::move(segments));
}

FillPolygon::Location FillPolygon::locate(const Point& p) const {
  Location loc;
  loc.point = p;
  // The projection is the length up to the segment's start plus the distance along the segment to
  // the nearest point. With the ring above, the point (3,2) on segment 1 gives 3 + 2 = 5.
  if (auto nearest = index_.nearest(p)) {
    auto [ring, seg] = owner_[nearest->index];
    loc.outline = ring;
    loc.point = nearest->point;
    loc.projection = cumulative_[ring][seg] + outlines_[ring][seg].distance(nearest->point);
  } else if (!outlines_.empty() && !outlines_[0].empty()) {
    // With no indexed segment, the point falls back to the first exterior vertex and gets no
    // outline.
    loc.point = outlines_[0][0];
  }
  return loc;
}

double FillPolygon::project(const Point& p, int outline) const {
  // An outline number out of range gives a projection of 0.
  if (outline < 0 || static_cast<std::size_t>(outline) >= outlines_.size()) return 0.0;
  Location loc = locate(p);
  // When the nearest outline overall is the one asked for, the indexed answer is reused. Otherwise
  // every segment of that ring is scanned.
  if (loc.outline == outline) return loc.projection;
  const auto& ring = outlines_[outline];
  double best = INFINITY, projection = 0.0;
  for (std::size_t k = 1; k < ring.size(); ++k) {
    Point q;
    double d = point_segment_distance(p, ring[k - 1], ring[k], &q);
    if (d < best) {
      best = d;
      projection = cumulative_[outline][k - 1] + ring[k - 1].distance(q);
    }
  }
  return projection;
}

int which_outline(const geos::GeometryView& polygon, const Point& point) {
  // Both helpers build a whole FillPolygon, segment index included, on every call. For repeated
  // queries on one shape, keep a single FillPolygon instead.
  return FillPolygon(polygon).which_outline(point);
}

double project(const geos::GeometryView& polygon, const Point& point, int outline) {
  return FillPolygon(polygon).project(point, outline);
}

// ---- fill stitch graph

void add_edges_between_outline_nodes(FillGraph& g, bool duplicate_every_other) {
  struct Entry {
    int outline;
    double projection;
    Point node;
  };
  std::vector<Entry> entries;
  for (const Point& n : g.nodes()) {
    const FillNodeData& data = g.node_attr(n);
    // Only nodes that carry an outline take part. Stable sorting by (outline, projection) puts
    // each outline's nodes in order along it, and nodes with equal projections keep their
    // iteration order.
    if (data.outline) entries.push_back({*data.outline, data.projection, n});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.outline, a.projection) < std::tie(b.outline, b.projection);
  });
  for (std::size_t begin = 0; begin < entries.size();) {
    std::size_t end = begin;
    while (end < entries.size() && entries[end].outline == entries[begin].outline) ++end;
    std::size_t count = end - begin;
    // Each outline's nodes are joined into a cycle, with the last linked back to the first. A lone
    // node gets an edge to itself.
    for (std::size_t i = 0; i < count; ++i) {
      const Point& u = entries[begin + i].node;
      const Point& v = entries[begin + (i + 1) % count].node;
      FillEdgeData data;
      data.outline = entries[begin].outline;
      // index records the link's position along its outline.
      data.index = static_cast<int>(i);
      // Every other link is doubled. With an even count, each node touches exactly one doubled
      // link, so a row end has two outline edges, one extra edge and its row: degree 4.
      if (duplicate_every_other && i % 2 == 0) g.add_edge(u, v, "extra", data);
      g.add_edge(u, v, "outline", std::move(data));
    }
    check_stop_flag();
    begin = end;
  }
}

void insert_node(FillGraph& g, const FillPolygon& polygon, const Point& point) {
  // The node is the point's projection onto its nearest outline, not the point itself.
  FillPolygon::Location loc = polygon.locate(point);
  const Point node = loc.point;

  struct Candidate {
    Point u, v;
    FillEdgeData data;
  };
  std::optional<Candidate> on_outline, any_outline;
  double best_on = INFINITY, best_any = INFINITY;
  // Every outline edge is scanned for the nearest one on the node's own outline and the nearest
  // one on any outline.
  for (const auto& e : g.edges()) {
    if (e.key() != "outline") continue;
    double d = point_segment_distance(node, e.u(), e.v());
    if (e.attr().outline == loc.outline && (!on_outline || d < best_on)) {
      on_outline = Candidate{e.u(), e.v(), e.attr()};
      best_on = d;
    }
    if (!any_outline || d < best_any) {
      any_outline = Candidate{e.u(), e.v(), e.attr()};
      best_any = d;
    }
  }
  if (on_outline) {
    // Splitting the edge keeps the outline's cycle whole, and both halves receive the old edge's
    // data.
    g.remove_edge(on_outline->u, on_outline->v, "outline");
    g.add_edge(on_outline->u, node, "outline", on_outline->data);
    g.add_edge(node, on_outline->v, "outline", on_outline->data);
  } else if (any_outline) {
    // No row ends on this outline: reach it by sewing straight to it.
    FillEdgeData first, second;
    first.geometry = straight_geometry(any_outline->u, node);
    second.geometry = straight_geometry(node, any_outline->v);
    g.add_edge(any_outline->u, node, "segment", std::move(first));
    g.add_edge(node, any_outline->v, "segment", std::move(second));
  }
  // Outline and projection are set last, whether or not an edge above has already created the
  // node.
  FillNodeData& data = g.add_node(node);
  data.outline = loc.outline;
  data.projection = loc.projection;
}

FillGraph build_fill_stitch_graph(const FillPolygon& polygon, const std::vector<std::vector<Point>>& segments,
                                  std::optional<Point> starting_point, std::optional<Point> ending_point) {
  FillGraph g;
  for (const auto& segment : segments) {
    if (segment.empty()) continue;
    FillEdgeData data;
    data.geometry = segment;
    // Each run becomes one edge between its two end points, carrying its full geometry for the
    // crossing tests later on.
    g.add_edge(segment.front(), segment.back(), "segment", std::move(data));
    check_stop_flag();
  }
  // Nodes need their outline and projection before add_edges_between_outline_nodes sorts them by
  // it. The start and end points are inserted afterwards, so they split the finished outline
  // edges.
  locate_nodes(g, polygon);
  add_edges_between_outline_nodes(g, true);
  if (starting_point) insert_node(g, polygon, *starting_point);
  if (ending_point) insert_node(g, polygon, *ending_point);
  return g;
}

void graph_make_valid(FillGraph& g) {
  if (graph::is_eulerian(g)) return;
  FillGraph copy = g;
  // The copy is eulerized only to learn which edges to double. Each added edge is repeated in g
  // with the data of an edge between the same nodes, found under the first of these keys. Its new
  // key is that key, a dash and the copy's key, so is_segment and is_outline still classify it. A
  // duplicate with no edge under any of the four keys is not added.
  std::vector<graph::EdgeTriple<Point>> added = graph::eulerize_in_place(copy);
  static const char* const prefixes[] = {"segment", "outline", "extra", "initial"};
  for (const auto& copy_edge : added) {
    for (const char* prefix : prefixes) {
      const FillEdgeData* existing = g.find_edge(copy_edge.u, copy_edge.v, prefix);
      if (existing == nullptr) continue;
      FillEdgeData data = *existing;
      g.add_edge(copy_edge.u, copy_edge.v, std::string(prefix) + "-" + copy_edge.key, std::move(data));
      break;
    }
  }
}

// ---- travel graph

TravelGrid build_travel_edges(const geos::GeometryView& polygon, double angle) {
  // Shapes under 10000 square user units get half the spacing: diagonals 1 mm apart and cross
  // lines about 0.71 mm apart, instead of 2 mm and about 1.41 mm.
  double scale = polygon.area() < 10000.0 ? 0.5 : 1.0;
  double diagonal_spacing = scale * 2.0 * PIXELS_PER_MM;
  double cross_spacing = scale * std::sqrt(2.0) * PIXELS_PER_MM;
  // Two diagonal gratings lie at plus and minus 45 degrees to the fill angle, and a third lies a
  // quarter turn from it.
  double a1 = angle + M_PI / 4, a2 = angle - M_PI / 4, a3 = angle - M_PI / 2;
  std::vector<GratingRow> g1 = intersect_region_with_grating(polygon, a1, diagonal_spacing);
  std::vector<GratingRow> g2 = intersect_region_with_grating(polygon, a2, diagonal_spacing);
  std::vector<GratingRow> g3 = intersect_region_with_grating(polygon, a3, cross_spacing);
  TravelGrid grid;
  for (const auto* grating : {&g1, &g2, &g3}) {
    for (const GratingRow& row : *grating) {
      // Every run end of all three gratings is kept as a place where travel can join the outline.
      for (const GratingRun& run : row) grid.boundary_points.insert(grid.boundary_points.end(), run.begin(), run.end());
    }
  }
  check_stop_flag();
  // Without both diagonal gratings there is no lattice. build_travel_graph catches this error and
  // falls back to travel along the outlines only.
  if (g1.empty() || g2.empty()) throw NoGratingsError();

  const Point n1 = north(a1), n2 = north(a2);
  const Lattice lattice{n1, n2, diagonal_spacing};
  std::vector<std::pair<double, Point>> cuts;

  // One diagonal run cut where the other diagonal's rows cross it: row i of
  // the first grating meets row j of the second at lattice.at(i, j).
  auto cut_diagonal = [&](const GratingRun& run, bool first) {
    const Point& p = run.front();
    const Point& q = run.back();
    const Point& own_normal = first ? n1 : n2;
    const Point& other_normal = first ? n2 : n1;
    // The run's own row number is rounded, since the run lies on that row. lo..hi are the other
    // grating's rows between the run's two ends. Example: projections of 2.3 and 5.8 give rows 3,
    // 4 and 5, so three cuts.
    long long own = std::llround((p * own_normal) / diagonal_spacing);
    double op = (p * other_normal) / diagonal_spacing, oq = (q * other_normal) / diagonal_spacing;
    long long lo = static_cast<long long>(std::ceil(std::min(op, oq)));
    long long hi = static_cast<long long>(std::floor(std::max(op, oq)));
    // cuts is shared by all runs and cleared for each run, so its storage is reused.
    cuts.clear();
    Point dir = q - p;
    double len2 = dir * dir;
    if (!(len2 > 0.0)) return;
    for (long long other = lo; other <= hi; ++other) {
      Point x = first ? lattice.at(own, other) : lattice.at(other, own);
      // The cut's fraction along the run is its projection onto the run divided by the run's
      // squared length.
      cuts.emplace_back(((x - p) * dir) / len2, x);
    }
    add_pieces(p, q, cuts, grid.edges);
  };
  for (const GratingRow& row : g1)
    for (const GratingRun& run : row) cut_diagonal(run, true);
  for (const GratingRow& row : g2)
    for (const GratingRun& run : row) cut_diagonal(run, false);
  check_stop_flag();

  // Cross lines cut where the first diagonal's rows cross them; those
  // crossings fall on lattice points, to which they are snapped.
  for (const GratingRow& row : g3) {
    for (const GratingRun& run : row) {
      const Point& p = run.front();
      const Point& q = run.back();
      double vp = p * n1, vq = q * n1;
      // A run with no extent along n1 crosses no row of the first diagonal grating, and its zero
      // difference would otherwise divide below.
      if (vp == vq) continue;
      long long lo = static_cast<long long>(std::ceil(std::min(vp, vq) / diagonal_spacing));
      long long hi = static_cast<long long>(std::floor(std::max(vp, vq) / diagonal_spacing));
      cuts.clear();
      for (long long i = lo; i <= hi; ++i) {
        // t is where the run's projection onto n1 reaches row i.
        double t = (static_cast<double>(i) * diagonal_spacing - vp) / (vq - vp);
        Point x = p + (q - p) * t;
        Point snapped = lattice.at(i, std::llround((x * n2) / diagonal_spacing));
        // Snapping within 0.005 makes the cross line share the diagonal pieces' node exactly. A
        // crossing farther from any lattice point keeps its computed position.
        if (snapped.distance(x) <= 0.005) x = snapped;
        cuts.emplace_back(t, x);
      }
      add_pieces(p, q, cuts, grid.edges);
    }
  }
  check_stop_flag();
  return grid;
}

namespace {

// Weights the outline edges already in the travel graph and adds the grid's
// travel edges, recording on every fill segment the travel edges crossing it.
void process_travel_edges(FillGraph& travel_graph, FillGraph& fill_graph, const FillPolygon& polygon,
                          const std::vector<TravelEdge>& edges) {
  // At this point the travel graph holds only outline and extra edges. Weighting them at three
  // times their length steers travel onto the grid inside the shape.
  for (auto e : travel_graph.edges()) e.attr().weight = 3.0 * e.u().distance(e.v());

  // Row pieces, each remembering the fill edge it belongs to.
  std::vector<SegmentIndex::Segment> pieces;
  std::vector<graph::EdgeId> piece_owner;
  // Every straight piece of every row is indexed together with the fill edge that owns it, so
  // crossings can be found quickly.
  for (const auto& e : fill_graph.edges()) {
    if (!starts_with(e.key(), "segment")) continue;
    const auto& geometry = e.attr().geometry;
    for (std::size_t k = 1; k < geometry.size(); ++k) {
      pieces.push_back({geometry[k - 1], geometry[k]});
      piece_owner.push_back(e.id());
    }
  }
  SegmentIndex rows(std::move(pieces));

  std::vector<SegmentIndex::Segment> reference_segments;
  try {
    // The boundary, simplified to 0.5 mm, is the reference for how close a travel edge runs to the
    // edge of the shape. If GEOS fails, the raw outlines are used instead.
    geos::Geometry reference = polygon.polygon()
                                   .boundary()
                                   .simplify(0.5 * PIXELS_PER_MM, false)
                                   .set_precision(1e-6, geos::PrecisionMode::NoTopology);
    geos::Geometry lines = ensure_multi_line_string(reference);
    for (const geos::GeometryView& line : lines.members()) {
      std::vector<geos::Coord> coords = line.coords();
      for (std::size_t k = 1; k < coords.size(); ++k) {
        reference_segments.push_back({{coords[k - 1].x, coords[k - 1].y}, {coords[k].x, coords[k].y}});
      }
    }
  } catch (const geos::GeosError&) {
    for (const auto& ring : polygon.outlines())
      for (std::size_t k = 1; k < ring.size(); ++k) reference_segments.push_back({ring[k - 1], ring[k]});
  }
  SegmentIndex reference(std::move(reference_segments));

  std::vector<graph::EdgeId> crossed;
  std::vector<std::size_t> candidates;
  for (const TravelEdge& edge : edges) {
    if (edge.a == edge.b) continue;
    crossed.clear();
    rows.candidates(std::min(edge.a.x, edge.b.x), std::min(edge.a.y, edge.b.y), std::max(edge.a.x, edge.b.x),
                    std::max(edge.a.y, edge.b.y), candidates);
    for (std::size_t i : candidates) {
      const SegmentIndex::Segment& piece = rows.segment(i);
      if (segments_cross(edge.a, edge.b, piece.a, piece.b)) crossed.push_back(piece_owner[i]);
    }
    // Owners are deduplicated, so a row that a travel edge crosses in several pieces lists that
    // edge once.
    std::sort(crossed.begin(), crossed.end());
    crossed.erase(std::unique(crossed.begin(), crossed.end()), crossed.end());
    for (graph::EdgeId owner : crossed) {
      // These crossings are recorded so that, once the row is sewn, path_to_stitches removes these
      // travel edges and later travel does not cross finished stitching.
      fill_graph.edge_attr_at(owner).underpath_edges.push_back({edge.a, edge.b, "travel"});
    }
    double distance = reference.distance_to(edge.a, edge.b);
    // A non-finite distance, for example from an empty reference, counts as 0.
    if (!std::isfinite(distance)) distance = 0.0;
    FillEdgeData data;
    // The weight falls as the edge moves away from the boundary. A 2-unit edge 0.9 away weighs 2;
    // the same edge lying on the boundary weighs 20.
    data.weight = edge.a.distance(edge.b) / (distance + 0.1);
    travel_graph.add_edge(edge.a, edge.b, "travel", std::move(data));
    check_stop_flag();
  }
}

// Outline nodes every user unit along each outline.
void add_boundary_travel_nodes(FillGraph& g, const FillPolygon& polygon) {
  const auto& outlines = polygon.outlines();
  for (std::size_t r = 0; r < outlines.size(); ++r) {
    const auto& ring = outlines[r];
    double along = 0.0;
    for (std::size_t k = 1; k < ring.size(); ++k) {
      const Point& p = ring[k - 1];
      const Point& q = ring[k];
      double d = p.distance(q);
      if (d > 1.0) {
        // Bounded so that a ring of absurd size cannot exhaust memory.
        long long steps = static_cast<long long>(std::min(std::floor(d), 1e6));
        for (long long s = 1; s < steps; ++s) {
          // t = s / d places nodes exactly one unit apart. A 3.5-unit segment gets nodes at 1 and
          // 2 units, then its end vertex at 3.5, each with projection along + s.
          double t = static_cast<double>(s) / d;
          g.add_node(p + (q - p) * t, FillNodeData{static_cast<int>(r), along + static_cast<double>(s)});
        }
      }
      along += d;
      // The closing vertex is the ring's first vertex and is added only here. Its projection of 0
      // makes it sort at the ring's start.
      g.add_node(q, FillNodeData{static_cast<int>(r), k + 1 == ring.size() ? 0.0 : along});
    }
    check_stop_flag();
  }
}

}  // namespace

FillGraph build_travel_graph(FillGraph& fill_graph, const FillPolygon& polygon, double angle, bool underpath) {
  FillGraph g;
  // Only the fill graph's nodes and their outline data are copied, not its row edges.
  for (const Point& n : fill_graph.nodes()) g.add_node(n, fill_graph.node_attr(n));
  std::optional<TravelGrid> grid;
  if (underpath) {
    try {
      grid = build_travel_edges(polygon.polygon(), angle);
    } catch (const NoGratingsError&) {
      // Without a lattice, the travel graph falls back to nodes spaced along the outlines.
      grid.reset();
    }
  }
  if (grid) {
    for (const Point& p : grid->boundary_points) {
      FillPolygon::Location loc = polygon.locate(p);
      g.add_node(p, FillNodeData{loc.outline, loc.projection});
    }
  } else {
    add_boundary_travel_nodes(g, polygon);
  }
  // Outline edges link all nodes, from the fill graph and the grid alike, before any travel edges
  // exist. process_travel_edges then reweights exactly these edges.
  add_edges_between_outline_nodes(g, true);
  if (grid) process_travel_edges(g, fill_graph, polygon, grid->edges);
  return g;
}

// ---- path

std::vector<PathEdge> find_stitch_path(const FillGraph& fill_graph, const FillGraph& travel_graph,
                                       std::optional<Point> starting_point, std::optional<Point> ending_point,
                                       bool underpath) {
  std::vector<PathEdge> path;
  if (fill_graph.empty()) return path;
  // The walk consumes edges, so it runs on a copy.
  FillGraph g = fill_graph;

  // Without a given start, the first node is used. Without a given end, the fill ends where it
  // starts.
  Point start_point = starting_point ? *starting_point : g.first_node();
  Point starting_node = *nearest_node(g, start_point);
  Point end_point = ending_point ? *ending_point : start_point;
  Point ending_node = ending_point ? *nearest_node(g, *ending_point) : starting_node;

  // Hierholzer's walk from the ending node, preferring rows.
  struct Frame {
    Point node;
    std::string key;
  };
  // After graph_make_valid the walk from ending_node returns to it. Edges are emitted as nodes
  // leave the stack. Each emitted edge joins the node popped before to the one popped now, and
  // keeps the key by which that earlier node was reached.
  std::vector<Frame> stack{{ending_node, {}}};
  std::optional<Frame> last_popped;
  while (!stack.empty()) {
    const Point current = stack.back().node;
    if (g.degree(current) == 0) {
      if (last_popped) path.push_back({last_popped->node, current, last_popped->key});
      last_popped = std::move(stack.back());
      stack.pop_back();
      continue;
    }
    std::optional<std::pair<Point, std::string>> chosen;
    // A row edge is taken as soon as one is found; otherwise the node's first edge is used.
    for (const auto& e : g.edges(current)) {
      if (starts_with(e.key(), "segment")) {
        chosen.emplace(e.v(), e.key());
        break;
      }
      if (!chosen) chosen.emplace(e.v(), e.key());
    }
    g.remove_edge(current, chosen->first, chosen->second);
    stack.push_back({chosen->first, std::move(chosen->second)});
  }

  auto outline_of = [&](const Point& n) { return fill_graph.node_attr(n).outline; };
  std::vector<PathEdge> prefix;
  // With underpath, or when both nodes are on one outline, a single "initial" travel edge brings
  // the needle to where the circuit begins. Otherwise the weighted shortest route over rows and
  // travel edges is used.
  if (underpath || outline_of(starting_node) == outline_of(ending_node)) {
    if (starting_node != ending_node) prefix.push_back({starting_node, ending_node, "initial"});
  } else {
    FillGraph composed = fill_graph.compose(travel_graph);
    auto route = graph::find_shortest_path(composed, starting_node, ending_node,
                                           [](const FillEdgeData& d) { return d.weight.value_or(1.0); });
    if (route) {
      for (std::size_t i = 1; i < route->size(); ++i) {
        const Point& u = (*route)[i - 1];
        const Point& v = (*route)[i];
        // A "segment-start<i>" step counts as a row and is stitched, while "outline-start<i>" is
        // travelled. The number keeps the keys distinct.
        std::string key = (fill_graph.has_edge(u, v, "segment") ? "segment-start" : "outline-start") +
                          std::to_string(i - 1);
        prefix.push_back({u, v, std::move(key)});
      }
    } else {
      prefix.push_back({starting_node, ending_node, "initial"});
    }
  }

  // The path is wrapped with travel from the travel-graph node nearest the requested start, and to
  // the outline node nearest the requested end. Without such nodes, these edges have zero length.
  std::optional<Point> real_start = nearest_node(travel_graph, start_point);
  std::optional<Point> real_end =
      nearest_node(travel_graph, end_point, [&](const Point& n) { return travel_graph.node_attr(n).outline.has_value(); });
  std::vector<PathEdge> full;
  full.reserve(path.size() + prefix.size() + 2);
  full.push_back({real_start.value_or(starting_node), starting_node, "outline"});
  full.insert(full.end(), prefix.begin(), prefix.end());
  full.insert(full.end(), path.begin(), path.end());
  full.push_back({ending_node, real_end.value_or(ending_node), "outline"});
  check_stop_flag();
  return full;
}

std::vector<PathEdge> remove_loops(const std::vector<PathEdge>& path) {
  std::vector<PathEdge> result;
  // seen maps each travel edge's end point to the size of result just after that edge was added.
  std::unordered_map<Point, std::size_t, graph::XYHash> seen;
  for (const PathEdge& edge : path) {
    // A row ends every loop search, so travel is never cut back across a row.
    if (edge.is_segment()) {
      result.push_back(edge);
      seen.clear();
      continue;
    }
    auto it = seen.find(edge.b);
    if (it != seen.end()) {
      // Returning to a point already reached drops everything after the edge that first reached
      // it, and skips the returning edge too. Example: travel A-B, B-C, C-B keeps only A-B.
      result.resize(it->second);
      seen.clear();
      continue;
    }
    result.push_back(edge);
    seen.emplace(edge.b, result.size());
  }
  return result;
}

namespace {

void fill_gap(std::vector<PathEdge>& path, int rows) {
  // This needs a row at the end and an earlier row two edges back; path[size - 3].a is taken as a
  // point on that earlier row.
  if (path.size() < 3 || !path.back().is_segment()) return;
  const Point l0 = path.back().a, l1 = path.back().b;
  const Point p0 = path[path.size() - 3].a;
  Point direction = (l1 - l0).unit().rotate_left();
  // direction is the row normal, turned to point from the earlier row towards the last one.
  // spacing is the distance between the two rows along it.
  if (direction * (l1 - p0) < 0) direction = -direction;
  double spacing = (l1 - p0) * direction;
  Point offset = direction * spacing;
  Point row_start = l0, row_end = l1;
  // The rows zigzag outwards past the last row, one spacing each. Example with rows = 2: l1 to
  // l1+o, to l0+o, to l0+2o, to l1+2o, then straight back to l1.
  for (int k = 0; k < rows; ++k) {
    Point next_start = row_end + offset, next_end = row_start + offset;
    path.push_back({row_end, next_start, "segment"});
    path.push_back({next_start, next_end, "segment"});
    row_start = next_start;
    row_end = next_end;
  }
  // The final edge returns to l1, so the path continues from where it stood.
  path.push_back({row_end, l1, "segment"});
}

}  // namespace

std::vector<PathEdge> fill_gaps(const std::vector<PathEdge>& path_in, int rows) {
  // A rows value of 0 or less returns the path unchanged, loops included.
  if (rows <= 0) return path_in;
  std::vector<PathEdge> path = remove_loops(path_in);
  if (path.size() < 3) return path;
  std::vector<PathEdge> result;
  result.reserve(path.size());
  int section_rows = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const PathEdge& edge = path[i];
    if (i > 0) {
      const PathEdge& previous = path[i - 1];
      // A row entered from travel starts a new row of the current section.
      if (edge.is_segment() && previous.is_outline()) ++section_rows;
      // Two travel edges in a row end a section. When the section has more than 3 rows, the gap
      // rows go after its last row and before the first of the two travel edges.
      if (edge.is_outline() && previous.is_outline()) {
        if (section_rows > 3) {
          PathEdge taken = result.back();
          result.pop_back();
          fill_gap(result, rows);
          result.push_back(std::move(taken));
        }
        section_rows = 0;
      }
    }
    result.push_back(edge);
  }
  return result;
}

std::vector<PathEdge> collapse_sequential_outline_edges(const std::vector<PathEdge>& path,
                                                        const FillGraph& fill_graph) {
  std::vector<PathEdge> result;
  std::optional<Point> run_start;
  for (const PathEdge& edge : path) {
    // A run of non-row edges is replaced by one edge from where the run began to where the next
    // row starts. It keeps the key "outline" when the fill graph links those two points directly,
    // and otherwise gets "collapsed".
    if (edge.is_segment()) {
      if (run_start) {
        std::string key = fill_graph.has_edge(*run_start, edge.a) ? "outline" : "collapsed";
        result.push_back({*run_start, edge.a, std::move(key)});
        run_start.reset();
      }
      result.push_back(edge);
    } else if (!run_start) {
      run_start = edge.a;
    }
  }
  // A trailing run that does not end where it started becomes one collapsed edge to the end of the
  // path.
  if (run_start && *run_start != path.back().b) result.push_back({*run_start, path.back().b, "collapsed"});
  return result;
}

// ---- stitches

std::vector<Stitch> travel(const FillPolygon& polygon, const FillGraph& travel_graph, const PathEdge& edge,
                           double running_stitch_length, double running_stitch_tolerance, bool skip_last,
                           bool underpath) {
  std::vector<Point> route;
  if (auto found = cheapest_route(travel_graph, edge.a, edge.b)) {
    route = std::move(*found);
  } else {
    // Without a route through the travel graph, the travel goes in a straight line.
    route = {edge.a, edge.b};
  }
  // Underpath routes are smoothed first, then clamped back inside the shape.
  if (underpath) route = smooth_path(route, 2.0);
  if (route.size() >= 2) route = polygon.clamp().clamp(route);
  std::vector<Stitch> stitches;
  if (route.empty()) return stitches;
  std::vector<Point> points = even_running_stitch(route, running_stitch_length, running_stitch_tolerance);
  // The first point is normally dropped, because it repeats the stitch before. With skip_last it
  // is kept for edges that are not outline-type, such as collapsed ones.
  bool keep_first = skip_last && !edge.is_outline();
  stitches.reserve(points.size());
  for (std::size_t i = keep_first ? 0 : 1; i < points.size(); ++i) {
    stitches.emplace_back(points[i], StitchOptions{.tags = travel_tags()});
  }
  return stitches;
}

std::vector<Stitch> path_to_stitches(const FillPolygon& polygon, const std::vector<PathEdge>& path_in,
                                     FillGraph& travel_graph, const FillGraph& fill_graph,
                                     const AutoFillParams& params) {
  std::vector<Stitch> stitches;
  if (path_in.empty()) return stitches;
  std::vector<PathEdge> path = collapse_sequential_outline_edges(path_in, fill_graph);
  if (path.empty()) return stitches;
  // A leading travel drops its first point, so the start of the path is added here.
  if (!path.front().is_segment()) stitches.emplace_back(path.front().a);
  for (std::size_t i = 0; i < path.size(); ++i) {
    const PathEdge& edge = path[i];
    if (edge.is_segment()) {
      // Joining the seed with the edge's index gives every row its own reproducible randomness.
      stitch_row(stitches, edge.a, edge.b, params.angle, params.row_spacing, params.max_stitch_length,
                 params.staggers, params.skip_last, params.random_stitch_length,
                 params.random_stitch_length_jitter, join_args(params.random_seed, i));
      if (const FillEdgeData* data = fill_graph.find_edge(edge.a, edge.b, "segment")) {
        // Once this row is sewn, the travel edges recorded as crossing it leave the travel graph,
        // so later travel does not pass over it. This changes the caller's travel graph.
        travel_graph.remove_edges_from(data->underpath_edges);
      }
    } else {
      std::vector<Stitch> more = travel(polygon, travel_graph, edge, params.running_stitch_length,
                                        params.running_stitch_tolerance, params.skip_last, params.underpath);
      stitches.insert(stitches.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    check_stop_flag();
  }
  return stitches;
}

std::vector<Point> fallback(const geos::GeometryView& polygon, double running_stitch_length,
                            double running_stitch_tolerance) {
  geos::Geometry p = single_polygon(polygon);
  if (p.is_empty()) return {};
  // Only the exterior is stitched; holes are ignored.
  std::vector<Point> exterior = points_of(p.exterior());
  return even_running_stitch(exterior, running_stitch_length, running_stitch_tolerance);
}

// ---- the whole fill

geos::Geometry pull_compensated_polygon(const geos::GeometryView& polygon, double angle, double spacing,
                                        std::pair<double, double> px, std::pair<double, double> pct) {
  std::vector<GratingRow> rows = intersect_region_with_grating(polygon, angle, spacing);
  // With no rows there is nothing to compensate.
  if (rows.empty()) return polygon.clone();
  geos::BufferParams params;
  params.quadsegs = 16;
  params.cap = geos::CapStyle::Round;
  std::vector<geos::Geometry> capsules;
  for (const GratingRow& row : rows) {
    for (const GratingRun& run : row) {
      auto [a, b] = offset_points(run.front(), run.back(), px, pct);
      // Each run, moved at its ends by offset_points, becomes a round-capped capsule of radius
      // spacing/2 + 0.01. Neighbouring rows one spacing apart therefore overlap by 0.02 and union
      // into one area.
      capsules.push_back(geos::Geometry::line_string({{a.x, a.y}, {b.x, b.y}}).buffer(spacing / 2 + 0.01, params));
    }
    check_stop_flag();
  }
  geos::Geometry merged = ensure_polygon(geos::unary_union(std::move(capsules)));
  if (merged.is_empty()) return polygon.clone();
  std::vector<Point> shell = smooth_path(points_of(merged.exterior()), 0.2);
  std::vector<std::vector<geos::Coord>> holes;
  for (const geos::GeometryView& hole : merged.interiors()) {
    geos::Geometry hole_polygon = geos::Geometry::polygon(hole);
    // Holes no larger than one spacing squared are slivers between capsules and are dropped; the
    // remaining holes are smoothed.
    if (hole_polygon.area() <= spacing * spacing) continue;
    holes.push_back(point_list_to_coordinate_list(smooth_path(points_of(hole), 1.0)));
  }
  geos::Geometry rebuilt = geos::Geometry::polygon(point_list_to_coordinate_list(shell), holes);
  geos::Geometry valid = ensure_polygon(rebuilt.make_valid());
  // If rebuilding and validation leave nothing, the unsmoothed union is returned.
  return valid.is_empty() ? merged : valid;
}

std::vector<Stitch> auto_fill(const geos::GeometryView& shape, const AutoFillParams& params) {
  // Both values are checked before any geometry work, and invalid ones throw
  // std::invalid_argument.
  require_positive(params.row_spacing, "the row spacing");
  require_positive(params.max_stitch_length, "the maximum stitch length");
  geos::Geometry polygon = single_polygon(shape);
  std::vector<Stitch> stitches;
  if (polygon.is_empty()) return stitches;

  auto fallback_stitches = [&](const geos::GeometryView& p) {
    std::vector<Stitch> out;
    for (const Point& point : fallback(p, params.running_stitch_length, params.running_stitch_tolerance)) {
      out.emplace_back(point);
    }
    return out;
  };

  auto [px0, px1] = params.pull_compensation_px;
  auto [pct0, pct1] = params.pull_compensation_percent;
  // Compensation runs only when at least one of the four values is non-zero. When a positive end
  // row spacing is set, the smaller of the two spacings is used.
  if (px0 != 0.0 || px1 != 0.0 || pct0 != 0.0 || pct1 != 0.0) {
    double spacing = params.row_spacing;
    if (params.end_row_spacing && *params.end_row_spacing > 0) spacing = std::min(spacing, *params.end_row_spacing);
    polygon = pull_compensated_polygon(polygon, params.angle, spacing, params.pull_compensation_px,
                                       params.pull_compensation_percent);
  }

  std::vector<GratingRow> rows =
      intersect_region_with_grating(polygon, params.angle, params.row_spacing, params.end_row_spacing);
  // Each fallback is a running stitch around the exterior.
  if (rows.empty()) return fallback_stitches(polygon);
  std::vector<std::vector<Point>> segments;
  for (const GratingRow& row : rows)
    for (const GratingRun& run : row) segments.push_back(run);

  FillPolygon fill_polygon(polygon);
  FillGraph fill_graph =
      build_fill_stitch_graph(fill_polygon, segments, params.starting_point, params.ending_point);
  if (fill_graph.edge_count() == 0) return fallback_stitches(polygon);
  // The walk in find_stitch_path relies on the graph being Eulerian, so this must come before it.
  graph_make_valid(fill_graph);
  FillGraph travel_graph = build_travel_graph(fill_graph, fill_polygon, params.angle, params.underpath);
  if (travel_graph.empty()) return fallback_stitches(polygon);
  std::vector<PathEdge> path = find_stitch_path(fill_graph, travel_graph, params.starting_point,
                                                params.ending_point, params.underpath);
  // The row count is rounded up to an even number, 3 becomes 4, so the gap rows end on the side
  // that fill_gap returns from.
  if (params.gap_fill_rows > 0) path = fill_gaps(path, params.gap_fill_rows + params.gap_fill_rows % 2);
  return path_to_stitches(fill_polygon, path, travel_graph, fill_graph, params);
}

}  // namespace velunda
