// Measuring and cutting polylines held as point lists: the arc-length
// questions that the contour, guided, circular and meander fills ask of
// their rings and rows, answered without a round trip through GEOS.
//
// A ring is a closed polyline whose last point repeats its first.
#pragma once

#include <vector>

#include "utils/point.hpp"

namespace velunda {

class Polyline {
 public:
  Polyline() = default;
  explicit Polyline(std::vector<Point> points);

  const std::vector<Point>& points() const { return points_; }
  bool empty() const { return points_.empty(); }
  double length() const { return along_.empty() ? 0.0 : along_.back(); }
  // Distance along the line of its point nearest to p (the first on a tie).
  double project(const Point& p) const;
  // The point at a distance along the line, clamped to its ends.
  Point interpolate(double distance) const;
  // The part between two distances (clamped, a <= b), end points included.
  std::vector<Point> substring(double a, double b) const;

 private:
  std::vector<Point> points_;
  std::vector<double> along_;  // distance of each point from the first
};

double polyline_length(const std::vector<Point>& points);
// The same closed ring starting (and ending) at the point at that distance.
std::vector<Point> roll_ring(const std::vector<Point>& ring, double distance);
// n points spaced evenly by arc length from the first point to the last.
std::vector<Point> resample_evenly(const std::vector<Point>& points, std::size_t n);
// Douglas-Peucker simplification (the topology is not preserved); the first
// and last points stay.
std::vector<Point> simplify_line(const std::vector<Point>& points, double tolerance);
// Twice the signed area of a ring in the x-right, y-up sense (positive:
// counter-clockwise there, which is clockwise on an SVG page).
double signed_area2(const std::vector<Point>& ring);

}  // namespace velunda
