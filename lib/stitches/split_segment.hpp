// Splitting one straight segment into shorter stitches: evenly by count or
// maximum length, with a random phase and spacing, or with a phase that is
// staggered from row to row. Satin split stitches, fills and manual stitches
// use these. Each returns only the inner points, in order from a to b.
//
// Bad input gives a bounded result: a non-finite end point or a length that
// is not a positive number gives no points, and no call returns more than
// MAX_STITCHES_PER_CALL points (the pieces get longer instead).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "utils/point.hpp"

namespace velunda {

// The n - 1 points that cut a-b into n equal pieces (none for n <= 1). With a
// seed, each fraction k/n moves by up to ±jitter/n, drawn from
// n_uniform_floats(n - 1, seed); the fractions are then sorted and kept
// within the segment.
std::vector<Point> split_segment_even_n(const Point& a, const Point& b, int n, double jitter = 0.0,
                                        std::optional<std::string_view> seed = std::nullopt);

// split_segment_even_n with n = ceil(|ab| / max_length): the fewest equal
// pieces no longer than max_length.
std::vector<Point> split_segment_even_dist(const Point& a, const Point& b, double max_length,
                                           double jitter = 0.0,
                                           std::optional<std::string_view> seed = std::nullopt);

// Points with a random phase and spacing: the first at length·u from a (u the
// first float of uniform_floats(seed, "phase")), each next one
// length·(1 + jitter·(2x - 1)) further on, x drawn from
// iter_uniform_floats(seed), up to the segment's end. None when the first
// position already lies beyond the segment. Draws that would not move
// forward (only possible with jitter >= 1) are skipped.
std::vector<Point> split_segment_random_phase(const Point& a, const Point& b, double length,
                                              double jitter, std::string_view seed);

// Points at phase·L, phase·L + L, ... along a-b with phase = (segment_index /
// staggers) mod 1, keeping those strictly between lower and upper (upper
// defaults to the segment's length). staggers of 0 or not finite means no
// stagger.
std::vector<Point> split_segment_stagger_phase(const Point& a, const Point& b, double piece_length,
                                               double staggers, int segment_index, double lower = 0.0,
                                               std::optional<double> upper = std::nullopt);

}  // namespace velunda
