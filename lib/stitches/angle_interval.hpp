// AngleInterval: a "sleeve" of directions seen from a stitch's start point.
// The running stitch narrows it with every path point it passes, so that all
// skipped points stay within the tolerance of the stitch's direction.
#pragma once

#include <numbers>
#include <optional>

#include "utils/point.hpp"

namespace velunda {

struct AngleInterval {
  // The interval runs counter-clockwise from a to b (radians); isAll means
  // every direction, whatever a and b say.
  double a = 0.0;
  double b = 2.0 * std::numbers::pi;
  bool isAll = true;

  constexpr AngleInterval() = default;
  constexpr AngleInterval(double a_, double b_, bool isAll_ = false) : a(a_), b(b_), isAll(isAll_) {}

  // Every direction.
  static constexpr AngleInterval all() { return AngleInterval(0.0, 2.0 * std::numbers::pi, true); }
  // The directions of rays from the origin that pass within epsilon of p;
  // every direction when p itself lies within epsilon of the origin.
  static AngleInterval fromBall(const Point& p, double epsilon);
  // The directions swept by the segment a-b seen from the origin, widened by
  // 1e-6 on both sides; absent when the segment points straight at or
  // through the origin (no sweep, or exactly half a turn).
  static std::optional<AngleInterval> fromSegment(const Point& a, const Point& b);

  bool containsAngle(double angle) const;
  bool containsPoint(const Point& v) const;

  // The common part of two intervals that overlap in one piece (all that
  // the sleeve ever needs: a ball's interval is at most half a turn wide);
  // absent when they do not meet.
  std::optional<AngleInterval> intersect(const AngleInterval& other) const;
  std::optional<AngleInterval> intersect(const std::optional<AngleInterval>& other) const;

  // Where the segment a-b, walked from a, leaves this interval as seen from
  // origin: the crossing with the edge ray at angle a or b. The point a when
  // the segment sweeps no directions; absent for the full interval or when
  // the segment crosses neither edge.
  std::optional<Point> cutSegment(const Point& origin, const Point& a, const Point& b) const;
};

}  // namespace velunda
