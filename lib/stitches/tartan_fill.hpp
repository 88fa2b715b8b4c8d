// Tartan fill: a woven-looking plaid. Rows laid over the whole pattern at
// the tartan angle are dealt out in blocks of rows_per_thread to the warp
// and the weft; inside each warp (weft) stripe band a warp (weft) row takes
// that band's colour. The pieces of one band are joined row to row along
// the band's edge and tied to the outline, and each colour's pieces are
// routed with the auto-fill graph. Stripes narrower than the minimum
// stripe width become running-stitch lines ("runs") sewn after the fills.
// With a herringbone width the rows form 45° chevron columns instead: in
// each column the rows of one band are joined into a zigzag, the zigzags of
// a band are joined column to column, and only then cut by the outline, so
// that no row end is left inside the shape and nothing is tied across it.
//
// Lengths are user units; the tartan angle and the settings' rotation are
// degrees, counter-clockwise in the x-right, y-up sense.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geos/geometry.hpp"
#include "stitch_plan/stitch.hpp"
#include "tartan/tartan_settings.hpp"
#include "utils/point.hpp"
#include "utils/units.hpp"

namespace velunda {

inline constexpr std::string_view TARTAN_RUN_TAG = "tartan_run";

struct TartanFillParams {
  TartanSettings settings;
  double row_spacing = 0.25 * PIXELS_PER_MM;
  long long rows_per_thread = 2;
  double max_stitch_length = 3.0 * PIXELS_PER_MM;
  double staggers = 4.0;
  double tartan_angle = -45.0;  // degrees, relative to the stripes
  double herringbone_width = 0.0;
  double running_stitch_length = 2.5 * PIXELS_PER_MM;
  double running_stitch_tolerance = 0.2 * PIXELS_PER_MM;
  bool skip_last = false;
  double angle = 0.0;  // radians, of the travel routing
  bool stop_at_ending_point = false;
  std::vector<int> bean_stitch_repeats{0};
  std::optional<Point> starting_point;
  std::optional<Point> ending_point;
};

struct TartanSection {
  std::string color;  // #RRGGBB
  std::vector<Stitch> stitches;
  bool run = false;  // a running-stitch line of a narrow stripe
};

// The fill sections, colour by colour, then the run sections.
// std::invalid_argument for a row spacing or stitch length that is not a
// positive number; VelundaException for a pattern too fine for the shape.
std::vector<TartanSection> tartan_fill(const geos::GeometryView& polygon, const TartanFillParams& params);

// Where the first warp and weft setts begin for a polygon (before the
// pattern's rotation): its bounding box corner, or with a rotation the
// corner of the square around its smallest enclosing circle; moved by the
// offsets. The fill and the separate SVG elements share it.
Point tartan_sett_origin(const geos::GeometryView& polygon, const TartanSettings& settings);

// Which of the rows (in their laying order) belong to the warp: the first
// rows_per_thread rows, then every other block of that many.
bool is_warp_row(std::size_t row, long long rows_per_thread);

}  // namespace velunda
