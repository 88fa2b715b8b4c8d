/*
 * Turns lines of stitch points back into closed outline rings. Each line, with its non-finite
 * points dropped, is buffered into a thin area; the areas are unioned and oriented, and every
 * shell and hole ring is offset by the inset as a line. Rings enclosing less than the threshold
 * area are discarded, and the rest are smoothed, closed again and, if asked, simplified.
 * stitch_line_outline is the one-line case of stitch_lines_outline.
 */
#include "stitches/pattern_outline.hpp"

#include <cmath>

#include "geos/geometry.hpp"
#include "stitches/fill_geometry.hpp"
#include "stitches/polyline.hpp"
#include "utils/geometry.hpp"

namespace velunda {

std::vector<std::vector<Point>> stitch_line_outline(const std::vector<Point>& line,
                                                    const PatternOutlineSettings& settings) {
  return stitch_lines_outline({line}, settings);
}

std::vector<std::vector<Point>> stitch_lines_outline(const std::vector<std::vector<Point>>& lines,
                                                     const PatternOutlineSettings& settings) {
  std::vector<geos::Geometry> thickened;
  for (const auto& line : lines) {
    std::vector<geos::Coord> coords;
    for (const Point& p : line) {
      if (std::isfinite(p.x) && std::isfinite(p.y)) coords.push_back({p.x, p.y});
    }
    // A line string needs two points, so a line with fewer finite points is skipped and adds no
    // area.
    if (coords.size() < 2) continue;
    thickened.push_back(geos::Geometry::line_string(coords).buffer(settings.buffer));
  }
  if (thickened.empty()) return {};
  // A single area is used as it is, with no union; orient_polygons sets the shell and hole
  // directions that the offsets below rely on.
  geos::Geometry area = (thickened.size() == 1 ? std::move(thickened.front()) : geos::unary_union(std::move(thickened)))
                            .orient_polygons();
  if (area.is_empty()) return {};
  // Each ring is offset as a line: lines of stitches are far thinner than
  // the inset would allow an area to be, but the rings around and inside
  // them stay. Shells run counter-clockwise and holes clockwise, so the left
  // side is always the covered side.
  std::vector<geos::Geometry> rings;
  for (const geos::GeometryView& polygon : area.members()) {
    if (polygon.type() != geos::GeometryType::Polygon || polygon.is_empty()) continue;
    std::vector<geos::GeometryView> boundary = {polygon.exterior()};
    for (const geos::GeometryView& hole : polygon.interiors()) boundary.push_back(hole);
    for (const geos::GeometryView& ring : boundary) {
      geos::Geometry line = geos::Geometry::line_string(ring.coords());
      // An inset of 0 keeps the ring unchanged. An offset curve can come back as several pieces,
      // so it is turned into a multi line string and each piece becomes its own ring.
      geos::Geometry offset = settings.inset != 0.0 ? line.offset_curve(settings.inset) : line;
      geos::Geometry lines = ensure_multi_line_string(offset);
      for (geos::Geometry& part : lines.geometries()) rings.push_back(std::move(part));
    }
  }

  std::vector<std::vector<Point>> result;
  for (const geos::Geometry& ring : rings) {
    std::vector<geos::Coord> ring_coords = ring.coords();
    // A polygon needs at least four coordinates with the first repeated last, e.g. three open
    // coordinates become four once closed; fewer cannot enclose area.
    if (ring_coords.size() < 3) continue;
    if (ring_coords.front() != ring_coords.back()) ring_coords.push_back(ring_coords.front());
    if (ring_coords.size() < 4) continue;
    // The area test uses the ring before smoothing.
    if (geos::Geometry::polygon(ring_coords).area() < settings.threshold) continue;
    std::vector<Point> smoothed = smooth_path(coordinate_list_to_point_list(ring_coords), settings.smoothness);
    if (smoothed.size() <= 2) continue;
    if (smoothed.front() != smoothed.back()) smoothed.push_back(smoothed.front());
    if (settings.simplify > 0.0) {
      std::vector<Point> simplified = simplify_line(smoothed, settings.simplify);
      // A closed ring simplified to three points or fewer only runs out and back, so it is
      // dropped.
      if (simplified.size() <= 3) continue;
      smoothed = std::move(simplified);
    }
    result.push_back(std::move(smoothed));
  }
  return result;
}

}  // namespace velunda
