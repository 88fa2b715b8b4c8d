// Running stitch with randomised stitch lengths and phase, reproducible from
// a seed text. The input rules of running_stitch.hpp apply here as well.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "utils/point.hpp"

namespace velunda {

// Like even_running_stitch, but curve k (from 0) is stitched by
// stitch_curve_randomly with the seed join_args(seed, k). A negative or
// non-finite jitter counts as 0.
std::vector<Point> random_running_stitch(std::span<const Point> points, double stitch_length,
                                         double tolerance, double jitter, std::string_view seed);

// Stitches along one curve whose lengths vary within stitch_length·(1 ± jitter).
// The first stitch has a random fraction of a full length (random phase);
// a stitch cut short by a corner makes the next one correspondingly shorter.
// The result starts after the first point and ends on the curve's end.
std::vector<Point> stitch_curve_randomly(std::span<const Point> points, double stitch_length,
                                         double tolerance, double jitter, std::string_view seed);

}  // namespace velunda
