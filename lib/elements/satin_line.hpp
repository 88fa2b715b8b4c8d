// MeasuredLine: a polyline with its cumulative lengths, for the many point
// lookups of satin stitching (placing needle pairs along the rails, cutting
// stitch lines at an end point). Asking GEOS for every single point would
// cost a geometry per query; these lookups are a binary search.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "utils/point.hpp"

namespace velunda {

class MeasuredLine {
 public:
  MeasuredLine() = default;
  explicit MeasuredLine(std::vector<Point> points) : points_(std::move(points)) {
    lengths_.reserve(points_.size());
    double total = 0.0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
      if (i > 0) total += points_[i - 1].distance(points_[i]);
      lengths_.push_back(total);
    }
  }

  const std::vector<Point>& points() const { return points_; }
  bool empty() const { return points_.empty(); }
  double length() const { return lengths_.empty() ? 0.0 : lengths_.back(); }

  // The point at a distance along the line, clamped to its ends.
  Point at(double distance) const {
    if (points_.empty()) return {};
    if (!(distance > 0.0)) return points_.front();
    if (distance >= length()) return points_.back();
    auto it = std::upper_bound(lengths_.begin(), lengths_.end(), distance);
    std::size_t i = static_cast<std::size_t>(it - lengths_.begin());  // 1 <= i < size
    double seg = lengths_[i] - lengths_[i - 1];
    if (seg <= 0.0) return points_[i];
    double t = (distance - lengths_[i - 1]) / seg;
    return points_[i - 1] + (points_[i] - points_[i - 1]) * t;
  }
  Point at_fraction(double fraction) const { return at(fraction * length()); }

  // The distance along the line of its point nearest to p (the first of
  // equally near ones).
  double project(const Point& p) const {
    if (points_.size() < 2) return 0.0;
    double best = std::numeric_limits<double>::infinity();
    double best_distance = 0.0;
    for (std::size_t i = 1; i < points_.size(); ++i) {
      Point a = points_[i - 1];
      Point d = points_[i] - a;
      double len2 = d * d;
      double t = len2 > 0.0 ? std::clamp(((p - a) * d) / len2, 0.0, 1.0) : 0.0;
      Point q = a + d * t;
      double dist = q.distance(p);
      if (dist < best) {
        best = dist;
        best_distance = lengths_[i - 1] + t * std::sqrt(len2);
      }
    }
    return best_distance;
  }
  Point nearest(const Point& p) const { return at(project(p)); }

  // The part between two distances (clamped), running from `from` to `to`.
  std::vector<Point> substring(double from, double to) const {
    if (points_.empty()) return {};
    bool backwards = from > to;
    double lo = std::clamp(std::min(from, to), 0.0, length());
    double hi = std::clamp(std::max(from, to), 0.0, length());
    std::vector<Point> out;
    out.push_back(at(lo));
    for (std::size_t i = 0; i < points_.size(); ++i) {
      if (lengths_[i] > lo && lengths_[i] < hi) out.push_back(points_[i]);
    }
    Point end = at(hi);
    if (!(end == out.back()) || out.size() == 1) out.push_back(end);
    if (backwards) std::reverse(out.begin(), out.end());
    return out;
  }

  // The line cut in two at a distance; a cut at or beyond an end leaves
  // that side empty.
  std::pair<std::vector<Point>, std::vector<Point>> cut(double distance) const {
    if (points_.size() < 2 || !(distance > 0.0)) return {{}, points_};
    if (distance >= length()) return {points_, {}};
    return {substring(0.0, distance), substring(distance, length())};
  }

 private:
  std::vector<Point> points_;
  std::vector<double> lengths_;
};

}  // namespace velunda
