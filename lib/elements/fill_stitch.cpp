// The fill element: its parameter table, shape preparation (make-valid,
// never buffer(0), which silently drops half of a bow-tie), validation, and
// the stitch groups of the auto-routed and legacy fills with underlay.
#include "elements/fill_stitch.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <numbers>
#include <sstream>

#include "elements/fill_method.hpp"
#include "elements/gradient.hpp"
#include "elements/stitch_budget.hpp"
#include "elements/stroke.hpp"
#include "exceptions.hpp"
#include "geos/errors.hpp"
#include "graph/graph.hpp"
#include "marker.hpp"
#include "stitches/auto_fill.hpp"
#include "stitches/contour_fill.hpp"
#include "stitches/row_fill.hpp"
#include "stitches/tartan_fill.hpp"
#include "svg/tags.hpp"
#include "tiles.hpp"
#include "utils/cache_key.hpp"
#include "utils/geometry.hpp"
#include "utils/nonzero_area.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// The fill_method ids. They must match the method table's ids and the combo options below, because
// to_stitch_groups looks the parameter text up by them. LEGACY_FILL has no table entry and goes to
// do_legacy_fill instead.
constexpr const char* AUTO_FILL = "auto_fill";
constexpr const char* CIRCULAR_FILL = "circular_fill";
constexpr const char* CONTOUR_FILL = "contour_fill";
constexpr const char* GUIDED_FILL = "guided_fill";
constexpr const char* LINEAR_GRADIENT_FILL = "linear_gradient_fill";
constexpr const char* MEANDER_FILL = "meander_fill";
constexpr const char* TARTAN_FILL = "tartan_fill";
constexpr const char* LEGACY_FILL = "legacy_fill";

// The smallest running stitch lengths the readers accept, in user units.
constexpr double MIN_LENGTH = 0.01;
// Polygons of this area or less (square user units) are slivers.
constexpr double MIN_POLYGON_AREA = 3.0;
// Below this total area (square user units) a fill is called small.
constexpr double SMALL_SHAPE_AREA = 20.0;

// Builds a Param's select_items: one ("fill_method", id) pair per listed method, so the parameter
// is shown only while one of those methods is chosen.
std::vector<std::pair<std::string, std::string>> shown_for(std::initializer_list<const char*> methods) {
  std::vector<std::pair<std::string, std::string>> items;
  for (const char* method : methods) items.emplace_back("fill_method", method);
  return items;
}

// The select_items for every fill method but one, legacy included; for example,
// shown_for_all_but(MEANDER_FILL) yields seven pairs.
std::vector<std::pair<std::string, std::string>> shown_for_all_but(const char* excluded) {
  std::vector<std::pair<std::string, std::string>> items;
  for (const char* method : {AUTO_FILL, CIRCULAR_FILL, CONTOUR_FILL, GUIDED_FILL, LINEAR_GRADIENT_FILL,
                             MEANDER_FILL, TARTAN_FILL, LEGACY_FILL}) {
    if (std::string(method) != excluded) items.emplace_back("fill_method", method);
  }
  return items;
}

// Used to drop NaN or infinite points from the flattened subpaths before they reach GEOS.
bool is_finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Shoelace formula, used only to rank rings by size. The index wraps to 0, so an open ring is
// closed implicitly and a repeated closing point adds a zero term. For example, the square (0,0)
// (2,0) (2,2) (0,2) gives terms 0, 4, 4, 0 and an area of 4. The sign is dropped, so the winding
// direction does not matter.
double ring_area(const std::vector<Point>& ring) {
  double sum = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point& a = ring[i];
    const Point& b = ring[(i + 1) % ring.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return std::abs(sum) / 2.0;
}

// Whether the points, closed, give GEOS a ring: at least three distinct
// positions along it (four coordinates with the closing one).
bool forms_ring(const std::vector<Point>& points) {
  // Three open points count four coordinates and pass; the closed points a b a count only three
  // and fail.
  if (points.size() < 3) return false;
  std::size_t coordinates = points.size() + (points.front() == points.back() ? 0 : 1);
  return coordinates >= 4;
}

// Converts a GEOS coordinate, or the coordinate of a point geometry, to a Point.
Point point_of(const geos::Coord& c) { return Point(c.x, c.y); }

Point point_of(const geos::GeometryView& point) { return point_of(point.coord()); }

// The bracketed "[x y]" position at the end of GEOS's invalidity reason.
Point reason_position(const std::string& reason) {
  // Reads the last "[x y]" in the reason, so "Self-intersection[10 20]" gives (10, 20). With no
  // bracket, or with numbers that cannot be read, the position is the origin.
  auto open = reason.rfind('[');
  if (open == std::string::npos) return Point(0, 0);
  std::istringstream in(reason.substr(open + 1));
  double x = 0.0, y = 0.0;
  if (!(in >> x >> y)) return Point(0, 0);
  return Point(x, y);
}

// None for an empty shape, the geometry itself for a single polygon, and otherwise its members.
std::vector<geos::GeometryView> polygons_of(const geos::Geometry& multipolygon) {
  if (multipolygon.is_empty()) return {};
  if (multipolygon.type() == geos::GeometryType::Polygon) return {multipolygon};
  return multipolygon.members();
}

}  // namespace

// Nothing is computed here; the colour and every geometry are worked out and memoised on first
// use.
FillStitch::FillStitch(host::Element node) : EmbroideryElement(node) {}

// ------------------------------------------------------------ parameters

std::vector<Param> FillStitch::get_params() const {
  // Fill parameters come first, then the shared base parameters; the list is rebuilt on every
  // call.
  std::vector<Param> params = fill_params();
  for (auto& p : base_params()) params.push_back(std::move(p));
  return params;
}

