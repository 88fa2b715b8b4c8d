// Geometry helpers shared by the stitch algorithms: conversions between GEOS
// geometries and points, normalisation of GEOS results to one expected type,
// cutting lines at distances, and the pull-compensation offset of a pair of
// points.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "geos/geometry.hpp"
#include "utils/point.hpp"

namespace velunda {

// ---- conversions

std::vector<Point> line_string_to_point_list(const geos::GeometryView& line);
std::vector<Point> coordinate_list_to_point_list(const std::vector<std::pair<double, double>>& list);
std::vector<Point> coordinate_list_to_point_list(const std::vector<geos::Coord>& list);
Point from_geos_point(const geos::GeometryView& point);
std::vector<geos::Coord> point_list_to_coordinate_list(const std::vector<Point>& points);

// ---- normalisation of any GEOS geometry to one type

// Line strings (rings become line strings) of the input, in order; members
// of collections are searched recursively, other types are dropped. With
// min_size > 0 only lines longer than min_size are kept.
geos::Geometry ensure_multi_line_string(const geos::GeometryView& thing, double min_size = 0);
// The same for polygons; with min_size > 0 only those of larger area are kept.
geos::Geometry ensure_multi_polygon(const geos::GeometryView& thing, double min_size = 0);
geos::Geometry ensure_multi_point(const geos::GeometryView& thing);
// Collections as they are, multi-geometries as a collection of their
// members, any other geometry as a collection of one.
geos::Geometry ensure_geometry_collection(const geos::GeometryView& thing);
// A polygon as it is; of several polygons the one with the largest area
// (the earlier on a tie); an empty polygon when there is none.
geos::Geometry ensure_polygon(const geos::GeometryView& thing);

// ---- lines

using LinePiece = std::optional<geos::Geometry>;

// Cuts a line in two at a distance along it (a fraction of its length when
// normalized). A distance at or before the start gives (absent, line), at or
// beyond the end (line, absent). A cut on a vertex shares that vertex.
std::pair<LinePiece, LinePiece> cut(const geos::GeometryView& line, double distance,
                                    bool normalized = false);
// Cuts at several distances; always one piece more than distances. Cuts that
// fall beyond the end give absent pieces, gathered at the end of the result;
// a cut right at the start of the remaining line leaves an absent piece in
// its place.
std::vector<LinePiece> cut_multiple(const geos::GeometryView& line, std::vector<double> distances,
                                    bool normalized = false);
// The same closed ring, starting at the point at `distance` along it.
geos::Geometry roll_linear_ring(const geos::GeometryView& ring, double distance);
geos::Geometry reverse_line_string(const geos::GeometryView& line);

// Moves two points apart along their connecting line (negative values move
// them together, but never past each other: they meet at most). Each pair
// holds the value for pos1 first, for pos2 second.
std::pair<Point, Point> offset_points(const Point& pos1, const Point& pos2,
                                      std::pair<double, double> offset_px,
                                      std::pair<double, double> offset_proportional);

}  // namespace velunda
