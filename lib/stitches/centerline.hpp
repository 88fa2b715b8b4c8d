// Centre lines of fill shapes: the medial axis taken from the Voronoi
// diagram of the densely resampled outline, with the short spurs that the
// corners produce removed and forked ends joined; polygons split by cut
// lines; and the closing of the gaps that cuts leave between centre lines.
//
// Lengths are user units.
#pragma once

#include <vector>

#include "geos/geometry.hpp"
#include "utils/point.hpp"

namespace velunda {

// Polygons smaller than this (square user units) get no centre line.
inline constexpr double CENTERLINE_MIN_AREA = 0.5;

// The polygonal pieces of `shape` (a polygon or multipolygon) on either side
// of the line; a line that does not cross a polygon leaves it whole.
std::vector<geos::Geometry> split_polygons_by_line(const geos::GeometryView& shape, const geos::GeometryView& line);

// The centre lines of one polygon; spurs and forked ends up to `threshold`
// long count as noise. Empty when the polygon is too small or the diagram
// leaves nothing.
std::vector<std::vector<Point>> polygon_centerline(const geos::GeometryView& polygon, double threshold);

// Lines whose start or end lies within 1 of a cut line are extended
// backwards along their end segment by their distance to the other lines
// and then moved onto the nearest point of the others, so that lines cut
// apart meet again.
std::vector<std::vector<Point>> close_centerline_gaps(std::vector<std::vector<Point>> lines,
                                                      const std::vector<geos::Geometry>& cut_lines);

}  // namespace velunda
