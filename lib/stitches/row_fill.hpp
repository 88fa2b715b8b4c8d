// Row fill: the grating (a shape cut by parallel rows at an angle and a
// spacing), the staggered stitch grid along one row, and the legacy fill
// that sews columns of neighbouring rows back and forth without routing.
//
// Angles are radians, lengths user units. With SVG's y axis pointing down, a
// growing angle turns the rows counter-clockwise on screen.
//
// Contracts shared by every function here:
// - row positions are aligned globally: the rows of a shape lie at whole
//   multiples of the row spacing measured along `north` from the document's
//   origin, so neighbouring shapes with equal settings get rows in line;
// - a row spacing or maximum stitch length that is not a positive finite
//   number, a shape with a non-finite coordinate, or a grating of more than
//   MAX_GRATING_ROWS rows is refused with std::invalid_argument rather than
//   looping for ever;
// - the stop flag (check_stop_flag) is polled twice per grating row.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "geos/geometry.hpp"
#include "stitch_plan/stitch.hpp"
#include "utils/point.hpp"

namespace velunda {

// A grating with more rows than this is refused (20 m of fabric at 0.1 mm).
inline constexpr std::size_t MAX_GRATING_ROWS = 200'000;

// Stitch tags of the rows.
inline constexpr std::string_view FILL_ROW_START_TAG = "fill_row_start";
inline constexpr std::string_view FILL_ROW_TAG = "fill_row";

// One piece of a grating line inside the shape: its coordinates in the
// direction of the row (for an unflipped row, along `east`). Runs made here
// always have two coordinates; users take the first and the last.
using GratingRun = std::vector<Point>;
// The runs of one grating line, sorted by the distance of their first
// coordinate from the upper-left corner of the shape's bounding box.
using GratingRow = std::vector<GratingRun>;

// The direction along the rows: (cos a, -sin a).
Point east(double angle);
// The direction in which rows follow each other: east turned by +pi/2,
// (sin a, cos a).
Point north(double angle);
// The point's coordinate along north in row spacings, rounded half to even.
long long row_num(const Point& point, double angle, double row_spacing);

// The non-empty rows of the shape (a polygon, a multipolygon, or a
// collection whose polygonal members count) in order of increasing position
// along north. A row line that only touches the shape at a vertex gives no
// run; a row line lying on an edge of the boundary includes that edge, as
// the intersection of a closed shape would. With an end row spacing (absent,
// 0 or negative mean none) the spacing changes linearly from row_spacing at
// the first row to end_row_spacing at the far side. With flip, the order of
// the runs and the direction of each run are reversed.
std::vector<GratingRow> intersect_region_with_grating(const geos::GeometryView& shape, double angle,
                                                      double row_spacing,
                                                      std::optional<double> end_row_spacing = std::nullopt,
                                                      bool flip = false);

// The point moved backwards along east onto its row's stitch grid. The grid
// of row r holds the points whose coordinate along east is congruent to
// frac(r / staggers) * max_stitch_length modulo max_stitch_length; staggers
// of 0 (or not finite) counts as 1.
Point adjust_stagger(const Point& point, double angle, double row_spacing, double max_stitch_length,
                     double staggers);

// Appends the stitches of one row from `start` to `end`: the start (tagged
// fill_row_start), the grid points between them (tagged fill_row) or, in
// random mode, split_segment_random_phase points (untagged), and the end
// (fill_row_start) unless skip_last is set or it lies within 0.1 mm of the
// last stitch appended.
void stitch_row(std::vector<Stitch>& stitches, const Point& start, const Point& end, double angle,
                double row_spacing, double max_stitch_length, double staggers, bool skip_last,
                bool random = false, double random_jitter = 0.0, std::string_view random_seed = {});

// Groups of runs that can be sewn back and forth without leaving the shape:
// each group takes the first remaining run of successive rows while it
// stays the same run (is_same_run) as the group's last one.
std::vector<std::vector<GratingRun>> pull_runs(const std::vector<GratingRow>& rows,
                                               const geos::GeometryView& shape, double row_spacing,
                                               std::optional<double> end_row_spacing = std::nullopt);

// Whether two runs of neighbouring rows belong to one column: they lie
// within 1.1 spacings of each other and the shape covers at least 90% of
// the quadrilateral between them.
bool is_same_run(const GratingRun& run1, const GratingRun& run2, const geos::GeometryView& shape,
                 double row_spacing, std::optional<double> end_row_spacing = std::nullopt);

// The stitches of one group: its runs sewn alternately forwards and
// backwards with stitch_row in even mode.
std::vector<Stitch> section_to_stitches(const std::vector<GratingRun>& group, double angle,
                                        double row_spacing, double max_stitch_length, double staggers,
                                        bool skip_last);

// The simple, unrouted fill: one stitch list per group of pull_runs; with
// reverse, the lists and their stitches in the opposite order.
std::vector<std::vector<Stitch>> legacy_fill(const geos::GeometryView& shape, double angle,
                                             double row_spacing, std::optional<double> end_row_spacing,
                                             double max_stitch_length, bool flip, bool reverse,
                                             double staggers, bool skip_last);

}  // namespace velunda
