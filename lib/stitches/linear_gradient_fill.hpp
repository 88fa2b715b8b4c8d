// Linear gradient fill: parallel rows perpendicular to the gradient's
// direction, each given to one of the gradient's stop colours. Between two
// stops the rows of both colours interleave in a symmetric dithering
// pattern whose share shifts from the first colour to the second. Each
// colour's rows are routed on their own with the auto-fill graph.
//
// Lengths are user units, angles radians.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geos/geometry.hpp"
#include "stitch_plan/stitch.hpp"
#include "utils/point.hpp"
#include "utils/units.hpp"

namespace velunda {

// The gradient in document coordinates. A colour "none" leaves its rows
// empty (a stop of opacity 0).
struct GradientSpec {
  Point start;
  Point end;
  std::vector<double> offsets;      // 0 to 1, one per stop
  std::vector<std::string> colors;  // one per stop
};

struct LinearGradientParams {
  double angle = 0.0;  // the direction of the gradient (also of the travel grid)
  double row_spacing = 0.25 * PIXELS_PER_MM;
  double max_stitch_length = 3.0 * PIXELS_PER_MM;
  double staggers = 4.0;
  bool random = false;
  double jitter = 0.0;
  std::string seed;
  double running_stitch_length = 2.5 * PIXELS_PER_MM;
  double running_stitch_tolerance = 0.2 * PIXELS_PER_MM;
  bool skip_last = false;
  std::optional<Point> starting_point;
  std::optional<Point> ending_point;
  // Keep the first colour's travel from the start (it follows underlay).
  bool underlay = false;
  // Keep the last two colours' travel to the ending point.
  bool stop_at_ending_point = false;
};

struct GradientSection {
  std::string color;
  std::vector<Stitch> stitches;
};

// The stitched rows in the order along the gradient direction, and the
// reference line (the frame's bottom edge) they are numbered along.
struct GradientRows {
  std::vector<std::vector<Point>> rows;
  std::vector<Point> reference;
};

GradientRows gradient_rows(const geos::GeometryView& polygon, const LinearGradientParams& params);
// The row number of each stop.
std::vector<long long> stop_rows(const GradientRows& rows, const GradientSpec& gradient, double row_spacing);
// The stop index that sews each row (-1: none).
std::vector<int> color_rows(std::size_t row_count, const std::vector<long long>& stop_rows);
// Positions of the previous and the new colour across a transition of T rows
// (both empty when T is too small for one).
std::pair<std::vector<long long>, std::vector<long long>> dithering_pattern(long long rows);

// One section per colour that has rows inside the polygon, colours in the
// order of their first stop.
std::vector<GradientSection> linear_gradient_fill(const geos::GeometryView& polygon, const GradientSpec& gradient,
                                                  const LinearGradientParams& params);

// Drops travel before the first and after the last row of a section, unless
// asked to keep it.
std::vector<Stitch> remove_start_end_travel(std::vector<Stitch> stitches, bool keep_leading, bool keep_trailing);

}  // namespace velunda
