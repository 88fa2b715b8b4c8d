/*
 * Builds SVG path data text from polylines and reads polygon rings out of GEOS geometries.
 */
#include "svg/path_data.hpp"

#include "utils/geometry.hpp"
#include "utils/svg_number.hpp"

namespace velunda {

std::string polylines_to_path_data(const std::vector<std::vector<Point>>& polylines, bool closed) {
  std::string d;
  for (const auto& line : polylines) {
    if (line.empty()) continue;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (!d.empty()) d += ' ';
      // "M " comes before the first point and "L " before the second; later points rely on the
      // implicit lineto, so three points give "M 0,0 L 1,0 2,1".
      d += i == 0 ? "M " : (i == 1 ? "L " : "");
      d += svg_number_text(line[i].x) + "," + svg_number_text(line[i].y);
    }
    if (closed) d += " Z";
  }
  return d;
}

std::vector<std::vector<Point>> polygon_rings(const std::vector<geos::Geometry>& polygons, bool with_holes) {
  std::vector<std::vector<Point>> rings;
  for (const auto& polygon : polygons) {
    for (const geos::GeometryView& member : polygon.members()) {
      // Members that are not polygons, and empty polygons, add no rings.
      if (member.type() != geos::GeometryType::Polygon || member.is_empty()) continue;
      rings.push_back(line_string_to_point_list(member.exterior()));
      if (!with_holes) continue;
      for (const geos::GeometryView& hole : member.interiors()) rings.push_back(line_string_to_point_list(hole));
    }
  }
  return rings;
}

}  // namespace velunda
