// Clamping paths into polygons and smoothing them. A fill clamps hundreds
// of travel paths into one polygon, so the clamp cuts a path at the
// boundary through a segment grid of the polygon's rings and walks the
// rings' own coordinates for detours, instead of a GEOS overlay per path;
// GEOS answers only the point-in-polygon question, through a prepared
// geometry.
#include "stitches/fill_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "stitches/running_stitch.hpp"
#include "utils/geometry.hpp"

namespace velunda {

namespace {

constexpr double DETOUR_RADIUS = 0.01;
constexpr double BOUNDARY_TOLERANCE = 1e-9;

// Whether the small areas round two points meet: each is the point grown
// by DETOUR_RADIUS with one segment per quarter circle, a diamond.
bool areas_touch(const Point& a, const Point& b) {
  return std::abs(a.x - b.x) + std::abs(a.y - b.y) <= 2 * DETOUR_RADIUS;
}

std::vector<Point> coords_of(const geos::GeometryView& g) {
  std::vector<Point> pts;
  for (const geos::Coord& c : g.coords()) pts.push_back({c.x, c.y});
  return pts;
}

double polyline_length(const std::vector<Point>& pts) {
  double len = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) len += pts[i - 1].distance(pts[i]);
  return len;
}

geos::Geometry line_of(const std::vector<Point>& pts) {
  return geos::Geometry::line_string(point_list_to_coordinate_list(pts));
}

// Where a point meets a ring: the nearest point on it and its distance
// along the ring from the ring's first coordinate.
struct RingSpot {
  std::size_t segment = 0;
  double along = 0.0;
  Point point;
  double distance = INFINITY;
};

RingSpot locate_on_ring(const std::vector<Point>& ring, const Point& p) {
  RingSpot best;
  double along = 0.0;
  for (std::size_t k = 1; k < ring.size(); ++k) {
    Point ab = ring[k] - ring[k - 1];
    double len2 = ab * ab;
    double t = len2 > 0.0 ? std::clamp(((p - ring[k - 1]) * ab) / len2, 0.0, 1.0) : 0.0;
    Point q = ring[k - 1] + ab * t;
    double d = p.distance(q);
    double seg_len = std::sqrt(len2);
    if (d < best.distance) best = {k - 1, along + seg_len * t, q, d};
    along += seg_len;
  }
  return best;
}

// The shorter way along a closed ring from the point nearest to `from` to
// the point nearest to `to`, both included. Walking the ring's own
// coordinates rather than cutting it with GEOS keeps the pieces in order
// whatever the ring's start.
std::vector<Point> walk_ring(const std::vector<Point>& ring, double length, const RingSpot& a, const RingSpot& b) {
  if (ring.size() < 2) return {};
  double forward = b.along - a.along;
  if (forward < 0) forward += length;
  std::vector<Point> out{a.point};
  std::size_t n = ring.size() - 1;  // distinct coordinates; ring[n] == ring[0]
  if (forward <= length - forward) {
    // Vertices after a's segment up to b's segment, forwards.
    std::size_t k = (a.segment + 1) % n;
    bool same_segment_ahead = a.segment == b.segment && a.along <= b.along;
    for (std::size_t steps = 0; !same_segment_ahead && steps < n; ++steps) {
      out.push_back(ring[k]);
      if (k == (b.segment % n)) break;
      k = (k + 1) % n;
    }
  } else {
    std::size_t k = a.segment % n;
    bool same_segment_behind = a.segment == b.segment && a.along >= b.along;
    for (std::size_t steps = 0; !same_segment_behind && steps < n; ++steps) {
      out.push_back(ring[k]);
      if (k == (b.segment + 1) % n) break;
      k = (k + n - 1) % n;
    }
  }
  out.push_back(b.point);
  return out;
}

}  // namespace

std::vector<Point> smooth_path(const std::vector<Point>& path, double smoothness, int iterations) {
  if (!(smoothness > 0.0) || !std::isfinite(smoothness) || path.size() < 2) return path;
  std::vector<Point> points = stitch_curve_evenly(path, 5.0 * smoothness, 2.0 * smoothness);
  std::vector<Point> next;
  for (int round = 0; round < iterations && !points.empty(); ++round) {
    next.clear();
    next.reserve(points.size() * 2);
    std::size_t n = points.size();
    for (std::size_t k = 0; k < n; ++k) {
      const Point& p = points[k];
      next.push_back(k == 0 ? p : p + (points[k - 1] - p) * 0.25);
      next.push_back(k + 1 == n ? p : p + (points[k + 1] - p) * 0.25);
    }
    points.swap(next);
  }
  std::vector<Point> result;
  result.reserve(points.size() + 2);
  result.push_back(path.front());
  result.insert(result.end(), points.begin(), points.end());
  result.push_back(path.back());
  return result;
}

