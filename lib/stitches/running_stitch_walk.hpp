// Internal pieces shared by the even and the random running stitch: input
// sanitising, curve ranges and the guarded stitch step.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "stitches/take_stitch.hpp"
#include "utils/point.hpp"

namespace velunda::running_stitch_walk {

// The finite points of a path and its length (not finite when it overflows).
struct PreparedPath {
  std::vector<Point> storage;  // filled only when points had to be left out
  std::span<const Point> points;
  double length = 0.0;
};

PreparedPath prepare_path(std::span<const Point> points);

// True when stitch_length asks for subdivision at all.
bool is_usable_stitch_length(double stitch_length);
// A tolerance that the sleeve can work with (NaN and negatives become 0).
double usable_tolerance(double tolerance);
// The stitch length raised so that path_length needs at most
// MAX_STITCHES_PER_CALL stitches.
double bounded_stitch_length(double stitch_length, double path_length);

// Index ranges [first, last] (inclusive) of the curves of path_to_curves.
std::vector<std::pair<std::size_t, std::size_t>> curve_ranges(std::span<const Point> points,
                                                              double min_length);

// take_stitch, with the one guard the loops need: if the stitch did not get
// closer to points[index] (rounding on huge coordinates, a zero length), it
// goes to points[index] instead, so every step makes progress.
TakenStitch guarded_take_stitch(const Point& last, std::span<const Point> points, std::size_t index,
                                double stitch_length, double tolerance);

// The curve stitchers on sanitised input, appending to `out`; `remaining` is
// scratch space reused across curves.
void stitch_curve_evenly_into(std::span<const Point> curve, double stitch_length, double tolerance,
                              std::vector<Point>& out, std::vector<double>& remaining);
void stitch_curve_randomly_into(std::span<const Point> curve, double stitch_length, double tolerance,
                                double jitter, std::string_view seed, std::vector<Point>& out);

// A first guess at the number of stitches, for reserving.
std::size_t expected_stitches(std::size_t point_count, double path_length, double stitch_length);

// The common start of every stitcher: cleans the path, settles the stitch
// length and reserves room. Returns false when there is nothing to
// subdivide; `stitches` then holds the path's points from `first_point`
// on (the whole path, or the curve without its start).
bool begin_stitching(PreparedPath& path, std::span<const Point> points, double& stitch_length,
                     std::vector<Point>& stitches, std::size_t first_point);

}  // namespace velunda::running_stitch_walk
