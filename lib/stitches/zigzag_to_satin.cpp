/*
 * Turns a zig-zag polyline into a satin column. Turning points closer than ZIGZAG_SHARP_DISTANCE
 * merge into one point flagged as a sharp corner. The pattern then deals the points to two rails
 * and chooses the rung ends. Each rail becomes a CubicRail, either straight or smoothed, with no
 * handles at sharp points. For smoothed "zigzag" input the rungs are slid onto the flattened
 * curves. Last, the rungs may be thinned, the first and last are dropped, and the rest are
 * lengthened by ZIGZAG_RUNG_EXTENSION.
 */
#include "stitches/zigzag_to_satin.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>

namespace velunda {

namespace {

using Rung = std::pair<Point, Point>;

Point midpoint(const Point& a, const Point& b) { return (a + b) * 0.5; }

// A handle `length` away from `at` along `direction`; a direction too short
// to have one leaves the handle on the point.
Point handle(const Point& at, const Point& direction, double length) {
  // Below this length unit() is not taken, so a zero or near-zero tangent gives a handle on the
  // point itself.
  if (direction.length() < 0.0001) return at;
  return at + direction.unit() * length;
}

// Each segment's first handle sits on its start point and its second on its end point, so every
// cubic is a straight line. points must not be empty because front() is read.
CubicRail straight_rail(const std::vector<Point>& points) {
  CubicRail rail{points.front(), {}};
  for (std::size_t i = 1; i < points.size(); ++i) rail.curves.push_back({points[i - 1], points[i], points[i]});
  return rail;
}

// The tangent at prev runs along the chord prev_prev to point, and the tangent at point runs along
// next to prev. At the ends, prev_prev and next fall back to the segment's own points. Handles are
// 0.4 of the segment length: a 10-unit segment gets handles 4 units long. sharp must be the same
// length as points.
CubicRail smooth_rail(const std::vector<Point>& points, const std::vector<char>& sharp) {
  CubicRail rail{points.front(), {}};
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Point& point = points[i];
    const Point& prev = points[i - 1];
    const Point& prev_prev = i >= 2 ? points[i - 2] : points[i - 1];
    const Point& next = i + 1 < points.size() ? points[i + 1] : points[i];
    const double length = ZIGZAG_SMOOTHING * point.distance(prev);
    Point c1 = sharp[i - 1] ? prev : handle(prev, point - prev_prev, length);
    Point c2 = sharp[i] ? point : handle(point, prev - next, length);
    rail.curves.push_back({c1, c2, point});
  }
  return rail;
}

// Samples each cubic at 16 even steps of t and writes the start point only once, so the result
// holds 1 + 16 × curves.size() points.
std::vector<Point> flatten(const CubicRail& rail) {
  std::vector<Point> out{rail.start};
  Point from = rail.start;
  for (const auto& [c1, c2, to] : rail.curves) {
    constexpr int STEPS = 16;
    for (int s = 1; s <= STEPS; ++s) {
      double t = static_cast<double>(s) / STEPS, u = 1 - t;
      out.push_back(from * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + to * (t * t * t));
    }
    from = to;
  }
  return out;
}

double cross(const Point& a, const Point& b) { return a.x * b.y - a.y * b.x; }

// The crossing of segment a-b with the polyline nearest to `near`.
std::optional<Point> crossing(const Point& a, const Point& b, const std::vector<Point>& line, const Point& near) {
  std::optional<Point> best;
  double best_distance = std::numeric_limits<double>::infinity();
  // Solves a + t·r = line[i-1] + u·s with cross products. Parallel or collinear pieces
  // (denominator 0) are skipped, and t and u must both lie in [0, 1] so the point is on both
  // segments.
  const Point r = b - a;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const Point s = line[i] - line[i - 1];
    const double denominator = cross(r, s);
    if (denominator == 0) continue;
    const Point q = line[i - 1] - a;
    const double t = cross(q, s) / denominator, u = cross(q, r) / denominator;
    if (t < 0 || t > 1 || u < 0 || u > 1) continue;
    Point at = a + r * t;
    if (at.distance(near) < best_distance) {
      best_distance = at.distance(near);
      best = at;
    }
  }
  return best;
}

// Moves each end `by` further out along the rung's direction, so the rung grows by 2·by.
Rung lengthened(const Rung& rung, double by) {
  Point direction = (rung.second - rung.first).unit();
  return {rung.first - direction * by, rung.second + direction * by};
}

}  // namespace