PolygonClamp::PolygonClamp(const geos::GeometryView& polygon) : polygon_(polygon.clone()) {
  if (polygon_.is_empty() || !(polygon_.area() > 0.0)) return;
  // Points on the boundary or a hair outside it count as inside. A valid
  // polygon answers that itself with the boundary's segment grid for the
  // hair; an invalid one is grown by the hair, which also repairs it.
  tolerant_boundary_ = polygon_.is_valid();
  region_ = std::make_unique<geos::PreparedGeometry>(tolerant_boundary_ ? polygon_.clone()
                                                                        : polygon_.buffer(BOUNDARY_TOLERANCE));
  std::vector<SegmentIndex::Segment> edges;
  auto add_ring = [&](std::vector<Point> ring, bool hole) {
    Ring r;
    r.hole = hole;
    r.along.assign(ring.size(), 0.0);
    for (std::size_t k = 1; k < ring.size(); ++k) {
      edges.push_back({ring[k - 1], ring[k]});
      owner_.emplace_back(rings_.size(), k - 1);
      r.along[k] = r.along[k - 1] + ring[k - 1].distance(ring[k]);
    }
    r.length = r.along.empty() ? 0.0 : r.along.back();
    r.points = std::move(ring);
    rings_.push_back(std::move(r));
  };
  for (const geos::GeometryView& member : polygon_.members()) {
    if (member.type() != geos::GeometryType::Polygon || member.is_empty()) continue;
    add_ring(coords_of(member.exterior()), false);
    for (const geos::GeometryView& hole : member.interiors()) add_ring(coords_of(hole), true);
  }
  boundary_index_ = SegmentIndex(std::move(edges));
}

std::size_t PolygonClamp::border_ring(const Point& exit) const {
  // The hole the path left into, when it left into one (a hole meets the
  // small area round the exit point); else the nearest exterior.
  std::optional<std::size_t> hole;
  boundary_index_.candidates(exit.x - DETOUR_RADIUS, exit.y - DETOUR_RADIUS, exit.x + DETOUR_RADIUS,
                             exit.y + DETOUR_RADIUS, scratch_);
  for (std::size_t i : scratch_) {
    std::size_t ring = owner_[i].first;
    if (!rings_[ring].hole || rings_[ring].length <= 0.1 || (hole && *hole <= ring)) continue;
    const SegmentIndex::Segment& edge = boundary_index_.segment(i);
    if (point_segment_distance(exit, edge.a, edge.b) <= DETOUR_RADIUS) hole = ring;
  }
  if (hole) return *hole;
  std::size_t nearest = 0;
  double best = INFINITY;
  for (std::size_t r = 0; r < rings_.size(); ++r) {
    if (rings_[r].hole) continue;
    double d = spot_on_ring(r, exit).distance;
    if (d < best) {
      best = d;
      nearest = r;
    }
  }
  return nearest;
}

PolygonClamp::Spot PolygonClamp::spot_on_ring(std::size_t ring, const Point& p) const {
  if (auto nearest = boundary_index_.nearest(p); nearest && owner_[nearest->index].first == ring) {
    std::size_t segment = owner_[nearest->index].second;
    const Ring& r = rings_[ring];
    return {segment, r.along[segment] + r.points[segment].distance(nearest->point), nearest->point,
            nearest->distance};
  }
  RingSpot spot = locate_on_ring(rings_[ring].points, p);
  return {spot.segment, spot.along, spot.point, spot.distance};
}

std::vector<Point> PolygonClamp::detour(const Point& exit, const Point& entry) const {
  std::size_t ring = border_ring(exit);
  Spot a = spot_on_ring(ring, exit), b = spot_on_ring(ring, entry);
  return walk_ring(rings_[ring].points, rings_[ring].length, RingSpot{a.segment, a.along, a.point, a.distance},
                   RingSpot{b.segment, b.along, b.point, b.distance});
}

PolygonClamp::PolygonClamp(PolygonClamp&&) noexcept = default;
PolygonClamp& PolygonClamp::operator=(PolygonClamp&&) noexcept = default;
PolygonClamp::~PolygonClamp() = default;

