// Counting close neighbours among many points (needle penetrations) with a
// uniform grid of cells as large as the search radius, so that each point
// looks only at the points of its own and the eight surrounding cells.
#pragma once

#include <cstddef>
#include <vector>

#include "utils/point.hpp"

namespace velunda {

// For every point, how many points (itself included) lie within `radius`
// (distance <= radius). Counting stops at `cap`: a count of `cap` means "at
// least cap", which is all a threshold test needs and keeps a pile of
// thousands of stitches on one spot from costing the square of its size.
// A negative radius counts nothing but the point itself.
std::vector<std::size_t> count_points_within(const std::vector<Point>& points, double radius, std::size_t cap);

}  // namespace velunda
