// Running stitch along a polyline: the even stitcher with its tolerance
// sleeve, the split into curves at sharp corners, and the dispatch between
// even and random stitch lengths.
//
// Every routine here terminates on any input and returns a bounded result:
// - points with a NaN or infinite coordinate are left out;
// - a stitch length that is not a positive finite number means "no
//   subdivision": the result is the path's points as they are; the same
//   holds for a path whose length overflows a double;
// - a negative or NaN tolerance counts as 0;
// - a stitch length so small that the path would need more than
//   MAX_STITCHES_PER_CALL stitches is raised until it fits;
// - where rounding stops a stitch from advancing (coordinates so large that
//   the stitch length is below their precision) the stitch goes to the next
//   path point; stitches of length zero are not emitted.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "stitches/random_running_stitch.hpp"
#include "utils/point.hpp"

namespace velunda {

// random_running_stitch when `randomize` is set, else even_running_stitch.
std::vector<Point> running_stitch(std::span<const Point> points, double stitch_length,
                                  double tolerance, bool randomize, double jitter,
                                  std::string_view seed);

// Stitches of at most stitch_length that stay within tolerance of the path;
// each curve between sharp corners is divided into equal stitches, so every
// corner and the path's end get a needle position. The first stitch is the
// first point; an empty path gives nothing.
std::vector<Point> even_running_stitch(std::span<const Point> points, double stitch_length,
                                       double tolerance);

// The path split at corners where it turns by 45 degrees or more, unless the
// corner follows the previous one closer than min_length. Consecutive curves
// share their corner point; fewer than 3 points are one curve.
std::vector<std::vector<Point>> path_to_curves(std::span<const Point> points, double min_length);

// Equal stitches along one curve, each at most stitch_length, the last on the
// curve's end. The result starts after the first point.
std::vector<Point> stitch_curve_evenly(std::span<const Point> points, double stitch_length,
                                       double tolerance);

}  // namespace velunda