ZigzagSatin zigzag_line_to_satin(const std::vector<Point>& input, const ZigzagSatinOptions& options) {
  // Doubled points mark sharp corners.
  std::vector<Point> points;
  std::vector<char> sharp_points;
  // When input[i] and input[i+1] are closer than 0.3, input[i] is kept and flagged sharp, and ++i
  // skips input[i+1]. The loop never reaches the last input point; the block below always appends
  // it unflagged.
  for (std::size_t i = 0; i + 1 < input.size(); ++i) {
    const bool sharp = input[i].distance(input[i + 1]) < ZIGZAG_SHARP_DISTANCE;
    points.push_back(input[i]);
    sharp_points.push_back(sharp ? 1 : 0);
    if (sharp) ++i;
  }
  // Empty input leaves points empty, and the rail-size check below then returns a satin with no
  // rails.
  if (!input.empty()) {
    points.push_back(input.back());
    sharp_points.push_back(0);
  }

  std::vector<Point> rails[2];
  std::vector<char> sharp[2];
  std::vector<Rung> rungs;
  // Adds a point and its sharp flag together, so rails[r] and sharp[r] stay the same length as
  // smooth_rail needs.
  auto add = [&](int rail, std::size_t i) {
    rails[rail].push_back(points[i]);
    sharp[rail].push_back(sharp_points[i]);
  };
  if (options.pattern == "sawtooth" || options.pattern == "zigzag") {
    // Even indexes go to rail 0 and odd ones to rail 1. For p0..p4 that gives rail 0 = p0, p2, p4
    // and rail 1 = p1, p3.
    for (std::size_t i = 0; i < points.size(); ++i) add(static_cast<int>(i % 2), i);
    if (options.pattern == "sawtooth") {
      // Rung k joins p(2k+1) to p(2k), with its first end on rail 1. rails[1] is never longer than
      // rails[0], so k stays in range.
      for (std::size_t k = 0; k < rails[1].size(); ++k) rungs.emplace_back(rails[1][k], rails[0][k]);
    } else {
      // Rungs across each leg: through the turning points that start and end
      // the drawing, across the middle of every other leg.
      std::vector<Point> rung_points[2];
      for (int r = 0; r < 2; ++r) {
        for (std::size_t j = 0; j < rails[r].size(); ++j) {
          const Point& p = rails[r][j];
          // Matched by value, so any rail point equal to points[2] or to the last point stays
          // single. With seven points, rail 0 gives p0, p2, mid(p2,p4), p4, p6, and rail 1 gives
          // p1, mid(p1,p3), p3, mid(p3,p5), p5.
          const bool single = j == 0 || (points.size() > 2 && p == points[2]) || p == points.back();
          if (!single) rung_points[r].push_back(midpoint(rails[r][j - 1], p));
          rung_points[r].push_back(p);
        }
      }
      // Pairs by index and stops at the shorter list, so a surplus on one side gets no rung.
      for (std::size_t k = 0; k < std::min(rung_points[0].size(), rung_points[1].size()); ++k) {
        rungs.emplace_back(rung_points[0][k], rung_points[1][k]);
      }
    }
  } else {
    // Each group of four goes rail 0, rail 1, rail 1, rail 0, with rungs p(i)–p(i+1) and
    // p(i+2)–p(i+3). A tail of two or three adds only its first two points and one rung, and a
    // tail of one is dropped. For 6 points, p4 goes to rail 0 and p5 to rail 1.
    for (std::size_t i = 0; i < points.size(); i += 4) {
      const std::size_t left = points.size() - i;
      if (left == 1) break;
      if (left < 4) {
        add(0, i);
        add(1, i + 1);
        rungs.emplace_back(points[i], points[i + 1]);
        break;
      }
      add(0, i);
      add(1, i + 1);
      add(1, i + 2);
      add(0, i + 3);
      rungs.emplace_back(points[i], points[i + 1]);
      rungs.emplace_back(points[i + 2], points[i + 3]);
    }
  }

  ZigzagSatin satin;
  // Each rail needs a segment; with fewer points the satin has neither rails nor rungs.
  if (rails[0].size() < 2 || rails[1].size() < 2) return satin;
  for (int r = 0; r < 2; ++r) {
    satin.rails.push_back(options.smoothing ? smooth_rail(rails[r], sharp[r]) : straight_rail(rails[r]));
  }
  if (options.smoothing && options.pattern == "zigzag") {
    // The rungs' ends move onto the curved rails.
    const std::vector<Point> curves[2] = {flatten(satin.rails[0]), flatten(satin.rails[1])};
    for (Rung& rung : rungs) {
      // The rung is lengthened by 50 so it still reaches curves that bulge away from the straight
      // rails. The crossing nearest each original end wins, and an end with no crossing stays
      // where it was.
      Rung far = lengthened(rung, 50);
      auto a = crossing(far.first, far.second, curves[0], rung.first);
      auto b = crossing(far.first, far.second, curves[1], rung.second);
      if (a) rung.first = *a;
      if (b) rung.second = *b;
    }
  }
  if (!options.rungs) return satin;
  // Keeps rungs 0, 2, 4, …; 7 rungs become 4. The "zigzag" pattern and lists of two or fewer are
  // left as they are.
  if (options.pattern != "zigzag" && options.reduce_rungs && rungs.size() > 2) {
    std::vector<Rung> every_second;
    for (std::size_t k = 0; k < rungs.size(); k += 2) every_second.push_back(rungs[k]);
    rungs = std::move(every_second);
  }
  // The first and last rungs are dropped below, so fewer than three would leave none.
  if (rungs.size() < 3) return satin;
  for (std::size_t k = 1; k + 1 < rungs.size(); ++k) {
    // Zero-length rungs are skipped.
    if (rungs[k].first == rungs[k].second) continue;
    satin.rungs.push_back(lengthened(rungs[k], ZIGZAG_RUNG_EXTENSION));
  }
  return satin;
}

}  // namespace velunda
