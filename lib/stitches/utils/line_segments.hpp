// Lines of several strokes cut where they cross, touch or come close, so
// that the routing graph gets a node wherever the needle may change from
// one line to another.
#pragma once

#include <vector>

#include "utils/point.hpp"

namespace velunda {

// One polyline and the index of the element it belongs to.
struct ElementLine {
  std::vector<Point> points;
  int element = -1;
};

// Lines closer than this are cut at their nearest points.
inline constexpr double LINE_SPLIT_DISTANCE = 50.0;
// Pieces this short or shorter are dropped.
inline constexpr double MIN_PIECE_LENGTH = 0.1;

// Every line cut at its own crossings, then every piece cut where it meets
// another piece (crossings, touching points, the vertices of overlaps) and,
// for pieces closer than LINE_SPLIT_DISTANCE that do not touch, at their
// nearest points. Non-finite points and repeated points are dropped first.
std::vector<ElementLine> split_lines_at_crossings(const std::vector<ElementLine>& lines);

// Helpers shared with the router.
double line_length(const std::vector<Point>& points);
// The distance along the line of the point of the line nearest to p.
double project_onto_line(const std::vector<Point>& points, const Point& p);
// The part of the line between two distances along it (start < end).
std::vector<Point> line_substring(const std::vector<Point>& points, double start, double end);

}  // namespace velunda