namespace {

struct Cut {
  std::size_t segment;
  double t;
  Point point;
};

// Where the segment p-q meets the segment a-b: one point (a crossing or a
// touch) or, when they overlap on a line, both ends of the overlap.
void add_cuts(std::size_t k, const Point& p, const Point& q, const Point& a, const Point& b, std::vector<Cut>& cuts) {
  Point r = q - p, s = b - a;
  double denom = r.x * s.y - r.y * s.x;
  Point ap = a - p;
  double len2 = r * r;
  if (!(len2 > 0.0)) return;
  if (denom == 0.0) {
    // Parallel: only an overlap on one line counts.
    if (ap.x * r.y - ap.y * r.x != 0.0) return;
    for (const Point& end : {a, b}) {
      double t = ((end - p) * r) / len2;
      if (t >= 0.0 && t <= 1.0) cuts.push_back({k, t, end});
    }
    for (const Point& end : {p, q}) {
      double u = (s * s) > 0.0 ? ((end - a) * s) / (s * s) : -1.0;
      if (u >= 0.0 && u <= 1.0) cuts.push_back({k, end == p ? 0.0 : 1.0, end});
    }
    return;
  }
  double t = (ap.x * s.y - ap.y * s.x) / denom;
  double u = (ap.x * r.y - ap.y * r.x) / denom;
  // A touch computed a hair beyond an end is still a touch.
  constexpr double eps = 1e-9;
  if (t < -eps || t > 1.0 + eps || u < -eps || u > 1.0 + eps) return;
  t = std::clamp(t, 0.0, 1.0);
  Point x = t == 0.0 ? p : (t == 1.0 ? q : (u <= 0.0 ? a : (u >= 1.0 ? b : p + r * t)));
  cuts.push_back({k, t, x});
}

}  // namespace

// The path is cut wherever it meets the boundary (found through a segment
// grid rather than a GEOS overlay: a fill clamps hundreds of travel paths),
// and each piece is inside or outside as a whole, judged at its middle.
// Pieces running along the boundary count as inside, where an overlay would
// have dropped them and the walk below put the same border back.
std::vector<Point> PolygonClamp::clamp(const std::vector<Point>& path) const {
  if (path.size() < 2 || !region_) return path;
  for (const Point& p : path) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return path;
  }
  try {
    return clamp_cut(path);
  } catch (const geos::GeosError&) {
    return path;
  }
}

std::vector<Point> PolygonClamp::clamp_cut(const std::vector<Point>& path) const {
  std::vector<Cut> cuts;
  for (std::size_t k = 0; k + 1 < path.size(); ++k) {
    const Point& p = path[k];
    const Point& q = path[k + 1];
    constexpr double pad = 1e-9;
    boundary_index_.candidates(std::min(p.x, q.x) - pad, std::min(p.y, q.y) - pad, std::max(p.x, q.x) + pad,
                               std::max(p.y, q.y) + pad, scratch_);
    for (std::size_t i : scratch_) {
      const SegmentIndex::Segment& edge = boundary_index_.segment(i);
      add_cuts(k, p, q, edge.a, edge.b, cuts);
    }
  }
  std::sort(cuts.begin(), cuts.end(),
            [](const Cut& a, const Cut& b) { return std::tie(a.segment, a.t) < std::tie(b.segment, b.t); });

  std::vector<std::vector<Point>> pieces;
  std::vector<Point> current{path.front()};
  std::size_t next_cut = 0;
  for (std::size_t k = 0; k + 1 < path.size(); ++k) {
    for (; next_cut < cuts.size() && cuts[next_cut].segment == k; ++next_cut) {
      const Point& x = cuts[next_cut].point;
      if (x != current.back()) current.push_back(x);
      if (current.size() < 2) continue;
      pieces.push_back(std::move(current));
      current = {x};
    }
    if (path[k + 1] != current.back()) current.push_back(path[k + 1]);
  }
  if (current.size() >= 2) pieces.push_back(std::move(current));

  auto point_inside = [&](const Point& p) {
    if (region_->covers(geos::Geometry::point(p.x, p.y))) return true;
    if (!tolerant_boundary_) return false;
    auto nearest = boundary_index_.nearest(p);
    return nearest && nearest->distance <= BOUNDARY_TOLERANCE;
  };
  // A piece does not meet the boundary between its ends, so one point of it
  // decides: the middle of its longest segment, since a piece may begin
  // with a sliver of a segment lying on the boundary itself.
  auto inside = [&](const std::vector<Point>& piece) {
    if (piece.size() < 2) return point_inside(piece.front());
    std::size_t longest = 0;
    double longest_length = -1.0;
    for (std::size_t i = 0; i + 1 < piece.size(); ++i) {
      double len = piece[i].distance(piece[i + 1]);
      if (len > longest_length) {
        longest_length = len;
        longest = i;
      }
    }
    return point_inside(piece[longest] + (piece[longest + 1] - piece[longest]) * 0.5);
  };
  std::vector<char> piece_inside(pieces.size());
  bool all_inside = true;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    piece_inside[i] = inside(pieces[i]);
    all_inside = all_inside && piece_inside[i];
  }
  if (all_inside) return path;

  std::vector<std::vector<Point>> result;
  std::optional<Point> last_inside;
  bool was_inside = false;
  auto visit = [&](std::vector<Point> item, bool is_inside) {
    if (!is_inside) {
      was_inside = false;
      return;
    }
    const Point entry = item.front();
    if (last_inside && (!was_inside || entry.distance(*last_inside) > DETOUR_RADIUS) &&
        !areas_touch(*last_inside, entry)) {
      std::vector<Point> way = detour(*last_inside, entry);
      if (!way.empty()) result.push_back(std::move(way));
    }
    last_inside = item.back();
    result.push_back(std::move(item));
    was_inside = true;
  };
  visit({path.front()}, point_inside(path.front()));
  for (std::size_t i = 0; i < pieces.size(); ++i) visit(std::move(pieces[i]), piece_inside[i]);
  visit({path.back()}, point_inside(path.back()));
  if (result.empty()) return clamp_fully_external_path(path, polygon_);
  return segments_to_path(result);
}

