// The sleeve arithmetic of the running stitch. Angles are compared modulo a
// full turn, always non-negative, so intervals may straddle the -x axis.
#include "stitches/angle_interval.hpp"

#include <algorithm>
#include <cmath>

#include "stitches/cut_segment.hpp"

namespace velunda {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;
constexpr double SWEEP_SLACK = 1e-6;

double mod_tau(double x) {
  double r = std::fmod(x, TAU);
  return r < 0 ? r + TAU : r;
}

}  // namespace

AngleInterval AngleInterval::fromBall(const Point& p, double epsilon) {
  double d = p.length();
  if (d <= epsilon) return all();
  double angle = p.angle();
  double half_width = std::asin(epsilon / d);
  return AngleInterval(angle - half_width, angle + half_width);
}

std::optional<AngleInterval> AngleInterval::fromSegment(const Point& a, const Point& b) {
  double angle_a = a.angle();
  double angle_b = b.angle();
  double diff = mod_tau(angle_b - angle_a);
  if (diff == 0.0 || diff == std::numbers::pi) return std::nullopt;
  if (diff < std::numbers::pi) return AngleInterval(angle_a - SWEEP_SLACK, angle_b + SWEEP_SLACK);
  return AngleInterval(angle_b - SWEEP_SLACK, angle_a + SWEEP_SLACK);
}

bool AngleInterval::containsAngle(double angle) const {
  if (isAll) return true;
  return mod_tau(angle - a) <= mod_tau(b - a);
}

bool AngleInterval::containsPoint(const Point& v) const { return containsAngle(std::atan2(v.y, v.x)); }

std::optional<AngleInterval> AngleInterval::intersect(const AngleInterval& other) const {
  if (isAll) return other;
  if (other.isAll) return *this;
  if (containsAngle(other.a)) {
    if (other.containsAngle(b)) return AngleInterval(other.a, b);
    return other;
  }
  if (other.containsAngle(a)) {
    if (containsAngle(other.b)) return AngleInterval(a, other.b);
    return *this;
  }
  return std::nullopt;
}

std::optional<AngleInterval> AngleInterval::intersect(const std::optional<AngleInterval>& other) const {
  if (!other) return std::nullopt;
  return intersect(*other);
}

std::optional<Point> AngleInterval::cutSegment(const Point& origin, const Point& a_, const Point& b_) const {
  if (isAll) return std::nullopt;
  std::optional<AngleInterval> sweep = fromSegment(a_ - origin, b_ - origin);
  if (!sweep) return a_;
  // The sweep is widened by 1e-6 so that an edge grazed by the segment's end
  // still counts; that slack can also catch an edge just behind a, whose
  // crossing then lies before the segment. Such a crossing is passed over in
  // favour of the other edge instead of being an error.
  bool edge_seen = false;
  for (double edge : {a, b}) {
    if (!sweep->containsAngle(edge)) continue;
    edge_seen = true;
    double t = angle_crossing_parameter(origin, edge, a_, b_);
    if (t >= -SWEEP_SLACK && t <= 1.0 + SWEEP_SLACK) {
      t = std::clamp(t, 0.0, 1.0);
      return t == 1.0 ? b_ : a_ + (b_ - a_) * t;
    }
  }
  // Only rounding gets here (a segment almost along an edge ray): a is still
  // inside the sleeve and on the path, so the stitch may end there.
  if (edge_seen) return a_;
  return std::nullopt;
}

}  // namespace velunda
