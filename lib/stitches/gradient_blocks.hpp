// Gradient blocks: a shape cut at every stop of a linear gradient, each
// piece between two stops given twice (once per stop colour, with rows in
// opposite directions) so that ordinary fills with an end row spacing blend
// one colour into the next.
#pragma once

#include <string>
#include <vector>

#include "geos/geometry.hpp"
#include "utils/point.hpp"

namespace velunda {

struct GradientStop {
  double offset = 0.0;  // 0 to 1 along the gradient line
  std::string color;
};

struct GradientBlock {
  geos::Geometry shape;  // a polygon
  std::string color;
  double angle = 0.0;     // of the fill rows, radians
  bool blended = false;   // lies between two stops (sewn with end row spacing)
};

// The pieces of `shape` (polygon or multipolygon) for the gradient running
// from `start` to `end` with the given stops, in the order they are found.
// `unit_factor` is the size of one viewport unit in user units. A gradient
// line of zero length or no stops gives nothing.
std::vector<GradientBlock> gradient_blocks(const geos::GeometryView& shape, Point start, Point end,
                                           const std::vector<GradientStop>& stops, double unit_factor = 1.0);

}  // namespace velunda