std::vector<Point> clamp_path_to_polygon(const std::vector<Point>& path, const geos::GeometryView& polygon) {
  return PolygonClamp(polygon).clamp(path);
}

std::vector<geos::Geometry> path_to_segments(const std::vector<Point>& path) {
  std::vector<geos::Geometry> segments;
  for (std::size_t i = 1; i < path.size(); ++i) segments.push_back(line_of({path[i - 1], path[i]}));
  return segments;
}

std::vector<Point> segments_to_path(const std::vector<std::vector<Point>>& pieces) {
  std::vector<Point> out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto& piece = pieces[i];
    if (piece.empty()) continue;
    if (out.empty() || piece.size() == 1) {
      out.insert(out.end(), piece.begin(), piece.end());
    } else {
      out.insert(out.end(), piece.begin() + 1, piece.end());
    }
  }
  return out;
}

std::vector<std::vector<Point>> fix_starting_point(std::vector<std::vector<Point>> pieces) {
  if (pieces.size() != 3) return pieces;
  std::vector<Point> joined = pieces[2];
  if (!pieces[0].empty()) joined.insert(joined.end(), pieces[0].begin() + 1, pieces[0].end());
  return {std::move(pieces[1]), std::move(joined)};
}

std::vector<Point> adjust_line_end(std::vector<Point> line, const geos::GeometryView& target) {
  if (line.size() < 2) return line;
  double to_last = geos::Geometry::point(line.back().x, line.back().y).distance(target);
  double to_first = geos::Geometry::point(line.front().x, line.front().y).distance(target);
  if (!(to_last < to_first)) std::reverse(line.begin(), line.end());
  return line;
}

geos::Geometry find_border(const geos::GeometryView& polygon, const geos::GeometryView& area) {
  // A hole counts when it meets the area at all: a detour around a hole
  // starts where the path crossed into it, i.e. inside the small area.
  std::vector<geos::GeometryView> polygons;
  if (polygon.type() == geos::GeometryType::Polygon) {
    polygons.push_back(polygon);
  } else {
    for (const geos::GeometryView& member : polygon.members()) {
      if (member.type() == geos::GeometryType::Polygon && !member.is_empty()) polygons.push_back(member);
    }
  }
  for (const geos::GeometryView& p : polygons) {
    for (const geos::GeometryView& hole : p.interiors()) {
      if (hole.length() > 0.1 && hole.intersects(area)) return hole.clone();
    }
  }
  if (polygons.empty()) return geos::Geometry::empty(geos::GeometryType::LineString);
  const geos::GeometryView* nearest = &polygons.front();
  double best = INFINITY;
  for (const geos::GeometryView& p : polygons) {
    double d = p.exterior().distance(area);
    if (d < best) {
      best = d;
      nearest = &p;
    }
  }
  return nearest->exterior().clone();
}

std::vector<Point> clamp_fully_external_path(const std::vector<Point>& path, const geos::GeometryView& polygon) {
  if (path.empty()) return path;
  geos::Geometry largest = ensure_polygon(polygon);
  if (largest.is_empty()) return path;
  std::vector<Point> exterior = coords_of(largest.exterior());
  Point start = locate_on_ring(exterior, path.front()).point;
  Point end = locate_on_ring(exterior, path.back()).point;
  // Ends that meet the border at (nearly) one place need no walk round it.
  if (areas_touch(start, end)) return {start, end};
  return walk_ring(exterior, polyline_length(exterior), locate_on_ring(exterior, start), locate_on_ring(exterior, end));
}

}  // namespace velunda
