// Segment crossings with circles and lines, in the closed forms the running
// stitch sleeve needs.
#include "stitches/cut_segment.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace velunda {

namespace {

// How far t may stray past 0 or 1 before the checked routines throw.
constexpr double T_SLACK = 1e-6;

// Solves |p + t·d|² = r² and takes the larger root, the crossing nearer b. Example: origin (0,0),
// r 1, a (0,0), b (2,0) give pd 0, dd 4 and discriminant 4, so t = (2 − 0)/4 = 0.5, the point
// (1,0).
double circle_parameter(const Point& origin, double r, const Point& a, const Point& b,
                        bool absorb_rounding) {
  Point p = a - origin;
  Point d = b - a;
  double pd = p * d;
  double dd = d * d;
  double discriminant = pd * pd + r * r * dd - (p * p) * dd;
  // A point inside the circle guarantees a non-negative discriminant; only
  // rounding makes it dip below zero.
  if (absorb_rounding && discriminant < 0) discriminant = 0;
  // When a equals b, dd is zero and t comes out NaN or infinite; a negative discriminant left
  // unclamped gives NaN.
  return (std::sqrt(discriminant) - pd) / dd;
}

[[noreturn]] void throw_out_of_segment(const char* routine, double t) {
  std::ostringstream message;
  message << routine << ": parameter t = " << t << " lies outside the segment";
  throw std::logic_error(message.str());
}

bool within_segment(double t) { return t >= -T_SLACK && t <= 1.0 + T_SLACK; }

}  // namespace

double circle_crossing_parameter(const Point& origin, double r, const Point& a, const Point& b) {
  return circle_parameter(origin, r, a, b, false);
}

double angle_crossing_parameter(const Point& origin, double angle, const Point& a, const Point& b) {
  Point p = a - origin;
  Point d = b - a;
  Point c{std::cos(angle), std::sin(angle)};
  // Sets the cross product of (p + t·d) with the direction c to zero and solves for t; a segment
  // parallel to the line makes the denominator zero.
  return (p.y * c.x - p.x * c.y) / (d.x * c.y - d.y * c.x);
}

Point cut_segment_with_circle(const Point& origin, double r, const Point& a, const Point& b) {
  double t = circle_crossing_parameter(origin, r, a, b);
  if (!within_segment(t)) throw_out_of_segment("cut_segment_with_circle", t);
  return a + (b - a) * t;
}

Point cut_segment_with_angle(const Point& origin, double angle, const Point& a, const Point& b) {
  double t = angle_crossing_parameter(origin, angle, a, b);
  if (!within_segment(t)) throw_out_of_segment("cut_segment_with_angle", t);
  return a + (b - a) * t;
}

Point point_on_segment_at_distance(const Point& origin, double r, const Point& a, const Point& b) {
  double t = circle_parameter(origin, r, a, b, true);
  if (std::isnan(t)) return a;
  t = std::clamp(t, 0.0, 1.0);
  // Returning b itself avoids the rounding of a + (b − a)·1.
  if (t == 1.0) return b;
  return a + (b - a) * t;
}

}  // namespace velunda
