// Path data text for point lists that the shape tools write into documents.
#pragma once

#include <string>
#include <vector>

#include "geos/geometry.hpp"
#include "utils/point.hpp"

namespace velunda {

// "M x,y L x,y ..." per polyline, each followed by " Z" when `closed`;
// polylines of no points are skipped. Numbers in their shortest form.
std::string polylines_to_path_data(const std::vector<std::vector<Point>>& polylines, bool closed);

// Every ring of the polygons (each exterior, then its holes) as closed
// polylines, in order.
std::vector<std::vector<Point>> polygon_rings(const std::vector<geos::Geometry>& polygons, bool with_holes = true);

}  // namespace velunda
