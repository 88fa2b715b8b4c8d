// Lock shapes drawn as SVG paths in millimetres. The path's last segment
// stands for the group's first stitch segment: the drawing is turned and
// moved so that the two coincide, and the nodes before it are sewn.
#include <cmath>

#include "host/path.hpp"
#include "stitch_plan/lock_stitch.hpp"
#include "utils/units.hpp"

namespace velunda {


std::vector<Stitch> SVGLock::stitches(std::span<const Stitch> group, LockPosition position,
                                      const LockStitchScale& scale) const {
  OrientedStitches stitches(group, position);
  std::vector<host::Vector2d> nodes = host::Path::parse_lenient(path()).end_points();
  if (stitches.size() == 0 || nodes.size() < 2) return {};

  const double factor = PIXELS_PER_MM * scale.percent;
  std::vector<Point> points;
  points.reserve(nodes.size());
  for (const host::Vector2d& n : nodes) points.emplace_back(n.x * factor, n.y * factor);

  const Point reference_start = points[points.size() - 2];
  const Point reference_end = points.back();
  const Point first = stitches[0];
  const Point first_segment = stitches.size() > 1 ? stitches[1] - first : Point();
  const double rotation = first_segment.angle() - (reference_end - reference_start).angle();

  std::vector<Stitch> result;
  result.reserve(points.size() - 2);
  for (std::size_t i = 0; i + 2 < points.size(); ++i) {
    Point placed = (points[i] - reference_start).rotate(rotation) + first;
    result.push_back(make_lock_stitch(placed));
  }
  if (position == LockPosition::end) std::reverse(result.begin(), result.end());
  return result;
}

}  // namespace velunda