// Declares each fill parameter with its default, tooltip and sort index; select_items lists the
// fill methods under which it is shown. The underlay parameters have no method filter and form
// their own group. Several parameters have no declared default, so their readers derive one.
std::vector<Param> FillStitch::fill_params() {
  std::vector<Param> p;
  auto add = [&p](Param param) { p.push_back(std::move(param)); };
  // Filter lists shared by several parameters: every method but legacy, and the methods that can
  // randomise stitch length.
  const auto all_but_legacy = shown_for_all_but(LEGACY_FILL);
  const auto random_methods = shown_for({AUTO_FILL, CONTOUR_FILL, GUIDED_FILL, CIRCULAR_FILL, LINEAR_GRADIENT_FILL});
  const std::string skip_last_tooltip =
      _("The last stitch in each row is quite close to the first stitch in the next row.  Skipping it decreases "
        "stitch count and density.");
  const std::string underpath_tooltip =
      _("Travel inside the shape when moving from section to section.  Underpath stitches avoid traveling in the "
        "direction of the row angle so that they are not visible.  This gives them a jagged appearance.");

  add({.name = "auto_fill", .description = _("Automatically routed fill stitching"), .type = "toggle",
       .default_value = "true", .sort_index = 1});
  add({.name = "fill_method", .description = _("Fill method"), .type = "combo",
       .combo_options = {{AUTO_FILL, _("Auto Fill")},
                         {CIRCULAR_FILL, _("Circular Fill")},
                         {CONTOUR_FILL, _("Contour Fill")},
                         {GUIDED_FILL, _("Guided Fill")},
                         {LINEAR_GRADIENT_FILL, _("Linear Gradient Fill")},
                         {MEANDER_FILL, _("Meander Fill")},
                         {TARTAN_FILL, _("Tartan Fill")},
                         {LEGACY_FILL, _("Legacy Fill")}},
       .default_value = "0", .sort_index = 2});
  add({.name = "guided_fill_strategy", .description = _("Guided Fill Strategy"), .type = "dropdown",
       .dropdown_options = {_("Copy"), _("Parallel Offset")}, .default_value = "0",
       .tooltip = _("Copy (the default) will fill the shape with shifted copies of the line. Parallel offset will "
                    "ensure that each line is always a consistent distance from its neighbor. Sharp corners may be "
                    "introduced."),
       .sort_index = 10, .select_items = shown_for({GUIDED_FILL})});
  add({.name = "contour_strategy", .description = _("Contour Fill Strategy"), .type = "dropdown",
       .dropdown_options = {_("Inner to Outer"), _("Single spiral"), _("Double spiral")}, .default_value = "0",
       .sort_index = 10, .select_items = shown_for({CONTOUR_FILL})});
  add({.name = "join_style", .description = _("Join Style"), .type = "dropdown",
       .dropdown_options = {_("Round"), _("Mitered"), _("Beveled")}, .default_value = "0", .sort_index = 11,
       .select_items = shown_for({CONTOUR_FILL})});
  add({.name = "avoid_self_crossing", .description = _("Avoid self-crossing"), .type = "boolean",
       .default_value = "false", .sort_index = 12, .select_items = shown_for({CONTOUR_FILL})});
  add({.name = "clockwise", .description = _("Clockwise"), .type = "boolean", .default_value = "true",
       .sort_index = 13, .select_items = shown_for({CONTOUR_FILL})});
  // The meander combo comes from the tile library in its sorted order; each option carries the
  // tile's id, its name and, when it has one, its preview image as a string.
  std::vector<ParamOption> tiles;
  for (const Tile& tile : sorted_tiles()) {
    std::optional<std::string> preview;
    if (tile.preview_image) preview = tile.preview_image->string();
    tiles.push_back({tile.id, tile.name, preview});
  }
  add({.name = "meander_pattern", .description = _("Meander Pattern"), .type = "combo", .combo_options = tiles,
       .default_value = "0", .sort_index = 10, .select_items = shown_for({MEANDER_FILL})});
  add({.name = "meander_angle", .description = _("Meander pattern angle"), .unit = _("degrees"), .type = "float",
       .default_value = "0", .sort_index = 11, .select_items = shown_for({MEANDER_FILL})});
  add({.name = "meander_scale_percent", .description = _("Meander pattern scale"), .unit = "%", .type = "float",
       .default_value = "100",
       .tooltip = _("Percentage to stretch or compress the meander pattern.  You can scale horizontally and "
                    "vertically individually by giving two percentages separated by a space. "),
       .sort_index = 12, .select_items = shown_for({MEANDER_FILL})});
  add({.name = "clip", .description = _("Clip path"), .type = "boolean", .default_value = "false",
       .tooltip = _("Constrain stitching to the shape.  Useful when smoothing and expand are used."),
       .sort_index = 13, .select_items = shown_for({MEANDER_FILL})});
  add({.name = "smoothness_mm", .description = _("Smoothness"), .unit = "mm", .type = "integer",
       .default_value = "0",
       .tooltip = _("Smooth the stitch path.  Smoothness limits how far the smoothed stitch path is allowed to "
                    "deviate from the original path.  Try low numbers like 0.2.  Hint: a lower running stitch "
                    "tolerance may be needed too."),
       .sort_index = 14, .select_items = shown_for({CONTOUR_FILL, MEANDER_FILL})});
  add({.name = "expand_mm", .description = _("Expand"), .unit = "mm", .type = "float", .default_value = "0",
       .tooltip = _("Expand the shape before fill stitching, to compensate for gaps between shapes.  Negative "
                    "values contract instead."),
       .sort_index = 20, .select_items = all_but_legacy});
  add({.name = "gap_fill_rows", .description = _("Gap Filling"), .unit = _("rows"), .type = "int",
       .default_value = "0",
       .tooltip = _("Add extra rows to compensate for gaps between sections caused by distortion.Rows are always "
                    "added in pairs, so this number will be rounded up to the nearest multiple of 2."),
       .sort_index = 21, .select_items = shown_for({AUTO_FILL})});
  add({.name = "angle", .description = _("Angle of lines of stitches"), .unit = _("deg"), .type = "float",
       .default_value = "0",
       .tooltip = _("The angle increases in a counter-clockwise direction.  0 is horizontal.  Negative angles are "
                    "allowed."),
       .sort_index = 21, .select_items = shown_for({AUTO_FILL, LEGACY_FILL})});
  add({.name = "tartan_angle", .description = _("Angle of lines of stitches"), .unit = _("deg"), .type = "float",
       .default_value = "-45", .tooltip = _("Relative to the tartan stripe direction."), .sort_index = 21,
       .select_items = shown_for({TARTAN_FILL})});
  add({.name = "max_stitch_length_mm", .description = _("Maximum fill stitch length"), .unit = "mm",
       .type = "float", .default_value = "3.0",
       .tooltip = _("The length of each stitch in a row.  Shorter stitch may be used at the start or end of a row."),
       .sort_index = 22,
       .select_items = shown_for({AUTO_FILL, CONTOUR_FILL, GUIDED_FILL, LINEAR_GRADIENT_FILL, TARTAN_FILL,
                                  LEGACY_FILL})});
  add({.name = "row_spacing_mm", .description = _("Spacing between rows"), .unit = "mm", .type = "float",
       .default_value = "0.25", .tooltip = _("Distance between rows of stitches."), .sort_index = 23,
       .select_items = shown_for_all_but(MEANDER_FILL)});
  add({.name = "end_row_spacing_mm", .description = _("End row spacing"), .unit = "mm", .type = "float",
       .tooltip = _("Increases or decreases the row spacing towards the end."), .sort_index = 24,
       .select_items = shown_for({AUTO_FILL, CIRCULAR_FILL, LEGACY_FILL})});
  add({.name = "staggers", .description = _("Stagger rows this many times before repeating"), .type = "int",
       .default_value = "4",
       .tooltip = _("Length of the cycle by which successive stitch rows are staggered. Fractional values are "
                    "allowed and can have less visible diagonals than integer values."),
       .sort_index = 25,
       .select_items = shown_for({AUTO_FILL, GUIDED_FILL, LINEAR_GRADIENT_FILL, TARTAN_FILL, LEGACY_FILL})});
  add({.name = "pull_compensation_mm", .description = _("Pull compensation"), .unit = _("mm (each side)"),
       .type = "float", .default_value = "0",
       .tooltip = _("Fill stitch can pull the fabric together, resulting in a shape narrower than you draw in "
                    "Inkscape. This setting expands each row of stitches outward from the center of the row by a "
                    "fixed length. Two values separated by a space may be used for an asymmetric effect."),
       .sort_index = 26, .select_items = shown_for({AUTO_FILL})});
  add({.name = "pull_compensation_percent", .description = _("Pull compensation percentage"),
       .unit = _("% (each side)"), .type = "float", .default_value = "0",
       .tooltip = _("Additional pull compensation which varies as a percentage of row width. Two values separated "
                    "by a space may be used for an asymmetric effect."),
       .sort_index = 27, .select_items = shown_for({AUTO_FILL})});
  add({.name = "skip_last", .description = _("Skip last stitch in each row"), .type = "boolean",
       .default_value = "false", .tooltip = skip_last_tooltip, .sort_index = 30,
       .select_items = shown_for({AUTO_FILL, GUIDED_FILL, LINEAR_GRADIENT_FILL, LEGACY_FILL})});
  add({.name = "flip", .description = _("Flip fill (start right-to-left)"), .type = "boolean",
       .default_value = "false",
       .tooltip = _("The flip option can help you with routing your stitch path.  When you enable flip, stitching "
                    "goes from right-to-left instead of left-to-right."),
       .sort_index = 31, .select_items = shown_for({LEGACY_FILL})});
  add({.name = "reverse", .description = _("Reverse fill"), .type = "boolean", .default_value = "false",
       .tooltip = _("Reverses fill path."), .sort_index = 32, .select_items = shown_for({LEGACY_FILL})});
  add({.name = "stop_at_ending_point", .description = _("Stop at ending point"), .type = "boolean",
       .default_value = "false",
       .tooltip = _("If this option is disabled, the ending point will only be used to define a general direction "
                    "for stitch routing. When enabled the last section will end at the defined spot."),
       .sort_index = 33, .select_items = shown_for({LINEAR_GRADIENT_FILL, TARTAN_FILL})});
  add({.name = "underpath", .description = _("Underpath"), .type = "boolean", .default_value = "true",
       .tooltip = underpath_tooltip, .sort_index = 40,
       .select_items = shown_for({AUTO_FILL, GUIDED_FILL, CIRCULAR_FILL})});
  add({.name = "running_stitch_length_mm", .description = _("Running stitch length"), .unit = "mm",
       .type = "float", .default_value = "2.5",
       .tooltip = _("Length of stitches around the outline of the fill region used when moving from section to "
                    "section. Also used for meander and circular fill."),
       .sort_index = 41,
       .select_items = shown_for({AUTO_FILL, GUIDED_FILL, MEANDER_FILL, CIRCULAR_FILL, LINEAR_GRADIENT_FILL,
                                  TARTAN_FILL})});
  add({.name = "running_stitch_tolerance_mm", .description = _("Running stitch tolerance"), .unit = "mm",
       .type = "float", .default_value = "0.1",
       .tooltip = _("Determines how hard Velunda tries to avoid stitching outside the shape.Lower numbers are less "
                    "likely to stitch outside the shape but require more stitches."),
       .sort_index = 43, .select_items = all_but_legacy});
  add({.name = "enable_random_stitch_length", .description = _("Randomize stitch length"), .type = "boolean",
       .default_value = "false",
       .tooltip = _("Randomize stitch length and phase instead of dividing evenly or staggering. This is "
                    "recommended for closely-spaced curved fills to avoid Moiré artefacts."),
       .sort_index = 44, .select_items = random_methods, .enables = {"random_stitch_length_jitter_percent"}});
  add({.name = "random_stitch_length_jitter_percent", .description = _("Random stitch length jitter"),
       .unit = "± %", .type = "float", .default_value = "10",
       .tooltip = _("Amount to vary the length of each stitch by when randomizing."), .sort_index = 46,
       .select_items = random_methods});
  add({.name = "repeats", .description = _("Repeats"), .type = "int", .default_value = "1",
       .tooltip = _("Defines how many times to run down and back along the path."), .sort_index = 50,
       .select_items = shown_for({MEANDER_FILL, CIRCULAR_FILL})});
  add({.name = "bean_stitch_repeats", .description = _("Bean stitch number of repeats"), .type = "str",
       .default_value = "0",
       .tooltip = _("Backtrack each stitch this many times.  A value of 1 would triple each stitch (forward, back, "
                    "forward).  A value of 2 would quintuple each stitch, etc.") +
                  "\n\n" +
                  _("A pattern with various repeats can be created with a list of values separated by a space."),
       .sort_index = 51, .select_items = shown_for({MEANDER_FILL, CIRCULAR_FILL, TARTAN_FILL})});
  add({.name = "zigzag_spacing_mm", .description = _("Zig-zag spacing (peak-to-peak)"), .unit = "mm",
       .type = "float", .default_value = "0", .tooltip = _("Length of stitches in zig-zag mode."), .sort_index = 60,
       .select_items = shown_for({MEANDER_FILL})});
  add({.name = "zigzag_width_mm", .description = _("Zig-zag width"), .unit = "mm", .type = "float",
       .default_value = "3", .tooltip = _("Width of the zig-zag line."), .sort_index = 61,
       .select_items = shown_for({MEANDER_FILL})});
  add({.name = "rows_per_thread", .description = _("Rows per tartan thread"), .type = "int", .default_value = "2",
       .tooltip = _("Consecutive rows of the same color"), .sort_index = 62, .select_items = shown_for({TARTAN_FILL})});
  add({.name = "herringbone_width_mm", .description = _("Herringbone width"), .unit = "mm", .type = "int",
       .default_value = "0", .tooltip = _("Defines width of a herringbone pattern. Use 0 for regular rows."),
       .sort_index = 63, .select_items = shown_for({TARTAN_FILL})});
  // The random seed is offered only for these methods; tartan and legacy fill do not show it.
  add(random_seed_param(
      shown_for({AUTO_FILL, CONTOUR_FILL, GUIDED_FILL, CIRCULAR_FILL, MEANDER_FILL, LINEAR_GRADIENT_FILL})));

  const std::string underlay = _("Fill Underlay");
  // The underlay angle, row spacing and maximum stitch length declare no default, so a missing
  // value reaches their readers as absent and they compute the fallback.
  add({.name = "fill_underlay", .description = _("Underlay"), .type = "toggle", .group = underlay,
       .default_value = "true"});
  add({.name = "fill_underlay_angle", .description = _("Fill angle"), .unit = _("deg"), .type = "float",
       .group = underlay,
       .tooltip = _("Default: fill angle + 90 deg. Insert a list for multiple layers separated by a space.")});
  add({.name = "fill_underlay_row_spacing_mm", .description = _("Row spacing"), .unit = "mm", .type = "float",
       .group = underlay, .tooltip = _("default: 3x fill row spacing")});
  add({.name = "fill_underlay_max_stitch_length_mm", .description = _("Max stitch length"), .unit = "mm",
       .type = "float", .group = underlay, .tooltip = _("default: equal to fill max stitch length")});
  add({.name = "fill_underlay_inset_mm", .description = _("Inset"), .unit = "mm", .type = "float",
       .group = underlay, .default_value = "0",
       .tooltip = _("Shrink the shape before doing underlay, to prevent underlay from showing around the outside "
                    "of the fill.")});
  add({.name = "fill_underlay_skip_last", .description = _("Skip last stitch in each row"), .type = "boolean",
       .group = underlay, .default_value = "false", .tooltip = skip_last_tooltip});
  add({.name = "underlay_underpath", .description = _("Underpath"), .type = "boolean", .group = underlay,
       .default_value = "true", .tooltip = underpath_tooltip});
  return p;
}

