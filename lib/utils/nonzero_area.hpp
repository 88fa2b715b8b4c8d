// The area that closed rings enclose under the nonzero winding rule: where
// rings of the same direction overlap, the overlap is inside, not a hole.
#pragma once

#include <vector>

#include "geos/geometry.hpp"
#include "utils/point.hpp"

namespace velunda {

// The faces of the rings' noded linework whose winding number is not zero,
// merged into polygons (a polygon or multi-polygon; empty when the rings
// enclose nothing). Each ring is closed implicitly; rings of fewer than three
// points are ignored.
geos::Geometry nonzero_area(const std::vector<std::vector<Point>>& rings);

// The winding number of `p` around the closed ring (positive counter-clockwise
// in a y-up frame); zero for points outside it.
int winding_number(const std::vector<Point>& ring, const Point& p);

}  // namespace velunda
