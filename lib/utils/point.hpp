// Point: the 2D vector of two doubles that every stitch algorithm speaks.
#pragma once

#include <cmath>
#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

namespace velunda {

// A plain value type with public fields; a default-constructed point is the origin. All arithmetic
// is componentwise, except operator* between two points, which is the dot product.
struct Point {
  double x = 0.0;
  double y = 0.0;

  constexpr Point() = default;
  constexpr Point(double x_, double y_) : x(x_), y(y_) {}

  // The pair's first member becomes x and its second becomes y.
  static constexpr Point from_tuple(const std::pair<double, double>& t) { return {t.first, t.second}; }

  constexpr Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
  constexpr Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
  constexpr Point operator-() const { return {-x, -y}; }
  constexpr Point mul(double s) const { return {x * s, y * s}; }
  constexpr Point operator*(double s) const { return mul(s); }
  // Dot product.
  constexpr double operator*(const Point& o) const { return x * o.x + y * o.y; }
  // Multiplies by the reciprocal, so dividing by zero yields infinite or NaN components instead of
  // throwing.
  constexpr Point operator/(double s) const { return mul(1.0 / s); }
  Point& operator+=(const Point& o) { x += o.x; y += o.y; return *this; }
  Point& operator-=(const Point& o) { x -= o.x; y -= o.y; return *this; }
  // Compares both doubles exactly, with no tolerance.
  constexpr bool operator==(const Point& o) const = default;

  double length() const { return std::hypot(x, y); }
  double distance(const Point& o) const { return (o - *this).length(); }
  // The zero vector has no direction, so it returns the zero vector instead of dividing by zero.
  Point unit() const {
    double len = length();
    return len == 0.0 ? Point{} : mul(1.0 / len);
  }
  double angle() const { return std::atan2(y, x); }
  // Turns the point a quarter turn counter-clockwise in a y-up frame: (1, 0) becomes (0, 1).
  constexpr Point rotate_left() const { return {-y, x}; }
  // The angle is in radians, counter-clockwise: rotating (1, 0) by pi/2 gives (cos, sin), about
  // (0, 1).
  Point rotate(double angle) const {
    double c = std::cos(angle), s = std::sin(angle);
    return {x * c - y * s, y * c + x * s};
  }
  constexpr Point scale(double sx, double sy) const { return {x * sx, y * sy}; }
  // Rounds both components to the nearest integer, ties to even.
  Point as_int() const { return {std::nearbyint(x), std::nearbyint(y)}; }
  constexpr std::pair<double, double> as_tuple() const { return {x, y}; }
  static constexpr std::size_t size() { return 2; }
  // Together with size(), this lets a Point be read like a two-element sequence; any index other
  // than 0 or 1 throws.
  double operator[](std::size_t i) const {
    if (i == 0) return x;
    if (i == 1) return y;
    throw std::out_of_range("Point index out of range");
  }

  // "(x, y)" with three decimals each.
  std::string to_string() const;
};

// Lets the scalar stand on the left: 2 * p equals p * 2.
constexpr Point operator*(double s, const Point& p) { return p.mul(s); }

std::ostream& operator<<(std::ostream& os, const Point& p);

}  // namespace velunda
