// Small 2D value types of the document model: vectors, segments and the
// crossing of a straight line with a cubic Bézier curve.
#pragma once

#include <cmath>
#include <vector>

namespace velunda::host {

struct Vector2d {
  double x = 0.0;
  double y = 0.0;

  constexpr Vector2d() = default;
  constexpr Vector2d(double x_, double y_) : x(x_), y(y_) {}

  constexpr Vector2d operator+(const Vector2d& o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2d operator-(const Vector2d& o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2d operator-() const { return {-x, -y}; }
  constexpr Vector2d operator*(double s) const { return {x * s, y * s}; }
  constexpr Vector2d operator/(double s) const { return {x / s, y / s}; }
  Vector2d& operator+=(const Vector2d& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vector2d& operator-=(const Vector2d& o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr bool operator==(const Vector2d&) const = default;

  constexpr double dot(const Vector2d& o) const { return x * o.x + y * o.y; }
  constexpr double cross(const Vector2d& o) const { return x * o.y - y * o.x; }
  double length() const { return std::hypot(x, y); }
  // Angle to the x axis in radians, in (-pi, pi].
  double angle() const { return std::atan2(y, x); }
  double distance(const Vector2d& o) const { return (*this - o).length(); }
  bool is_close(const Vector2d& o, double tolerance = 1e-9) const {
    return std::abs(x - o.x) <= tolerance && std::abs(y - o.y) <= tolerance;
  }
};

constexpr Vector2d operator*(double s, const Vector2d& v) {
  return v * s;
}

struct Segment {
  Vector2d start;
  Vector2d end;

  Vector2d vector() const { return end - start; }
  double length() const { return vector().length(); }
  double angle() const { return vector().angle(); }
  Vector2d point_at(double t) const { return start + vector() * t; }
  // The parameter of the projection of `p` on the infinite line (0 at start, 1 at end).
  double project(const Vector2d& p) const;
  double distance_to(const Vector2d& p) const;  // to the finite segment
};

struct CubicBezier {
  Vector2d p0, p1, p2, p3;
  Vector2d point_at(double t) const;
  Vector2d derivative_at(double t) const;
};

struct Crossing {
  double t;  // parameter on the curve, in [0, 1]
  double s;  // parameter on the line (0 at its start, 1 at its end)
  Vector2d point;
};

// The points where the infinite line through `line` crosses the curve,
// ordered by t. With `within_segment` only crossings with s in [0, 1] count.
std::vector<Crossing> line_cubic_crossings(const Segment& line, const CubicBezier& curve,
                                           bool within_segment = false);

// Real roots of a*t^3 + b*t^2 + c*t + d in [0, 1] (degenerate cases fall back
// to the quadratic and linear forms), ascending, duplicates merged.
std::vector<double> cubic_roots_in_unit_interval(double a, double b, double c, double d);

}  // namespace velunda::host
