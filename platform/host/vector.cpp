// Segment helpers and the line/cubic crossing by the roots of a cubic.
#include "host/vector.hpp"

#include <algorithm>
#include <numbers>

namespace velunda::host {

// Returns 0 for a zero-length segment. Segment (0,0)-(2,0) with p = (1, 5) gives 1 / 4 * 2 = 0.5.
double Segment::project(const Vector2d& p) const {
  const Vector2d v = vector();
  const double len2 = v.dot(v);
  return len2 == 0.0 ? 0.0 : (p - start).dot(v) / len2;
}

double Segment::distance_to(const Vector2d& p) const {
  // Clamping measures to the nearest end. For (0,0)-(2,0) and p = (3, 1), t = 1.5 clamps to 1,
  // giving a distance of sqrt(2).
  const double t = std::clamp(project(p), 0.0, 1.0);
  return point_at(t).distance(p);
}

Vector2d CubicBezier::point_at(double t) const {
  const double u = 1.0 - t;
  // Bernstein form: t = 0 gives p0, t = 1 gives p3.
  return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

Vector2d CubicBezier::derivative_at(double t) const {
  const double u = 1.0 - t;
  return (p1 - p0) * (3 * u * u) + (p2 - p1) * (6 * u * t) + (p3 - p2) * (3 * t * t);
}

namespace {

void add_root(std::vector<double>& roots, double t) {
  constexpr double kSlack = 1e-9;
  // Roots up to 1e-9 outside [0, 1] are kept and clamped in, since rounding can push a true end
  // root just outside. NaN fails every comparison, so std::isfinite is what drops it.
  if (t < -kSlack || t > 1 + kSlack || !std::isfinite(t)) return;
  roots.push_back(std::clamp(t, 0.0, 1.0));
}

}  // namespace

std::vector<double> cubic_roots_in_unit_interval(double a, double b, double c, double d) {
  std::vector<double> roots;
  // Dividing by the largest magnitude makes the 1e-12 thresholds relative. If all coefficients are
  // zero, every t solves the equation, yet no roots are returned.
  const double scale = std::max({std::abs(a), std::abs(b), std::abs(c), std::abs(d)});
  if (scale == 0.0) return roots;
  a /= scale, b /= scale, c /= scale, d /= scale;
  constexpr double kZero = 1e-12;
  if (std::abs(a) < kZero) {
    if (std::abs(b) < kZero) {
      // Linear case: c t + d = 0.
      if (std::abs(c) >= kZero) add_root(roots, -d / c);
    } else {
      // For t^2 - 3t + 2 (scaled by 1/3), disc = 1/9 and q = 2/3. This gives roots 2, which is
      // dropped, and 1.
      const double disc = c * c - 4 * b * d;
      if (disc >= 0) {
        // The stable form avoids cancelling digits when b*d is small.
        const double q = -0.5 * (c + std::copysign(std::sqrt(disc), c));
        if (q != 0.0)
          add_root(roots, q / b), add_root(roots, d / q);
        else
          add_root(roots, 0.0);
      }
    }
  } else {
    // Depressed cubic t = x - B/3 with x^3 + p x + q = 0 (Cardano / trigonometric).
    const double B = b / a, C = c / a, D = d / a;
    const double p = C - B * B / 3;
    const double q = 2 * B * B * B / 27 - B * C / 3 + D;
    const double shift = -B / 3;
    const double disc = q * q / 4 + p * p * p / 27;
    // A near-zero discriminant means a repeated root. The two values added are merged below if
    // they coincide.
    if (std::abs(disc) < 1e-14) {
      const double u = std::cbrt(-q / 2);
      add_root(roots, 2 * u + shift);
      add_root(roots, -u + shift);
    } else if (disc > 0) {
      const double s = std::sqrt(disc);
      // A positive discriminant leaves exactly one real root.
      add_root(roots, std::cbrt(-q / 2 + s) + std::cbrt(-q / 2 - s) + shift);
    } else {
      const double r = std::sqrt(-p / 3);
      // Three real roots. The clamp keeps rounding from giving std::acos an argument just beyond
      // ±1.
      const double phi = std::acos(std::clamp(-q / (2 * r * r * r), -1.0, 1.0));
      for (int k = 0; k < 3; ++k)
        add_root(roots, 2 * r * std::cos((phi - 2 * std::numbers::pi * k) / 3) + shift);
    }
    // One Newton step per root tidies the closed-form rounding.
    for (double& t : roots) {
      const double f = ((a * t + b) * t + c) * t + d;
      const double df = (3 * a * t + 2 * b) * t + c;
      // A zero slope skips the step, and the clamp keeps the refined root inside [0, 1].
      if (df != 0.0) t = std::clamp(t - f / df, 0.0, 1.0);
    }
  }
  std::sort(roots.begin(), roots.end());
  // Roots within 1e-9 of each other after sorting are merged, keeping the first.
  roots.erase(
      std::unique(roots.begin(), roots.end(), [](double x, double y) { return std::abs(x - y) < 1e-9; }),
      roots.end());
  return roots;
}

// Line (0,0)-(1,0) with control-point y values -1, -1/3, 1/3, 1 gives a = b = 0, c = 2, d0 = -1.
// The single root is t = 0.5.
std::vector<Crossing> line_cubic_crossings(const Segment& line, const CubicBezier& curve,
                                           bool within_segment) {
  std::vector<Crossing> result;
  const Vector2d dir = line.vector();
  // A zero-length line has no direction, so the result is empty.
  if (dir.length() == 0.0) return result;
  // Signed distance of each control point from the line; the curve crosses
  // where the cubic in Bernstein form with these coefficients vanishes.
  const Vector2d normal{-dir.y, dir.x};
  // The normal is not unit length. This scales every d by the line's length and leaves the roots
  // unchanged.
  const double d0 = (curve.p0 - line.start).dot(normal);
  const double d1 = (curve.p1 - line.start).dot(normal);
  const double d2 = (curve.p2 - line.start).dot(normal);
  const double d3 = (curve.p3 - line.start).dot(normal);
  // These convert the Bernstein weights d0 to d3 into power-basis coefficients of t^3, t^2 and t.
  const double a = -d0 + 3 * d1 - 3 * d2 + d3;
  const double b = 3 * d0 - 6 * d1 + 3 * d2;
  const double c = -3 * d0 + 3 * d1;
  for (double t : cubic_roots_in_unit_interval(a, b, c, d0)) {
    const Vector2d p = curve.point_at(t);
    const double s = line.project(p);
    // s is measured on the line, so with within_segment a crossing beyond either end by more than
    // 1e-9 is skipped.
    if (within_segment && (s < -1e-9 || s > 1 + 1e-9)) continue;
    result.push_back({t, s, p});
  }
  return result;
}

}  // namespace velunda::host
