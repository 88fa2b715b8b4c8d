// The 2x3 affine transform of SVG:
//   | a c e |
//   | b d f |
//   | 0 0 1 |
#pragma once

#include <string>
#include <string_view>

#include "host/vector.hpp"

namespace velunda::host {

struct Transform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  constexpr Transform() = default;
  constexpr Transform(double a_, double b_, double c_, double d_, double e_, double f_)
      : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_) {}

  static Transform translate(double tx, double ty = 0) { return {1, 0, 0, 1, tx, ty}; }
  static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Transform scale(double s) { return scale(s, s); }
  // Rotation by `degrees` (clockwise on screen, as in SVG) about (cx, cy).
  static Transform rotate(double degrees, double cx = 0, double cy = 0);
  static Transform skew_x(double degrees);
  static Transform skew_y(double degrees);

  // Strict reading of a transform attribute value: a list of matrix(),
  // translate(), scale(), rotate(), skewX() and skewY() separated by white
  // space and/or commas. Empty text is the identity. Anything else throws
  // ValueError naming the fault.
  static Transform parse(std::string_view text);
  // The reading used for element attributes: text that parse() refuses is
  // treated as the identity, as renderers ignore a broken transform.
  static Transform parse_lenient(std::string_view text) noexcept;

  // Matrix product: (A * B) applied to p is A applied to (B applied to p),
  // so `parent * child` maps child coordinates to the parent's.
  constexpr Transform operator*(const Transform& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,     a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
  }
  Transform& operator*=(const Transform& o) { return *this = *this * o; }
  constexpr bool operator==(const Transform&) const = default;

  constexpr Vector2d apply(const Vector2d& p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  constexpr Vector2d apply(double x, double y) const { return apply(Vector2d{x, y}); }
  // The linear part only (for directions and handles relative to a point).
  constexpr Vector2d apply_linear(const Vector2d& v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }

  constexpr double determinant() const { return a * d - b * c; }
  // Throws ValueError when the matrix is singular.
  Transform inverse() const;
  bool is_identity(double tolerance = 1e-12) const;
  bool is_translation(double tolerance = 1e-12) const;
  bool is_close(const Transform& o, double tolerance = 1e-9) const;
  // Rotation/scale/skew without translation.
  constexpr Transform linear() const { return {a, b, c, d, 0, 0}; }

  // Shortest faithful text: "" for the identity, "translate(x, y)" for a
  // translation, "scale(x, y)" for an axis scale, else "matrix(a,b,c,d,e,f)".
  std::string to_string() const;
  // Always "matrix(a,b,c,d,e,f)".
  std::string to_matrix_string() const;
};

}  // namespace velunda::host
