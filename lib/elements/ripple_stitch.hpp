// Ripple stitch: the drawn line repeated many times, each copy shifted,
// shrunk or rotated towards a target, along a guide line or between two
// rails, sewn one copy after the other as running stitch, with an optional
// grid across the copies.
//
// Helper lines run across the ripple lines: point k of every helper line
// belongs to ripple line (row) k.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "utils/point.hpp"

namespace velunda {

class Stroke;

// The ripple helper lines of a stroke and whether they are linear (false for
// the spiral of a closed stroke).
struct RippleHelperLines {
  std::vector<std::vector<Point>> lines;
  bool linear = true;
};

// The needle positions of the stroke's ripple stitch (empty when the stroke
// is too short or yields no helper lines).
std::vector<Point> ripple_stitch(const Stroke& stroke);

// The helper lines as the stroke's geometry gives them.
RippleHelperLines ripple_helper_lines(const Stroke& stroke);
// The kept rows (skip start and end applied) of the helper lines.
std::vector<std::vector<Point>> ripple_rows(const Stroke& stroke);

// n values evenly spaced from start to end, each raised to the power
// exponent; flipped they become 1 minus the same values in reverse order.
std::vector<double> ripple_steps(std::size_t n, double start = 0.0, double end = 1.0, double exponent = 1.0,
                                 bool flip = false);


}  // namespace velunda
