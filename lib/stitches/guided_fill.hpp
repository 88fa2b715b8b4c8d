// Guided fill: rows that follow a guide line drawn by the user, either
// shifted copies of it (strategy 0) or curves at a constant distance from
// it (strategy 1), one row spacing apart. Stitch points are placed on each
// row before the shape cuts it, so that the rows carry a staggered grid
// like straight fills; the pieces inside become the segments of the
// auto-fill routing graph.
//
// apply_stitches, the staggered stitcher of a curved row, is shared with
// the linear gradient fill.
//
// Lengths are user units, angles radians.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geos/geometry.hpp"
#include "stitch_plan/stitch.hpp"
#include "utils/point.hpp"
#include "utils/units.hpp"

namespace velunda {

enum class GuidedFillStrategy { Copy = 0, ParallelOffset = 1 };

struct GuidedFillParams {
  double angle = 0.0;  // of the travel grid and the fallback's rows
  double row_spacing = 0.25 * PIXELS_PER_MM;
  double staggers = 4.0;
  double max_stitch_length = 3.0 * PIXELS_PER_MM;
  double running_stitch_length = 2.5 * PIXELS_PER_MM;
  double running_stitch_tolerance = 0.2 * PIXELS_PER_MM;
  bool skip_last = false;
  std::optional<Point> starting_point;
  std::optional<Point> ending_point;
  bool underpath = true;
  int strategy = 0;
  bool random = false;
  double jitter = 0.0;
  std::string seed;
};

std::vector<Stitch> guided_fill(const geos::GeometryView& polygon, const std::vector<Point>& guide_line,
                                const GuidedFillParams& params);

// The stitched row pieces inside the polygon: from the row nearest the
// polygon upwards until a row misses it, then downwards from below it.
std::vector<std::vector<Point>> intersect_region_with_grating_guideline(const geos::GeometryView& polygon,
                                                                        const std::vector<Point>& guide_line,
                                                                        const GuidedFillParams& params);

// Stitch points on a curved row: every max_stitch_length from a start that
// moves by 1/staggers of a stitch per row number, plus the row's bends that
// stitches would cut by more than the threshold (default half the row
// spacing). Fewer than two stitches give the row's end points.
std::vector<Point> apply_stitches(const std::vector<Point>& line, double max_stitch_length, double staggers,
                                  double row_spacing, long long row_number,
                                  std::optional<double> threshold = std::nullopt);

// The guide made usable: one simple line (self-crossings and loops removed),
// without the closing segment of a ring, extended at both ends by the
// polygon's bounding-box diagonal.
std::vector<Point> prepare_guide_line(const geos::GeometryView& line, const geos::GeometryView& polygon);
// The longest line of an offset result, merged, simplified and made simple.
std::vector<Point> clean_offset_line(const geos::GeometryView& offset);
// One simple line from a line that crosses itself; the straight line
// between its ends when nothing better comes out.
std::vector<Point> repair_non_simple_line(const geos::GeometryView& line);

}  // namespace velunda
