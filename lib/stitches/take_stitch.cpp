// The sleeve walk of a single running stitch. It scans forward from the
// given index only, so a whole curve is stitched in linear time.
#include "stitches/take_stitch.hpp"

#include "stitches/angle_interval.hpp"
#include "stitches/cut_segment.hpp"

namespace velunda {

TakenStitch take_stitch(const Point& start, std::span<const Point> points, std::size_t index,
                        double stitch_length, double tolerance) {
  if (index >= points.size()) return {std::nullopt, std::nullopt};

  AngleInterval sleeve = AngleInterval::all();
  Point last = start;
  for (std::size_t i = index; i < points.size(); ++i) {
    const Point& p = points[i];
    Point v = p - start;
    bool at_start = v.x == 0.0 && v.y == 0.0;
    if (at_start || sleeve.containsPoint(v)) {
      if (v.length() < stitch_length) {
        // Two intervals that both hold v's direction always meet; only
        // rounding at an edge can make them miss, and then the sleeve
        // shrinks to that one direction.
        std::optional<AngleInterval> narrowed = sleeve.intersect(AngleInterval::fromBall(v, tolerance));
        sleeve = narrowed ? *narrowed : AngleInterval(v.angle(), v.angle());
        last = p;
        continue;
      }
      return {point_on_segment_at_distance(start, stitch_length, last, p), i};
    }
    std::optional<Point> cut = sleeve.cutSegment(start, last, p);
    if (cut && cut->distance(start) > stitch_length) {
      cut = point_on_segment_at_distance(start, stitch_length, last, p);
    }
    return {cut, i};
  }
  return {last, std::nullopt};
}

}  // namespace velunda
