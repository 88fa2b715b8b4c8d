// Path operations the fills apply after routing and before sewing: keeping a
// path inside its polygon (clamp_path_to_polygon) and rounding a polyline off
// (smooth_path), with the small helpers they are built from.
//
// Lengths are user units.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "geos/geometry.hpp"
#include "geos/prepared.hpp"
#include "stitches/segment_index.hpp"
#include "utils/point.hpp"

namespace velunda {

// Resamples the path evenly (stitch_curve_evenly at 5·smoothness with
// tolerance 2·smoothness) and cuts its corners `iterations` times (Chaikin's
// scheme with fixed end points). The result begins with the path's first
// point and ends with its last. Smoothness 0 (or not a positive number)
// returns the points as they are.
std::vector<Point> smooth_path(const std::vector<Point>& path, double smoothness = 1.0, int iterations = 5);

// A polygon prepared once for clamping many paths into it. Clamping works on
// the polygon's own rings; a polygon without area clamps nothing.
class PolygonClamp {
 public:
  explicit PolygonClamp(const geos::GeometryView& polygon);
  PolygonClamp(PolygonClamp&&) noexcept;
  PolygonClamp& operator=(PolygonClamp&&) noexcept;
  ~PolygonClamp();

  // Wherever the path leaves the polygon, the stretch outside is replaced by
  // the shorter way along the polygon's border between the exit and the
  // re-entry point (exit and re-entry closer than 0.01 get no detour). A
  // path that lies within the polygon (allowing 1e-9; running along the
  // boundary counts as within) comes back unchanged. A path entirely
  // outside becomes the shorter border piece between the border points
  // nearest to its ends. Paths of fewer than two points, with a non-finite
  // point, or that GEOS fails to test, come back unchanged.
  std::vector<Point> clamp(const std::vector<Point>& path) const;

  const geos::Geometry& polygon() const { return polygon_; }

 private:
  struct Ring {
    std::vector<Point> points;  // closed
    std::vector<double> along;  // distance of each point from the first
    double length = 0.0;
    bool hole = false;
  };
  struct Spot {
    std::size_t segment = 0;
    double along = 0.0;
    Point point;
    double distance = 0.0;
  };
  std::vector<Point> clamp_cut(const std::vector<Point>& path) const;
  // The ring a detour from an exit point follows.
  std::size_t border_ring(const Point& exit) const;
  Spot spot_on_ring(std::size_t ring, const Point& p) const;
  // The shorter way along the border from near `exit` to near `entry`.
  std::vector<Point> detour(const Point& exit, const Point& entry) const;

  geos::Geometry polygon_;
  std::vector<Ring> rings_;
  std::vector<std::pair<std::size_t, std::size_t>> owner_;  // per indexed edge: (ring, position)
  SegmentIndex boundary_index_;
  mutable std::vector<std::size_t> scratch_;
  std::unique_ptr<geos::PreparedGeometry> region_;  // the polygon (grown by 1e-9 when it was invalid)
  bool tolerant_boundary_ = false;                  // points 1e-9 outside region_ count as inside
};

// PolygonClamp(polygon).clamp(path); build the clamp once when clamping
// many paths into the same polygon.
std::vector<Point> clamp_path_to_polygon(const std::vector<Point>& path, const geos::GeometryView& polygon);

// ---- helpers

// The consecutive point pairs of a path as two-point line strings.
std::vector<geos::Geometry> path_to_segments(const std::vector<Point>& path);
// The points of pieces that join end to start: the first coordinate of the
// first piece, then all but the first coordinate of every piece. A point
// (a single-coordinate piece) contributes itself. No pieces, no points.
std::vector<Point> segments_to_path(const std::vector<std::vector<Point>>& pieces);
// A ring cut at two places gives three pieces when neither cut holds the
// ring's start; then the third and first are joined and (second, joined) is
// returned. Any other count comes back unchanged.
std::vector<std::vector<Point>> fix_starting_point(std::vector<std::vector<Point>> pieces);
// The line as it is when its last point is nearer to the target than its
// first, else reversed.
std::vector<Point> adjust_line_end(std::vector<Point> line, const geos::GeometryView& target);
// The first hole ring longer than 0.1 that meets the area, else the exterior.
geos::Geometry find_border(const geos::GeometryView& polygon, const geos::GeometryView& area);
// The shorter piece of the exterior between the exterior points nearest to
// the path's ends, running from the start's side to the end's side.
std::vector<Point> clamp_fully_external_path(const std::vector<Point>& path, const geos::GeometryView& polygon);

}  // namespace velunda