// When this is off, the legacy fill is used whatever fill_method says (see to_stitch_groups).
bool FillStitch::auto_fill() const { return get_boolean_param("auto_fill", true).value_or(true); }

// Returns the raw id text. An id outside the method table is not rejected here; to_stitch_groups
// sews it as auto fill.
std::string FillStitch::fill_method() const {
  return get_param("fill_method", std::string(AUTO_FILL)).value_or(AUTO_FILL);
}

// Dropdown indexes in the order the dropdowns list them. Guided: 0 copy, 1 parallel offset.
// Contour: 0 inner to outer, 1 single spiral, 2 double spiral. Join: 0 round, 1 mitered, 2
// beveled; callers add 1 to the join style before offset_polygon.
long long FillStitch::guided_fill_strategy() const { return get_int_param("guided_fill_strategy", 0).value_or(0); }
long long FillStitch::contour_strategy() const { return get_int_param("contour_strategy", 0).value_or(0); }
long long FillStitch::join_style() const { return get_int_param("join_style", 0).value_or(0); }
bool FillStitch::avoid_self_crossing() const {
  return get_boolean_param("avoid_self_crossing", false).value_or(false);
}
bool FillStitch::clockwise() const { return get_boolean_param("clockwise", true).value_or(true); }
// An empty or missing id resolves to the default tile's id, or to an empty string when there is no
// default tile. An id that names no tile is returned unchanged.
std::string FillStitch::meander_pattern() const {
  if (auto id = get_param("meander_pattern"); id && !id->empty()) return *id;
  const Tile* tile = default_tile();
  return tile ? tile->id : std::string();
}
// Degrees to radians: 90 gives pi/2.
double FillStitch::meander_angle() const {
  return get_float_param("meander_angle", 0.0).value_or(0.0) * std::numbers::pi / 180.0;
}
// Percent to factor with a floor of 1%: "50 200" gives (0.5, 2.0), and "0 0" gives (0.01, 0.01),
// so the tile never shrinks to zero size.
std::pair<double, double> FillStitch::meander_scale() const {
  auto [x, y] = get_split_float_param("meander_scale_percent", {100.0, 100.0});
  return {std::max(x, 1.0) / 100.0, std::max(y, 1.0) / 100.0};
}
bool FillStitch::clip() const { return get_boolean_param("clip", false).value_or(false); }
double FillStitch::smoothness() const { return get_float_param("smoothness_mm", 0.0).value_or(0.0); }
// A non-finite value counts as no expansion, and shrink_or_grow_shape then leaves the polygon as
// it is.
double FillStitch::expand() const {
  double value = get_float_param("expand_mm", 0.0).value_or(0.0);
  return std::isfinite(value) ? value : 0.0;
}
long long FillStitch::gap_fill_rows() const { return get_int_param("gap_fill_rows", 0).value_or(0); }
// In radians, and a non-finite reading gives 0, meaning horizontal rows. For example, 45 becomes
// pi/4.
double FillStitch::angle() const {
  double value = get_float_param("angle", 0.0).value_or(0.0);
  return std::isfinite(value) ? value * std::numbers::pi / 180.0 : 0.0;
}
// Unlike angle(), this stays in degrees.
double FillStitch::tartan_angle() const { return get_float_param("tartan_angle", -45.0).value_or(-45.0); }
// Read in user units because the _mm name converts it, then floored at 0.1 mm, so 0.05 mm becomes
// 0.1 mm. A non-finite value gives the 3 mm default.
double FillStitch::max_stitch_length() const {
  double value = get_float_param("max_stitch_length_mm", 3.0).value_or(0.0);
  return std::isfinite(value) ? std::max(value, 0.1 * PIXELS_PER_MM) : 3.0 * PIXELS_PER_MM;
}
// Same rule as max_stitch_length: floored at 0.1 mm, and a non-finite value gives 0.25 mm.
double FillStitch::row_spacing() const {
  double value = get_float_param("row_spacing_mm", 0.25).value_or(0.0);
  return std::isfinite(value) ? std::max(value, 0.1 * PIXELS_PER_MM) : 0.25 * PIXELS_PER_MM;
}
// Absent unless the value is finite and positive, so 0 or a negative entry means constant row
// spacing.
std::optional<double> FillStitch::end_row_spacing() const {
  auto value = get_float_param("end_row_spacing_mm");
  if (!value || !std::isfinite(*value) || !(*value > 0.0)) return std::nullopt;
  return value;
}
// Fractional values are kept; a non-finite reading falls back to 4.
double FillStitch::staggers() const {
  double value = get_float_param("staggers", 4.0).value_or(4.0);
  return std::isfinite(value) ? value : 4.0;
}
// Two values give a different compensation for each side; negative values become 0.
std::pair<double, double> FillStitch::pull_compensation_px() const {
  auto [a, b] = get_split_mm_param_as_px("pull_compensation_mm", {0.0, 0.0});
  return {std::max(a, 0.0), std::max(b, 0.0)};
}
// Percent to fraction, with negatives clamped to 0: "10 5" gives (0.1, 0.05).
std::pair<double, double> FillStitch::pull_compensation_percent() const {
  auto [a, b] = get_split_float_param("pull_compensation_percent", {0.0, 0.0});
  return {std::max(a, 0.0) / 100.0, std::max(b, 0.0) / 100.0};
}
bool FillStitch::skip_last() const { return get_boolean_param("skip_last", false).value_or(false); }
bool FillStitch::flip() const { return get_boolean_param("flip", false).value_or(false); }
bool FillStitch::reverse() const { return get_boolean_param("reverse", false).value_or(false); }
bool FillStitch::stop_at_ending_point() const {
  return get_boolean_param("stop_at_ending_point", false).value_or(false);
}
bool FillStitch::underpath() const { return get_boolean_param("underpath", true).value_or(true); }
// Floored at MIN_LENGTH, which is 0.01 user units rather than millimetres; a non-finite value
// gives 2.5 mm.
double FillStitch::running_stitch_length() const {
  double value = get_float_param("running_stitch_length_mm", 2.5).value_or(0.0);
  return std::isfinite(value) ? std::max(value, MIN_LENGTH) : 2.5 * PIXELS_PER_MM;
}
// Floored at MIN_LENGTH; a non-finite reading gives 0.2 mm.
double FillStitch::running_stitch_tolerance() const {
  double value = get_float_param("running_stitch_tolerance_mm", 0.2).value_or(0.0);
  return std::isfinite(value) ? std::max(value, MIN_LENGTH) : 0.2 * PIXELS_PER_MM;
}
bool FillStitch::enable_random_stitch_length() const {
  return get_boolean_param("enable_random_stitch_length", false).value_or(false);
}
// Percent to fraction: 10 gives 0.1, and negative values give 0.
double FillStitch::random_stitch_length_jitter() const {
  return std::max(get_float_param("random_stitch_length_jitter_percent", 10.0).value_or(10.0), 0.0) / 100.0;
}
// At least 1, so 0 or a negative count still sews the path once.
long long FillStitch::repeats() const { return std::max(get_int_param("repeats", 1).value_or(1), 1LL); }
// A whitespace-separated list such as "1 2" that forms a pattern of repeat counts; the tartan
// method clamps each entry to 0..100.
std::vector<long long> FillStitch::bean_stitch_repeats() const {
  return get_multiple_int_param("bean_stitch_repeats", "0");
}
double FillStitch::zigzag_spacing() const { return get_float_param("zigzag_spacing_mm", 0.0).value_or(0.0); }
double FillStitch::zigzag_width() const { return get_float_param("zigzag_width_mm", 3.0).value_or(0.0); }
// At least one row per thread.
long long FillStitch::rows_per_thread() const {
  return std::max(get_int_param("rows_per_thread", 2).value_or(2), 1LL);
}
double FillStitch::herringbone_width() const {
  return get_float_param("herringbone_width_mm", 0.0).value_or(0.0);
}

