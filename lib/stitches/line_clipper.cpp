// Clipping polylines by a polygon (see line_clipper.hpp).
#include "stitches/line_clipper.hpp"

#include <algorithm>
#include <cmath>

#include "utils/geometry.hpp"

namespace velunda {

namespace {

// The z component of the 2D cross product. It is zero for parallel vectors.
double cross(const Point& a, const Point& b) { return a.x * b.y - a.y * b.x; }

// Each pair of consecutive ring points becomes one boundary segment.
void add_ring(const geos::GeometryView& ring, std::vector<SegmentIndex::Segment>& segments) {
  std::vector<Point> points = line_string_to_point_list(ring);
  for (std::size_t i = 1; i < points.size(); ++i) segments.push_back({points[i - 1], points[i]});
}

}  // namespace

// Only polygon members that are not empty add rings, each with its exterior and every hole. The
// prepared copy answers the inside tests in clip.
LineClipper::LineClipper(const geos::GeometryView& polygon) {
  std::vector<SegmentIndex::Segment> segments;
  for (const geos::GeometryView& part : polygon.members()) {
    if (part.type() != geos::GeometryType::Polygon || part.is_empty()) continue;
    add_ring(part.exterior(), segments);
    for (const geos::GeometryView& hole : part.interiors()) add_ring(hole, segments);
  }
  boundary_ = SegmentIndex(std::move(segments));
  region_ = std::make_unique<geos::PreparedGeometry>(polygon.clone());
}

std::vector<std::vector<Point>> LineClipper::clip(const std::vector<Point>& line) const {
  std::vector<std::vector<Point>> pieces;
  if (line.size() < 2) return pieces;
  // Every piece between two crossings, with whether it is inside.
  std::vector<std::vector<Point>> runs{{line.front()}};
  std::vector<std::pair<double, Point>> cuts;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const Point& a = line[i - 1];
    const Point& b = line[i];
    const Point r = b - a;
    cuts.clear();
    // Only boundary segments whose boxes meet this segment's box are tested.
    boundary_.candidates(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), scratch_);
    for (std::size_t k : scratch_) {
      const auto& seg = boundary_.segment(k);
      const Point q = seg.b - seg.a;
      const double denominator = cross(r, q);
      // The parallel test is relative to both lengths, so it works at any scale. The 1e-300 keeps
      // zero-length segments from dividing by zero.
      if (std::abs(denominator) < 1e-12 * (r.length() * q.length() + 1e-300)) continue;  // parallel
      const Point w = seg.a - a;
      const double t = cross(w, q) / denominator;
      const double u = cross(w, r) / denominator;
      // Here t is the position along the polyline segment and u the position along the boundary
      // segment. A crossing needs both within 0 to 1.
      if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) continue;
      // At t of exactly 0 or 1, the segment's own end point is used. The equality tests below can
      // then match it exactly and not open a run of one point.
      cuts.emplace_back(t, t == 0.0 ? a : t == 1.0 ? b : a + r * t);
    }
    std::sort(cuts.begin(), cuts.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [t, point] : cuts) {
      if (!(runs.back().back() == point)) runs.back().push_back(point);
      // A second crossing at the same point, such as a ring vertex shared by two boundary
      // segments, does not start a new run.
      if (runs.back().size() >= 2) runs.push_back({point});
    }
    if (!(runs.back().back() == b)) runs.back().push_back(b);
  }
  // Runs that only touch the boundary between them stay one piece.
  bool previous_inside = false;
  for (auto& run : runs) {
    if (run.size() < 2) continue;
    // No crossing lies inside a run, so the midpoint of its first segment decides for the whole
    // run. A run lying along the boundary has its midpoint on it, and the prepared contains test
    // counts that as outside.
    const Point middle = (run[0] + run[1]) / 2.0;
    const bool inside = region_->contains(geos::Geometry::point(middle.x, middle.y));
    if (inside && previous_inside) {
      pieces.back().insert(pieces.back().end(), run.begin() + 1, run.end());
    } else if (inside) {
      pieces.push_back(std::move(run));
    }
    previous_inside = inside;
  }
  return pieces;
}

}  // namespace velunda
