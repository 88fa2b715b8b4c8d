#include "stitches/pattern_outline.hpp"

#include <cmath>

#include "geos/geometry.hpp"
#include "stitches/fill_geometry.hpp"
#include "utils/geometry.hpp"

namespace velunda {

std::vector<std::vector<Point>> stitch_line_outline(const std::vector<Point>& line,
                                                    const PatternOutlineSettings& settings) {
  std::vector<geos::Coord> coords;
  for (const Point& p : line) {
    if (std::isfinite(p.x) && std::isfinite(p.y)) coords.push_back({p.x, p.y});
  }
  if (coords.size() < 2) return {};
  geos::Geometry area = geos::Geometry::line_string(coords).buffer(settings.buffer);
  if (area.is_empty()) return {};
  geos::Geometry rings = ensure_multi_line_string(area.offset_curve(-settings.inset));

  std::vector<std::vector<Point>> result;
  for (const geos::GeometryView& ring : rings.members()) {
    std::vector<geos::Coord> ring_coords = ring.coords();
    if (ring_coords.size() < 3) continue;
    if (ring_coords.front() != ring_coords.back()) ring_coords.push_back(ring_coords.front());
    if (ring_coords.size() < 4) continue;
    if (geos::Geometry::polygon(ring_coords).area() < settings.threshold) continue;
    std::vector<Point> smoothed = smooth_path(coordinate_list_to_point_list(ring_coords), settings.smoothness);
    if (smoothed.size() <= 2) continue;
    if (smoothed.front() != smoothed.back()) smoothed.push_back(smoothed.front());
    result.push_back(std::move(smoothed));
  }
  return result;
}

}  // namespace velunda