bool FillStitch::fill_underlay() const { return get_boolean_param("fill_underlay", true).value_or(true); }

// Returns radians. Without the parameter, a linear gradient fill that has a gradient gets one
// layer at the negated gradient angle; anything else gets the fill angle plus 90 degrees. With the
// parameter, each listed angle becomes one underlay layer, so "0, 90" gives {0, pi/2}.
std::vector<double> FillStitch::fill_underlay_angle() const {
  const std::vector<double> fallback{angle() + std::numbers::pi / 2.0};
  auto text = get_param("fill_underlay_angle");
  if (!text) {
    // A gradient's underlay runs across its rows.
    if (fill_method() == LINEAR_GRADIENT_FILL) {
      if (auto gradient = linear_gradient_of(*this)) return {-gradient->angle()};
    }
    return fallback;
  }
  std::vector<double> angles;
  std::size_t pos = 0;
  const std::string& s = *text;  // already stripped
  while (true) {
    std::size_t blank = s.find(' ', pos);
    std::string item = s.substr(pos, blank == std::string::npos ? std::string::npos : blank - pos);
    // Splits on single spaces only; one trailing comma per item is dropped, so "0, 90" reads like
    // "0 90".
    if (!item.empty() && item.back() == ',') item.pop_back();
    // An empty item, as between two spaces in a row, discards the whole list in favour of the
    // fill-angle fallback.
    if (item.empty()) return fallback;
    char* end = nullptr;
    double degrees = std::strtod(item.c_str(), &end);
    // strtod must consume the whole item, so "45deg" is rejected rather than read as 45.
    if (end != item.c_str() + item.size() || !std::isfinite(degrees)) return fallback;
    angles.push_back(degrees * std::numbers::pi / 180.0);
    if (blank == std::string::npos) break;
    pos = blank + 1;
  }
  return angles;
}

