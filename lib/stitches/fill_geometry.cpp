// Clamping paths into polygons and smoothing them. Clamping cuts the path
// at the polygon's boundary with GEOS and walks the pieces, bridging every
// stretch outside along the border; a path that stays inside is recognised
// first with a prepared containment test, which is the common case for
// travel inside a fill and avoids the overlay altogether.
#include "stitches/fill_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "stitches/running_stitch.hpp"
#include "utils/geometry.hpp"

namespace velunda {

namespace {

constexpr double DETOUR_RADIUS = 0.01;

geos::Geometry small_area(const Point& p) {
  geos::BufferParams params;
  params.quadsegs = 1;
  return geos::Geometry::point(p.x, p.y).buffer(DETOUR_RADIUS, params);
}

std::vector<Point> coords_of(const geos::GeometryView& g) {
  std::vector<Point> pts;
  for (const geos::Coord& c : g.coords()) pts.push_back({c.x, c.y});
  return pts;
}

std::vector<std::vector<Point>> line_pieces(const geos::GeometryView& g) {
  std::vector<std::vector<Point>> pieces;
  geos::Geometry lines = ensure_multi_line_string(g);
  for (const geos::GeometryView& line : lines.members()) {
    std::vector<Point> pts = coords_of(line);
    if (!pts.empty()) pieces.push_back(std::move(pts));
  }
  return pieces;
}

double polyline_length(const std::vector<Point>& pts) {
  double len = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) len += pts[i - 1].distance(pts[i]);
  return len;
}

geos::Geometry line_of(const std::vector<Point>& pts) {
  return geos::Geometry::line_string(point_list_to_coordinate_list(pts));
}

// The shortest piece of `border` outside the two areas, ending near `to`.
std::optional<std::vector<Point>> border_detour(const geos::GeometryView& border, const geos::Geometry& from,
                                                const geos::Geometry& to) {
  geos::Geometry cut = border.difference(from.union_with(to));
  std::vector<std::vector<Point>> pieces = fix_starting_point(line_pieces(cut));
  if (pieces.empty()) return std::nullopt;
  auto shortest = std::min_element(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
    return polyline_length(a) < polyline_length(b);
  });
  return adjust_line_end(std::move(*shortest), to);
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
  boundary_ = polygon_.boundary();
  region_ = std::make_unique<geos::PreparedGeometry>(polygon_.buffer(1e-9));
}

PolygonClamp::PolygonClamp(PolygonClamp&&) noexcept = default;
PolygonClamp& PolygonClamp::operator=(PolygonClamp&&) noexcept = default;
PolygonClamp::~PolygonClamp() = default;

std::vector<Point> PolygonClamp::clamp(const std::vector<Point>& path) const {
  if (path.size() < 2 || !region_) return path;
  std::vector<std::vector<Point>> pieces;
  try {
    geos::Geometry line = line_of(path);
    if (region_->contains(line)) return path;
    pieces = line_pieces(line.difference(boundary_));
  } catch (const geos::GeosError&) {
    return path;
  }
  if (pieces.size() == 1 && region_->contains(line_of(pieces.front()))) return path;

  std::vector<std::vector<Point>> items;
  items.reserve(pieces.size() + 2);
  items.push_back({path.front()});
  for (auto& piece : pieces) items.push_back(std::move(piece));
  items.push_back({path.back()});

  std::vector<std::vector<Point>> result;
  std::optional<Point> last_inside;
  bool was_inside = false;
  for (auto& item : items) {
    geos::Geometry g = item.size() == 1 ? geos::Geometry::point(item[0].x, item[0].y) : line_of(item);
    if (!region_->contains(g)) {
      was_inside = false;
      continue;
    }
    const Point entry = item.front();
    if (last_inside && (!was_inside || entry.distance(*last_inside) > DETOUR_RADIUS)) {
      try {
        geos::Geometry exit_area = small_area(*last_inside);
        geos::Geometry entry_area = small_area(entry);
        if (!exit_area.intersects(entry_area)) {
          geos::Geometry border = find_border(polygon_, exit_area);
          if (auto detour = border_detour(border, exit_area, entry_area)) result.push_back(std::move(*detour));
        }
      } catch (const geos::GeosError&) {
        // No detour: the stitches go straight from exit to entry.
      }
    }
    last_inside = item.back();
    result.push_back(std::move(item));
    was_inside = true;
  }
  if (result.empty()) {
    try {
      return clamp_fully_external_path(path, polygon_);
    } catch (const geos::GeosError&) {
      return path;
    }
  }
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
  geos::Geometry exterior = largest.exterior().clone();
  auto nearest_on_exterior = [&](const Point& p) {
    auto [on_ring, unused] = exterior.nearest_points(geos::Geometry::point(p.x, p.y));
    (void)unused;
    return Point{on_ring.x, on_ring.y};
  };
  Point start = nearest_on_exterior(path.front());
  Point end = nearest_on_exterior(path.back());
  geos::Geometry start_area = small_area(start);
  geos::Geometry end_area = small_area(end);
  // Ends that meet the border at (nearly) one place need no walk round it.
  if (start_area.intersects(end_area)) return {start, end};
  if (auto detour = border_detour(exterior, start_area, end_area)) return *detour;
  return {start, end};
}

}  // namespace velunda
