// Where a segment a-b meets a circle around an origin, or a line through the
// origin. The sleeve of the running stitch uses these to end a stitch on the
// path.
#pragma once

#include "utils/point.hpp"

namespace velunda {

// The point of segment a-b at distance r from origin (the crossing nearer to
// b when the segment enters and leaves the circle). A crossing parameter
// outside the segment (beyond 1e-6 either side) is an internal error
// (std::logic_error): the caller promised that a lies within the circle and
// b on or beyond it.
Point cut_segment_with_circle(const Point& origin, double r, const Point& a, const Point& b);

// The point of segment a-b on the line through origin with direction angle
// (radians). A crossing outside the segment is an internal error
// (std::logic_error).
Point cut_segment_with_angle(const Point& origin, double angle, const Point& a, const Point& b);

// The raw crossing parameters t of the two routines above (the point is
// a + (b - a)·t), without the range check; NaN or infinite when there is no
// single crossing (a == b, parallel lines, a circle missed).
double circle_crossing_parameter(const Point& origin, double r, const Point& a, const Point& b);
double angle_crossing_parameter(const Point& origin, double angle, const Point& a, const Point& b);

// The forgiving form used while stitching: the crossing with the circle,
// with rounding errors absorbed (a tangent segment touches, t is kept inside
// the segment, an undefined t gives a). It never throws, so a nearly
// degenerate drawing cannot abort a whole design.
Point point_on_segment_at_distance(const Point& origin, double r, const Point& a, const Point& b);

}  // namespace velunda