// Missing, non-finite or zero gives three times the fill row spacing; any other value, negatives
// included, is floored at 0.1 mm.
double FillStitch::fill_underlay_row_spacing() const {
  auto value = get_float_param("fill_underlay_row_spacing_mm");
  if (!value || !std::isfinite(*value) || *value == 0.0) return row_spacing() * 3.0;
  return std::max(*value, 0.1 * PIXELS_PER_MM);
}

// Missing, non-finite or zero falls back to the fill's maximum stitch length; any other value is
// floored at 0.1 mm.
double FillStitch::fill_underlay_max_stitch_length() const {
  auto value = get_float_param("fill_underlay_max_stitch_length_mm");
  if (!value || !std::isfinite(*value) || *value == 0.0) return max_stitch_length();
  return std::max(*value, 0.1 * PIXELS_PER_MM);
}

// A non-finite inset counts as 0, so the underlay shape is the polygon itself.
double FillStitch::fill_underlay_inset() const {
  double value = get_float_param("fill_underlay_inset_mm", 0.0).value_or(0.0);
  return std::isfinite(value) ? value : 0.0;
}
bool FillStitch::fill_underlay_skip_last() const {
  return get_boolean_param("fill_underlay_skip_last", false).value_or(false);
}
bool FillStitch::underlay_underpath() const {
  return get_boolean_param("underlay_underpath", true).value_or(true);
}

// ------------------------------------------------------------ geometry

const ThreadColor& FillStitch::color() const {
  // Memoised in color_. A fill of url(...) is replaced by the gradient's thread colour when
  // gradient_thread_color finds one; otherwise the url text goes to ThreadColor, and a colour it
  // cannot parse stops the element through fatal().
  if (!color_) {
    try {
      // A gradient fill is sewn in one thread: its main colour, not black.
      // (The linear gradient fill method takes its colours from the stops.)
      std::optional<std::string> fill = get_style("fill", std::string("#000000"));
      // rfind starting at position 0 acts as a prefix test for "url".
      if (fill && fill->rfind("url", 0) == 0) {
        if (std::optional<std::string> main = gradient_thread_color(*this)) fill = main;
      }
      color_ = ThreadColor(fill.value_or("#000000"));
    } catch (const InvalidColorError& error) {
      fatal(error.what());
    }
  }
  return *color_;
}

// Memoised in paths_. Nothing is clipped; the base class's flattened subpaths are only cleaned.
const std::vector<std::vector<Point>>& FillStitch::paths() const {
  if (!paths_) {
    std::vector<std::vector<Point>> result;
    for (const auto& subpath : EmbroideryElement::paths()) {
      std::vector<Point> points;
      for (const Point& p : subpath) {
        if (is_finite(p)) points.push_back(p);
      }
      // A subpath with no finite point is dropped entirely.
      if (points.empty()) continue;
      // A subpath of one or two points becomes a small right triangle at its first point. For
      // example, (5,5) (9,9) becomes (5,5) (6,5) (5,6), with an area of 0.5, below
      // MIN_POLYGON_AREA; the second point is discarded.
      if (points.size() < 3) {
        Point p = points.front();
        points = {p, p + Point(1.0, 0.0), p + Point(0.0, 1.0)};
      }
      result.push_back(std::move(points));
    }
    paths_ = std::move(result);
  }
  return *paths_;
}

namespace {

// The subpaths as drawn: the largest as the outline, every other one as a
// hole (an invalid polygon wherever they overlap or lie apart).
geos::Geometry outline_and_holes(std::vector<std::vector<Point>> rings) {
  // A subpath that goes out and back along itself ("M a L b L a z")
  // encloses nothing and cannot even form a ring; one such piece must not
  // cost the whole shape, so it is left out here.
  std::erase_if(rings, [](const std::vector<Point>& ring) { return !forms_ring(ring); });
  // Largest first, so the largest ring becomes the shell; the sort is stable, so rings of equal
  // area keep their drawing order.
  std::stable_sort(rings.begin(), rings.end(),
                   [](const auto& a, const auto& b) { return ring_area(a) > ring_area(b); });
  // No usable ring, or a shell or hole that GEOS refuses, yields an empty polygon instead of an
  // exception.
  try {
    if (rings.empty()) return geos::Geometry::empty(geos::GeometryType::Polygon);
    std::vector<std::vector<geos::Coord>> holes;
    for (std::size_t i = 1; i < rings.size(); ++i) holes.push_back(point_list_to_coordinate_list(rings[i]));
    return geos::Geometry::polygon(point_list_to_coordinate_list(rings.front()), holes);
  } catch (const geos::GeosError&) {
    return geos::Geometry::empty(geos::GeometryType::Polygon);
  }
}

// Only subpaths that can form a ring count when deciding whether subpaths merge.
std::size_t ring_count(const std::vector<std::vector<Point>>& rings) {
  return static_cast<std::size_t>(std::count_if(rings.begin(), rings.end(), forms_ring));
}

// A missing fill-rule reads as nonzero; only the exact value "evenodd" selects even-odd.
bool uses_nonzero_rule(const EmbroideryElement& element) {
  return element.get_style("fill-rule", std::string("nonzero")) != "evenodd";
}

}  // namespace

// Memoised in original_shape_. The clip region is not applied here; shape() applies it.
const geos::Geometry& FillStitch::original_shape() const {
  if (!original_shape_) {
    // Under the nonzero rule, overlapping subpaths of the same direction
    // (a cross drawn as two bars) are one area, as every viewer paints them;
    // only evenodd turns every overlap into a hole.
    if (ring_count(paths()) > 1 && uses_nonzero_rule(*this)) {
      // A copy, because paths() returns the memoised list. Rings that cannot close are removed
      // before nonzero_area sees them, and a GEOS failure there falls back to the shell-and-holes
      // reading.
      std::vector<std::vector<Point>> rings = paths();
      std::erase_if(rings, [](const std::vector<Point>& ring) { return !forms_ring(ring); });
      try {
        original_shape_ = nonzero_area(rings);
      } catch (const geos::GeosError&) {
        original_shape_ = outline_and_holes(paths());
      }
    } else {
      original_shape_ = outline_and_holes(paths());
    }
  }
  return *original_shape_;
}

