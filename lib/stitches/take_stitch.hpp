// One running stitch: from a start point as far along a polyline as the
// stitch length and the tolerance sleeve allow.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "utils/point.hpp"

namespace velunda {

// The end of the stitch and the index of the next path point to consider.
using TakenStitch = std::pair<std::optional<Point>, std::optional<std::size_t>>;

// Takes one stitch from `start` along points[index...], of at most
// `stitch_length`, such that every path point it skips lies within
// `tolerance` of the stitch's direction.
// - (absent, absent) when index is past the end;
// - (end, i) when the stitch ended on the segment before points[i], either
//   at full length or where the path left the sleeve (a sharp bend);
// - (last point, absent) when the path ran out first.
// A path point equal to `start` lies within tolerance of every direction.
// Expects a non-negative tolerance and a positive stitch length; the
// running stitch routines sanitise both before calling.
TakenStitch take_stitch(const Point& start, std::span<const Point> points, std::size_t index,
                        double stitch_length, double tolerance);

}  // namespace velunda
