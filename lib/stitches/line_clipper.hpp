// Cutting many polylines by one polygon: the pieces that lie inside it.
// The rows of the guided and linear gradient fills and the circular fill's
// spiral are clipped here instead of by GEOS overlay, which re-indexes the
// polygon and nodes every line for each call; the crossings are found with
// a segment grid over the polygon's rings and each piece between two
// crossings is tested once for lying inside.
#pragma once

#include <memory>
#include <vector>

#include "geos/geometry.hpp"
#include "geos/prepared.hpp"
#include "stitches/segment_index.hpp"
#include "utils/point.hpp"

namespace velunda {

class LineClipper {
 public:
  explicit LineClipper(const geos::GeometryView& polygon);

  // The pieces of the polyline inside the polygon, in order along it, each
  // with the polyline's own points and the crossing points at its ends.
  // Pieces running along the boundary count as outside.
  std::vector<std::vector<Point>> clip(const std::vector<Point>& line) const;

 private:
  SegmentIndex boundary_;
  std::unique_ptr<geos::PreparedGeometry> region_;
  mutable std::vector<std::size_t> scratch_;
};

}  // namespace velunda