// Memoised in shape_. Any GEOS error leaves an empty multipolygon, which stitching and validation
// then treat as a shape with no area.
const geos::Geometry& FillStitch::shape() const {
  if (!shape_) {
    try {
      geos::Geometry shape = original_shape().clone();
      if (const auto& clip_region = clip_shape()) {
        try {
          // Both sides are made valid first so the intersection does not fail on self-crossing
          // input; if it still fails, the shape is sewn unclipped.
          shape = clip_region->make_valid().intersection(shape.make_valid());
        } catch (const geos::GeosError&) {
          shape = original_shape().clone();
        }
      }
      // A valid shape is only snapped to a 1e-10 grid; an invalid one is repaired with make_valid
      // first and snapped to 1e-11.
      if (shape.is_valid()) {
        shape = shape.set_precision(1e-10);
      } else {
        shape = shape.make_valid().set_precision(1e-11);
      }
      // MIN_POLYGON_AREA is passed to ensure_multi_polygon as its sliver threshold.
      shape_ = ensure_multi_polygon(shape, MIN_POLYGON_AREA);
    } catch (const geos::GeosError&) {
      shape_ = geos::Geometry::empty(geos::GeometryType::MultiPolygon);
    }
  }
  return *shape_;
}

// Only an explicit starting_point command counts here; otherwise the start depends on the previous
// element.
std::optional<Point> FillStitch::first_stitch() const {
  if (const Command* command = get_command("starting_point")) return command->target_point;
  return std::nullopt;
}

// Gradient geometry and stops are not fill parameters, so they are added to the cache key here.
// For example, two stops give the keys start, end, stop0 and stop1. Without a linear gradient, an
// empty map is fed.
void FillStitch::add_cache_key_data(CacheKeyGenerator& key, const std::optional<Point>&,
                                    const EmbroideryElement*) const {
  std::map<std::string, std::string> data;
  if (auto gradient = linear_gradient_of(*this)) {
    data["start"] = gradient->start.to_string();
    data["end"] = gradient->end.to_string();
    for (std::size_t i = 0; i < gradient->stops.size(); ++i) {
      const auto& stop = gradient->stops[i];
      data["stop" + std::to_string(i)] =
          std::to_string(stop.offset) + " " + stop.color + " " + std::to_string(stop.opacity);
    }
  }
  key.update(data);
}

// The previous stitch matters only when no starting_point command fixes the start (see
// get_starting_point).
bool FillStitch::uses_previous_stitch() const { return !has_command("starting_point"); }

// The next element matters only when no ending_point command fixes the end.
bool FillStitch::uses_next_element() const { return !has_command("ending_point"); }

// Priority: the starting_point command, then the last stitch of the previous group, then absent,
// which lets the fill start anywhere.
std::optional<Point> FillStitch::get_starting_point(const StitchGroup* previous_group) const {
  if (const Command* command = get_command("starting_point")) return command->target_point;
  if (previous_group != nullptr && !previous_group->stitches.empty()) {
    return previous_group->stitches.back().position();
  }
  return std::nullopt;
}

// The ending_point command wins over the next element's first stitch.
std::optional<Point> FillStitch::get_ending_point(const std::optional<Point>& next_stitch) const {
  if (const Command* command = get_command("ending_point")) return command->target_point;
  return next_stitch;
}

// Positive amounts grow the polygon and negative ones shrink it, using round joins with 16
// segments per quarter circle; 0 or a non-finite amount keeps it unchanged. When shrinking empties
// it, stitching (validate false) falls back to the unshrunk polygon, while validation (validate
// true) keeps the empty result so the warning can fire.
geos::Geometry FillStitch::shrink_or_grow_shape(const geos::GeometryView& polygon, double amount,
                                                bool validate) const {
  geos::Geometry result = polygon.clone();
  if (amount != 0.0 && std::isfinite(amount)) {
    geos::BufferParams params;
    params.join = geos::JoinStyle::Round;
    params.quadsegs = 16;
    result = polygon.buffer(amount, params);
    if (result.is_empty() && !validate) result = polygon.clone();
  }
  return ensure_multi_polygon(result);
}

// An inset of 1 mm buffers by -1 mm; a negative inset grows the underlay instead.
geos::Geometry FillStitch::underlay_shape(const geos::GeometryView& polygon) const {
  return shrink_or_grow_shape(polygon, -fill_underlay_inset());
}

geos::Geometry FillStitch::fill_shape(const geos::GeometryView& polygon) const {
  return shrink_or_grow_shape(polygon, expand());
}

// ------------------------------------------------------------ stitching

void FillStitch::method_not_available(const std::string& method) const {
  // Only these six ids may be passed, because names.at throws std::out_of_range for any other.
  // fatal() does not return.
  static const std::map<std::string, const char*> names = {
      {CIRCULAR_FILL, N_("Circular")}, {CONTOUR_FILL, N_("Contour")},
      {GUIDED_FILL, N_("Guided")},     {LINEAR_GRADIENT_FILL, N_("Linear gradient")},
      {MEANDER_FILL, N_("Meander")},   {TARTAN_FILL, N_("Tartan")}};
  fatal(format_text(_("%s fill is not available in this version of Velunda."), {_(names.at(method))}));
}

// Turns the auto-fill router's failures into element messages: a disconnected graph gets the
// repair hint, and an invalid argument gets its own text. Other exceptions pass through unchanged.
std::vector<Stitch> FillStitch::run_auto_fill(const geos::GeometryView& polygon, const AutoFillParams& params) const {
  try {
    return velunda::auto_fill(polygon, params);
  } catch (const graph::NotConnected&) {
    fatal(_("Fill: This shape cannot be stitched out. Please try to repair it with the \"Break Apart Fill "
            "Objects\" extension."),
          true);
  } catch (const std::invalid_argument& error) {
    fatal(error.what());
  }
}

