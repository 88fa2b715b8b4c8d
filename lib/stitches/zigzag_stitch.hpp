// Zig-zag stitch: running stitch points moved alternately to both sides of
// the path, giving a narrow satin-like line.
#pragma once

#include <utility>
#include <vector>

#include "utils/point.hpp"

namespace velunda {

// Moves stitch i sideways, relative to the direction towards stitch i+1
// (taken before any stitch moved): odd stitches by stroke_width/2 +
// pull_compensation.first to the right, even stitches by stroke_width/2 +
// pull_compensation.second to the left (left is the +90 degree turn). The
// last stitch, and any stitch equal to its successor, stays in place.
std::vector<Point> zigzag_stitch(std::vector<Point> stitches, double stroke_width,
                                 std::pair<double, double> pull_compensation);

}  // namespace velunda