std::vector<StitchGroup> FillStitch::to_stitch_groups(const StitchGroup* last_stitch_group,
                                                      const EmbroideryElement* next_element) {
  const std::string method = fill_method();
  // The fill budget is checked for every method, legacy included, before any stitching starts.
  check_fill_budget(*this);
  // Legacy fill uses neither start and end points nor underlay.
  if (!auto_fill() || method == LEGACY_FILL) return do_legacy_fill();
  const FillMethod* fill = find_fill_method(method);
  // An id with no table entry is sewn as auto fill.
  if (fill == nullptr) fill = find_fill_method(AUTO_FILL);

  // At this point the start only orders the polygons; each polygon recomputes its own start below.
  std::optional<Point> start = get_starting_point(last_stitch_group);
  // final_end applies to the last polygon only.
  const std::optional<Point> final_end = get_ending_point(next_stitch(next_element));

  std::vector<geos::GeometryView> polygons = polygons_of(shape());
  std::vector<std::pair<double, geos::GeometryView>> keyed;
  for (const auto& polygon : polygons) {
    // With a start, polygons closest to it come first; without one, they go left to right by
    // bounding box. For example, with no start and polygons at minx 10 and 2, the one at 2 is sewn
    // first. The stable sort keeps shape order on ties.
    double key = start ? polygon.distance(geos::Geometry::point(start->x, start->y)) : polygon.bounds().minx;
    keyed.emplace_back(key, polygon);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<StitchGroup> groups;
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    check_stop_flag();
    const geos::GeometryView& polygon = keyed[i].second;
    // Chains the polygons: each starts where the last group so far ended, underlay included, and
    // the first starts where the previous element ended.
    start = get_starting_point(groups.empty() ? last_stitch_group : &groups.back());
    std::optional<Point> end = final_end;
    // Every polygon but the last ends at its point nearest the next polygon, so the route finishes
    // close to where the next one begins.
    if (i + 1 < keyed.size()) end = point_of(polygon.nearest_points(keyed[i + 1].second).first);

    // Underlay is sewn for each piece of the inset polygon before the top fill. Each piece's last
    // stitch becomes the next start, so the top fill begins where the underlay stopped.
    if (fill_underlay()) {
      geos::Geometry inset = underlay_shape(polygon);
      for (const auto& piece : polygons_of(inset)) {
        auto [layers, last] = do_underlay(piece, start);
        for (auto& layer : layers) groups.push_back(std::move(layer));
        start = last;
      }
    }
    geos::Geometry expanded = fill_shape(polygon);
    std::vector<geos::GeometryView> pieces = polygons_of(expanded);
    // Every expanded piece of one polygon gets the same start and end. unexpanded is the polygon
    // before expansion, and index counts pieces within this polygon only.
    for (std::size_t index = 0; index < pieces.size(); ++index) {
      FillPiece piece{pieces[index], polygon, index, start, end};
      for (auto& group : fill->stitch(*this, piece)) groups.push_back(std::move(group));
    }
  }
  // With several polygons, the gradient's sections are regrouped by colour so each thread is sewn
  // in one run, in order of first appearance.
  if (keyed.size() > 1 && method == LINEAR_GRADIENT_FILL) color_sort(groups);
  if (keyed.size() > 1 && method == TARTAN_FILL) {
    // All polygons' fills first, then all their running-stitch lines.
    std::vector<StitchGroup> fills, runs;
    for (auto& group : groups) {
      // A group counts as a running-stitch line when its first stitch carries TARTAN_RUN_TAG;
      // empty groups go with the fills.
      const bool run = !group.stitches.empty() && group.stitches.front().has_tag(TARTAN_RUN_TAG);
      (run ? runs : fills).push_back(std::move(group));
    }
    color_sort(fills);
    color_sort(runs);
    groups = std::move(fills);
    for (auto& group : runs) groups.push_back(std::move(group));
  }
  return groups;
}

// Sews the whole shape at once with the row settings. Each non-empty section becomes one untagged
// group in the element's colour.
std::vector<StitchGroup> FillStitch::do_legacy_fill() const {
  std::vector<StitchGroup> groups;
  const geos::Geometry& outline = shape();
  if (outline.is_empty()) return groups;
  std::vector<std::vector<Stitch>> sections;
  try {
    sections = legacy_fill(outline, angle(), row_spacing(), end_row_spacing(), max_stitch_length(), flip(),
                           reverse(), staggers(), skip_last());
  } catch (const std::invalid_argument& error) {
    fatal(error.what());
  }
  // Read once and applied to every section.
  const bool forced = get_boolean_param("force_lock_stitches", false).value_or(false);
  for (auto& stitches : sections) {
    if (stitches.empty()) continue;
    StitchGroup group;
    group.color = color();
    group.lock_stitches = lock_stitches();
    group.force_lock_stitches = forced;
    group.stitches = std::move(stitches);
    groups.push_back(std::move(group));
  }
  return groups;
}

// Sews one auto-fill layer per underlay angle over the polygon. Returns the layers and the point
// where the last one ended, or the start passed in when no layer produced stitches, so the caller
// can chain the next piece.
std::pair<std::vector<StitchGroup>, std::optional<Point>> FillStitch::do_underlay(const geos::GeometryView& polygon,
                                                                                  std::optional<Point> start) const {
  std::vector<StitchGroup> groups;
  // A gradient's underlay takes the colour of its first stop.
  ThreadColor underlay_color = color();
  if (fill_method() == LINEAR_GRADIENT_FILL) {
    if (auto gradient = linear_gradient_of(*this)) underlay_color = ThreadColor(gradient->stops.front().color);
  }
  for (double underlay_angle : fill_underlay_angle()) {
    check_stop_flag();
    AutoFillParams params;
    params.angle = underlay_angle;
    params.row_spacing = fill_underlay_row_spacing();
    // Setting the end row spacing equal to the row spacing keeps the underlay rows evenly spaced.
    params.end_row_spacing = params.row_spacing;
    params.max_stitch_length = fill_underlay_max_stitch_length();
    params.running_stitch_length = running_stitch_length();
    params.running_stitch_tolerance = running_stitch_tolerance();
    params.staggers = staggers();
    params.skip_last = fill_underlay_skip_last();
    // No ending point is given, so each layer may end anywhere and the next layer starts from
    // there.
    params.starting_point = start;
    params.underpath = underlay_underpath();
    params.random_seed = random_seed();
    StitchGroup group;
    group.color = underlay_color;
    group.lock_stitches = lock_stitches();
    group.stitches = run_auto_fill(polygon, params);
    // An empty layer is skipped without moving the start.
    if (group.stitches.empty()) continue;
    group.add_tag("auto_fill");
    group.add_tag("auto_fill_underlay");
    start = group.stitches.back().position();
    groups.push_back(std::move(group));
  }
  return {std::move(groups), start};
}

// Builds the top fill of one piece with every auto-fill parameter. The group is returned even when
// it has no stitches; do_auto_fill_method drops such groups.
StitchGroup FillStitch::do_auto_fill(const geos::GeometryView& piece, std::optional<Point> start,
                                     std::optional<Point> end) const {
  AutoFillParams params;
  params.angle = angle();
  params.row_spacing = row_spacing();
  params.end_row_spacing = end_row_spacing();
  params.max_stitch_length = max_stitch_length();
  params.running_stitch_length = running_stitch_length();
  params.running_stitch_tolerance = running_stitch_tolerance();
  params.staggers = staggers();
  params.skip_last = skip_last();
  params.starting_point = start;
  params.ending_point = end;
  params.underpath = underpath();
  // Clamped before narrowing to int: 5000 becomes 1000, and -5000 becomes -1000.
  params.gap_fill_rows = static_cast<int>(std::clamp(gap_fill_rows(), -1000LL, 1000LL));
  params.random_stitch_length = enable_random_stitch_length();
  params.random_stitch_length_jitter = random_stitch_length_jitter();
  params.random_seed = random_seed();
  params.pull_compensation_px = pull_compensation_px();
  params.pull_compensation_percent = pull_compensation_percent();

  StitchGroup group;
  group.color = color();
  group.lock_stitches = lock_stitches();
  group.force_lock_stitches = get_boolean_param("force_lock_stitches", false).value_or(false);
  group.stitches = run_auto_fill(piece, params);
  group.add_tag("auto_fill");
  group.add_tag("auto_fill_top");
  return group;
}

// Groups stably by colour in order of first appearance. Colours [red, blue, red, green, blue] rank
// [0, 1, 0, 2, 1], giving red, red, blue, blue, green, with each colour's groups kept in their
// original order. An absent colour ranks like any other value.
void FillStitch::color_sort(std::vector<StitchGroup>& groups) {
  std::vector<std::optional<ThreadColor>> order;
  std::vector<std::size_t> rank(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) {
    auto found = std::find(order.begin(), order.end(), groups[i].color);
    rank[i] = static_cast<std::size_t>(found - order.begin());
    if (found == order.end()) order.push_back(groups[i].color);
  }
  std::vector<std::size_t> index(groups.size());
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
  std::stable_sort(index.begin(), index.end(), [&rank](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
  std::vector<StitchGroup> sorted;
  sorted.reserve(groups.size());
  for (std::size_t i : index) sorted.push_back(std::move(groups[i]));
  groups = std::move(sorted);
}

// ------------------------------------------------------------ validation

ValidationMessages FillStitch::validation_errors() const {
  // The only error is an invalid final shape, placed at the position GEOS gives in its reason.
  ValidationMessages errors;
  const geos::Geometry& outline = shape();
  if (!outline.is_valid()) {
    errors.push_back(std::make_unique<InvalidShapeError>(reason_position(outline.validity_reason())));
  }
  return errors;
}

// The message names the unknown id stored in the warning.
std::string UnknownMeanderPatternWarning::description() const {
  return format_text(_("Meander fill: there is no meander pattern \"%s\". Velunda uses the default pattern instead."),
                     {pattern_id});
}

std::vector<std::string> UnknownMeanderPatternWarning::steps_to_solve() const {
  return {_("* Open the params dialog and choose one of the listed meander patterns")};
}

ValidationMessages FillStitch::validation_warnings() const {
  ValidationMessages warnings;
  // The subpaths as drawn tell whether parts lie apart; under the nonzero
  // rule overlapping subpaths are one area, not a border that crosses itself.
  const bool areas_merge = ring_count(paths()) > 1 && uses_nonzero_rule(*this);
  // When nonzero subpaths merge, the shape is rebuilt as shell and holes to find parts that lie
  // apart; otherwise the original shape is checked.
  const geos::Geometry drawn = areas_merge ? outline_and_holes(paths()) : original_shape().clone();
  if (!drawn.is_empty() && !drawn.is_valid()) {
    std::string reason = drawn.validity_reason();
    Point position = reason_position(reason);
    // A hole outside its shell means the parts are separate. Any other invalidity is a crossing
    // border, reported only when overlaps are not expected to merge.
    if (reason.find("Hole lies outside shell") != std::string::npos) {
      warnings.push_back(std::make_unique<UnconnectedWarning>(position));
    } else if (!areas_merge) {
      warnings.push_back(std::make_unique<BorderCrossWarning>(position));
    }
  }

  const geos::Geometry& outline = shape();
  // The size test uses the total area, so a small shape with several polygons gets one warning per
  // polygon.
  const bool small = outline.area() < SMALL_SHAPE_AREA;
  std::string label = node.label();
  // Warnings name the element by its label, or by its id attribute when it has none.
  if (label.empty()) label = node.get("id", "");
  for (const auto& polygon : polygons_of(outline)) {
    Point centroid = point_of(polygon.centroid());
    if (small) warnings.push_back(std::make_unique<SmallShapeWarning>(centroid, label));
    // validate true keeps an emptied result, so a polygon that expand or inset would erase is
    // reported.
    if (shrink_or_grow_shape(polygon, expand(), true).is_empty()) {
      warnings.push_back(std::make_unique<ExpandWarning>(centroid));
    }
    if (shrink_or_grow_shape(polygon, -fill_underlay_inset(), true).is_empty()) {
      warnings.push_back(std::make_unique<UnderlayInsetWarning>(centroid));
    }
  }

  // Guided fill returns early, so the checks below, the stroke warning included, do not run for
  // it. Only the first guide is used, so having several guides gives a warning, as does a guide
  // that misses the shape.
  if (fill_method() == GUIDED_FILL) {
    const Point position = outline.is_empty() ? Point(0, 0) : point_of(outline.centroid());
    MarkerElements guides = get_marker_elements(node, "guide-line", false, true, false);
    if (guides.stroke.empty() || guides.stroke.front().is_empty()) {
      warnings.push_back(std::make_unique<MissingGuideLineWarning>(position));
    } else if (guides.stroke.size() > 1) {
      warnings.push_back(std::make_unique<MultipleGuideLineWarning>(position));
    } else if (!guides.stroke.front().intersects(outline)) {
      warnings.push_back(std::make_unique<DisjointGuideLineWarning>(position));
    }
    return warnings;
  }

  // Rebuilds the same offset tree as do_contour_fill. A polygon where no spiral fits is sewn inner
  // to outer instead, and this is reported at a point inside that polygon.
  if (fill_method() == CONTOUR_FILL && (contour_strategy() == static_cast<long long>(ContourStrategy::SingleSpiral) ||
                                       contour_strategy() == static_cast<long long>(ContourStrategy::DoubleSpiral))) {
    for (const auto& polygon : polygons_of(outline)) {
      if (!spiral_fits(offset_polygon(polygon, row_spacing(), static_cast<int>(join_style()) + 1, clockwise()))) {
        warnings.push_back(std::make_unique<ContourSpiralWarning>(point_of(polygon.representative_point())));
      }
    }
  }

  // Warns only when a default tile exists and the id names no tile, which is exactly the case
  // where do_meander_fill substitutes the default.
  if (fill_method() == MEANDER_FILL && default_tile() != nullptr && find_tile(meander_pattern()) == nullptr) {
    const Point position = outline.is_empty() ? Point(0, 0) : point_of(outline.representative_point());
    warnings.push_back(std::make_unique<UnknownMeanderPatternWarning>(position, meander_pattern()));
  }

  // Without a linear gradient, the gradient method fades the fill colour out instead (see
  // do_linear_gradient_fill).
  if (fill_method() == LINEAR_GRADIENT_FILL && !linear_gradient_of(*this)) {
    const Point position = outline.is_empty() ? Point(0, 0) : point_of(outline.representative_point());
    warnings.push_back(std::make_unique<NoGradientWarning>(position));
  }

  if (fill_method() == TARTAN_FILL) {
    const Point position = outline.is_empty() ? Point(0, 0) : point_of(outline.representative_point());
    std::optional<std::string> text = node.get(VELUNDA_TARTAN);
    // Settings that parse to no stripes give one warning. Missing or blank settings give another,
    // because tartan_settings_of then uses the default pattern.
    try {
      TartanSettings settings = text ? read_tartan_settings(*text) : TartanSettings{};
      auto [warp, weft] = get_tartan_stripes(settings);
      if (warp.empty() && weft.empty()) warnings.push_back(std::make_unique<NoTartanStripeWarning>(position));
    } catch (const VelundaException&) {
      // Unreadable settings stop the element when it is sewn, with their own message.
    }
    if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos) {
      warnings.push_back(std::make_unique<DefaultTartanStripeWarning>(position));
    }
  }

  // A stroke on a fill element is reported at a point in the shape, otherwise at the first path
  // point (paths() keeps no empty subpath), otherwise at the origin.
  if (get_style("stroke")) {
    Point position(0, 0);
    if (!outline.is_empty()) {
      position = point_of(outline.representative_point());
    } else if (!paths().empty()) {
      position = paths().front().front();
    }
    warnings.push_back(std::make_unique<StrokeAndFillWarning>(position));
  }
  return warnings;
}

}  // namespace velunda
