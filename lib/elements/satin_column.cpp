// The satin column's parameters and geometry: rail and rung detection, rail
// orientation, sections, needle pair placement, the centre line, cut points,
// split, merge, reverse and the validation messages.
#include "elements/satin_column.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "exceptions.hpp"
#include "geos/errors.hpp"
#include "metadata.hpp"
#include "stitches/running_stitch.hpp"
#include "utils/geometry.hpp"
#include "utils/prng.hpp"
#include "utils/svg_number.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// Floor applied to spacing and length parameters, so a zero, negative or unreadable value still
// gives a positive step; a zigzag_spacing_mm of 0 becomes 0.01.
constexpr double MIN_LENGTH = 0.01;
// Rail points are rounded to multiples of this grid so that nearly coincident neighbours become
// equal and flattened_rails can drop them; x = 1.0000049 gives round(100000.49) = 100000, so 1.0.
constexpr double SNAP_GRID = 1e-5;
// Pair placement gives up on a section after this many candidate positions;
// only degenerate rails get near it.
constexpr std::size_t MAX_PAIRS = 2'000'000;

// Flattening can produce NaN or infinite coordinates; csp and flattened_rungs use this test to
// drop such points before any geometry is built.
bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Keeps the point order, so the line built from it runs the same way as the input.
std::vector<geos::Coord> coords_of(const std::vector<Point>& points) {
  std::vector<geos::Coord> coords;
  coords.reserve(points.size());
  for (const Point& p : points) coords.push_back({p.x, p.y});
  return coords;
}

// A GEOS line string needs at least two coordinates, so a lone point is repeated to make a
// zero-length line rather than failing.
geos::Geometry line_of(const std::vector<Point>& points) {
  if (points.size() == 1) return geos::Geometry::line_string(coords_of({points[0], points[0]}));
  return geos::Geometry::line_string(coords_of(points));
}

Point snap(const Point& p) {
  // Each coordinate is divided by the grid, rounded to the nearest whole number and scaled back,
  // so values within half a grid step of the same multiple snap together.
  return {std::round(p.x / SNAP_GRID) * SNAP_GRID, std::round(p.y / SNAP_GRID) * SNAP_GRID};
}

// Sum of the segment lengths; empty or single-point input gives 0. For (0,0), (3,4), (3,10) it is
// 5 + 6 = 11.
double line_length(const std::vector<Point>& points) {
  double total = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) total += points[i - 1].distance(points[i]);
  return total;
}

// How many points two lines share (lines shared over a stretch count as
// their points).
std::size_t intersection_count(const geos::GeometryView& a, const geos::GeometryView& b) {
  // The cheap intersects test comes first so that lines which never meet cost no intersection
  // geometry.
  if (!a.intersects(b)) return 0;
  geos::Geometry meet = a.intersection(b);
  if (meet.is_empty()) return 0;
  // One point means the line crosses once; a multipoint counts each separate crossing.
  if (meet.type() == geos::GeometryType::Point) return 1;
  if (meet.type() == geos::GeometryType::MultiPoint) return meet.num_geometries();
  // Overlapping stretches: more than one meeting point.
  return std::max<std::size_t>(2, meet.num_geometries());
}

// The stitch distance from the previous pair to a new pair: how far the
// needle moves across the stitch direction.
double stitch_distance(const SatinPair& previous, const SatinPair& next) {
  // Structured bindings name the two ends of each pair: p0/q0 lie on the first rail, p1/q1 on the
  // second.
  const auto& [p0, p1] = previous;
  const auto& [q0, q1] = next;
  Point across = p1 - p0;
  // When the previous pair is shorter than 0.01 the rails meet there and there is no across
  // direction, so the distance is taken from p0 to the nearest point of the new pair's segment
  // instead.
  if (across.length() < 0.01) {
    Point d = q1 - q0;
    double len2 = d * d;
    // Clamped projection of p0 onto segment q0-q1; for p0 = (0,0), q0 = (1,-1), q1 = (1,1): d =
    // (0,2), len2 = 4, dot = 2, t = 0.5, nearest point (1,0), distance 1. A zero-length new pair
    // uses t = 0.
    double t = len2 > 0 ? std::clamp(((p0 - q0) * d) / len2, 0.0, 1.0) : 0.0;
    return (q0 + d * t).distance(p0);
  }
  // Each end's movement is projected onto the normal of the previous pair and the larger one wins,
  // so the distance is measured along the column on whichever side moved further. Previous
  // (0,0)-(0,2), next (0.4,0)-(0.6,2) gives max(0.4, 0.6) = 0.6.
  Point normal = across.unit().rotate_left();
  return std::max(std::abs((q0 - p0) * normal), std::abs((q1 - p1) * normal));
}

// Offsets the pairs of one placement, with seeded random width and spacing
// when asked.
class SatinProcessor {
 public:
  // The random parameters are read only when randomize is set; otherwise process and
  // next_spacing_multiple ignore them and draw nothing. The seed string joins the element's seed
  // with a fixed label.
  SatinProcessor(const SatinColumn& satin, std::pair<double, double> offset_px,
                 std::pair<double, double> offset_proportional, bool randomize)
      : offset_px_(offset_px), offset_prop_(offset_proportional), randomize_(randomize) {
    if (randomize_) {
      seed_ = join_args(satin.random_seed(), "satin-points");
      increase_ = satin.random_width_increase();
      decrease_ = satin.random_width_decrease();
      spacing_jitter_ = satin.random_zigzag_spacing();
    }
  }

  SatinPair process(const SatinPair& pair) {
    // Without randomness every pair gets the same fixed and proportional offsets.
    if (!randomize_) return offset_points(pair.first, pair.second, offset_px_, offset_prop_);
    // One draw serves both sides: floats[0] sets the first side, floats[1] the second.
    auto floats = draw();
    // The proportional offset runs linearly from offset minus decrease (draw 0) to offset plus
    // increase (draw 1); with offset 0.1, decrease 0.2 and increase 0.3 a draw of 0.5 gives 0.1 -
    // 0.2 + 0.5 * 0.5 = 0.15.
    std::pair<double, double> prop{
        offset_prop_.first - decrease_.first + floats[0] * (increase_.first + decrease_.first),
        offset_prop_.second - decrease_.second + floats[1] * (increase_.second + decrease_.second)};
    return offset_points(pair.first, pair.second, offset_px_, prop);
  }

  double next_spacing_multiple() {
    if (!randomize_) return 1.0;
    auto floats = draw();
    // The multiple is 1 ± jitter around a draw of 0.5: jitter 0.2 with a draw of 0.75 gives 1.1,
    // with 0 gives 0.8. The 0.01 floor keeps the spacing positive when the jitter exceeds 100%.
    return std::max(1.0 + (floats[0] - 0.5) * 2.0 * spacing_jitter_, 0.01);
  }

 private:
  // Each draw uses the next counter value, so the order in which process and next_spacing_multiple
  // are called decides which values each receives.
  std::array<double, 8> draw() { return uniform_floats(seed_, counter_++); }

  std::pair<double, double> offset_px_;
  std::pair<double, double> offset_prop_;
  bool randomize_;
  std::string seed_;
  // Index of the next draw; shared by width and spacing draws of one placement.
  long long counter_ = 0;
  std::pair<double, double> increase_{0, 0};
  std::pair<double, double> decrease_{0, 0};
  double spacing_jitter_ = 0.0;
};

// Links a parameter to one value of split_method through its select_items.
std::vector<std::pair<std::string, std::string>> shown_for_split(const char* method) {
  return {{"split_method", method}};
}

// A rung from a to b, scaled about its midpoint.
std::vector<Point> scaled_rung(const Point& a, const Point& b, double factor) {
  // Scaling about the midpoint lengthens the rung equally at both ends; a = (0,0), b = (10,0),
  // factor 1.1 gives (-0.5,0) and (10.5,0), so the rung reaches past the rails instead of ending
  // exactly on them.
  Point mid = (a + b) * 0.5;
  return {mid + (a - mid) * factor, mid + (b - mid) * factor};
}

// Every node gets both handles at the node itself, so each segment of the resulting subpath is
// straight.
host::CspSubpath straight_subpath(const std::vector<Point>& points) {
  host::CspSubpath sub;
  for (const Point& p : points) {
    host::Vector2d v{p.x, p.y};
    // The node is stored three times, as both handles and the node itself.
    sub.push_back({v, v, v});
  }
  return sub;
}

}  // namespace

SatinColumn::SatinColumn(host::Element node) : EmbroideryElement(node) {}

// Base classes are initialised before members, so the element pointer is taken from detached
// before it is moved into detached_, which then holds ownership for the lifetime of this satin.
SatinColumn::SatinColumn(host::OwnedElement&& detached)
    : EmbroideryElement(detached.get()), detached_(std::make_shared<host::OwnedElement>(std::move(detached))) {}

// ------------------------------------------------------------ parameters

std::vector<Param> SatinColumn::get_params() const {
  // Satin-specific parameters come first, followed by those shared with other elements.
  std::vector<Param> params = satin_params();
  for (auto& p : base_params()) params.push_back(std::move(p));
  return params;
}

// An empty default_value marks a parameter as unset; the getters then compute its default, as
// zigzag_underlay_inset_px and min_random_split_length do.
std::vector<Param> SatinColumn::satin_params() {
  std::vector<Param> p;
  auto add = [&p](Param param) { p.push_back(std::move(param)); };
  // Unit labels used by every parameter that may take one value per side.
  const std::string each_mm = _("mm (each side)");
  const std::string each_percent = _("% (each side)");

  // Toggle parameters with sort_index 0 head their list or group.
  add({.name = "satin_column", .description = _("Custom satin column"), .type = "toggle", .sort_index = 0});
  add({.name = "satin_method", .description = _("Method"), .type = "combo",
       .combo_options = {{"satin_column", _("Satin Column")},
                         {"e_stitch", _("\"E\" Stitch")},
                         {"s_stitch", _("\"S\" Stitch")},
                         {"zigzag", _("Zig-zag")}},
       .default_value = "satin_column", .sort_index = 0});
  add({.name = "short_stitch_inset", .description = _("Short stitch inset"), .unit = "%", .type = "float",
       .default_value = "15", .tooltip = _("Stitches in areas with high density will be inset by this amount."),
       .sort_index = 3});
  add({.name = "short_stitch_distance_mm", .description = _("Short stitch distance"), .unit = "mm",
       .type = "float", .default_value = "0.25",
       .tooltip = _("Inset stitches if the distance between stitches is smaller than this."), .sort_index = 4});
  add({.name = "zigzag_spacing_mm", .description = _("Zig-zag spacing (peak-to-peak)"), .unit = _("mm/cycle"),
       .type = "float", .default_value = "0.4",
       .tooltip = _("Peak-to-peak distance between zig-zags. This is double the mm/stitch measurement used by "
                    "most mechanical machines."),
       .sort_index = 5});
  add({.name = "pull_compensation_percent", .description = _("Pull compensation percentage"),
       .unit = each_percent, .type = "float", .default_value = "0",
       .tooltip = _("Additional pull compensation which varies as a percentage of stitch width. Two values "
                    "separated by a space may be used for an asymmetric effect."),
       .sort_index = 6});
  add({.name = "pull_compensation_mm", .description = _("Pull compensation"), .unit = each_mm, .type = "float",
       .default_value = "0",
       .tooltip = _("Satin stitches pull the fabric together, resulting in a column narrower than you draw in "
                    "Inkscape. This setting expands each pair of needle penetrations outward from the center of "
                    "the satin column by a fixed length. Two values separated by a space may be used for an "
                    "asymmetric effect."),
       .sort_index = 7});
  add({.name = "reverse_rails", .description = _("Reverse rails"), .type = "combo",
       .combo_options = {{"automatic", _("Automatic")},
                         {"none", _("Don't reverse")},
                         {"first", _("Reverse first rail")},
                         {"second", _("Reverse second rail")},
                         {"both", _("Reverse both rails")}},
       .default_value = "automatic",
       .tooltip = _("This may help if your satin renders very strangely.  Default: automatically detect and fix a "
                    "reversed rail."),
       .sort_index = 10});
  add({.name = "swap_satin_rails", .description = _("Swap rails"), .type = "boolean", .default_value = "false",
       .tooltip = _("Swaps the first and second rails of the satin column, affecting which side the thread "
                    "finished on as well as any sided properties"),
       .sort_index = 11});
  add({.name = "running_stitch_length_mm", .description = _("Running stitch length"), .unit = "mm",
       .type = "float", .default_value = "2.5", .tooltip = _("Length of stitches for start and end point connections."),
       .sort_index = 20});
  add({.name = "running_stitch_tolerance_mm", .description = _("Running stitch tolerance"), .unit = "mm",
       .type = "float", .default_value = "0.1",
       .tooltip = _("Determines how hard Velunda tries to avoid stitching outside the shape.Lower numbers are less "
                    "likely to stitch outside the shape but require more stitches."),
       .sort_index = 21});
  add({.name = "running_stitch_position", .description = _("Running Stitch Position"), .unit = "%",
       .type = "float", .default_value = "50",
       .tooltip = _("Position of running stitches between the rails. 0% is along the first rail, 50% is centered, "
                    "100% is along the second rail."),
       .sort_index = 22});
  add({.name = "start_at_nearest_point", .description = _("Start at nearest point"), .type = "boolean",
       .default_value = "true",
       .tooltip = _("Start at nearest point to previous element. A start position command will overwrite this "
                    "setting."),
       .sort_index = 23});
  add({.name = "end_at_nearest_point", .description = _("End at nearest point"), .type = "boolean",
       .default_value = "true",
       .tooltip = _("End at nearest point to the next element. An end position command will overwrite this "
                    "setting."),
       .sort_index = 24});
  add({.name = "random_width_increase_percent", .description = _("Random percentage of satin width increase"),
       .unit = each_percent, .type = "float", .default_value = "0",
       .tooltip = _("lengthen stitch across rails at most this percent. Two values separated by a space may be "
                    "used for an asymmetric effect."),
       .sort_index = 90});
  add({.name = "random_width_decrease_percent", .description = _("Random percentage of satin width decrease"),
       .unit = each_percent, .type = "float", .default_value = "0",
       .tooltip = _("shorten stitch across rails at most this percent. Two values separated by a space may be "
                    "used for an asymmetric effect."),
       .sort_index = 91});
  add({.name = "random_zigzag_spacing_percent", .description = _("Random zig-zag spacing percentage"),
       .unit = "± %", .type = "float", .default_value = "0",
       .tooltip = _("Amount of random jitter added to zigzag spacing."), .sort_index = 92});
  add({.name = "split_method", .description = _("Split Method"), .type = "combo",
       .combo_options = {{"default", _("Default")}, {"simple", _("Simple")}, {"staggered", _("Staggered")}},
       .default_value = "default",
       .tooltip = _("Display needle penetration points in simulator to see the effect of each split method."),
       .sort_index = 93});
  add({.name = "max_stitch_length_mm", .description = _("Maximum stitch length"), .unit = "mm", .type = "float",
       .tooltip = _("Maximum stitch length for split stitches."), .sort_index = 94});
  add({.name = "random_split_jitter_percent", .description = _("Random jitter for split stitches"), .unit = "± %",
       .type = "float", .default_value = "0",
       .tooltip = _("Randomizes split stitch length if random phase is enabled, stitch position if disabled."),
       .sort_index = 95, .select_items = shown_for_split("default")});
  add({.name = "random_split_phase", .description = _("Random phase for split stitches"), .type = "boolean",
       .default_value = "false",
       .tooltip = _("Controls whether split stitches are centered or with a random phase (which may increase stitch "
                    "count)."),
       .sort_index = 96, .select_items = shown_for_split("default")});
  add({.name = "min_random_split_length_mm", .description = _("Minimum length for random-phase split"),
       .unit = "mm", .type = "float", .default_value = "",
       .tooltip = _("Defaults to maximum stitch length. Smaller values allow for a transition between single-stitch "
                    "and split-stitch."),
       .sort_index = 97, .select_items = shown_for_split("default")});
  add({.name = "split_staggers", .description = _("Stagger split stitches this many times before repeating"),
       .type = "float", .default_value = "4",
       .tooltip = _("Length of the cycle by which successive stitch rows are staggered. Fractional values are "
                    "allowed and can have less visible diagonals than integer values."),
       .sort_index = 98, .select_items = shown_for_split("staggered")});
  // The random seed parameter sits between the main parameters and the underlay groups.
  p.push_back(random_seed_param());

  // Every parameter given this label as group is listed together under it.
  const std::string center = _("Center-Walk Underlay");
  add({.name = "center_walk_underlay", .description = _("Center-walk underlay"), .type = "toggle",
       .group = center, .sort_index = 0});
  add({.name = "center_walk_underlay_stitch_length_mm", .description = _("Stitch length"), .unit = "mm",
       .type = "float", .group = center, .default_value = "3", .sort_index = 0});
  add({.name = "center_walk_underlay_stitch_tolerance_mm", .description = _("Stitch tolerance"), .unit = "mm",
       .type = "float", .group = center, .default_value = "0.2", .sort_index = 0});
  // The repeat count also decides the finishing side, see center_walk_is_odd.
  add({.name = "center_walk_underlay_repeats", .description = _("Repeats"), .type = "int", .group = center,
       .default_value = "2",
       .tooltip = _("For an odd number of repeats, this will reverse the direction the satin column is stitched, "
                    "causing stitching to both begin and end at the start point."),
       .sort_index = 2});
  add({.name = "center_walk_underlay_position", .description = _("Position"), .unit = "%", .type = "float",
       .group = center, .default_value = "50",
       .tooltip = _("Position of underlay from between the rails. 0% is along the first rail, 50% is centered, 100% "
                    "is along the second rail."),
       .sort_index = 3});

  const std::string contour = _("Contour Underlay");
  add({.name = "contour_underlay", .description = _("Contour underlay"), .type = "toggle", .group = contour,
       .sort_index = 0});
  add({.name = "contour_underlay_stitch_length_mm", .description = _("Stitch length"), .unit = "mm",
       .type = "float", .group = contour, .default_value = "3", .sort_index = 0});
  add({.name = "contour_underlay_stitch_tolerance_mm", .description = _("Stitch tolerance"), .unit = "mm",
       .type = "float", .group = contour, .default_value = "0.2", .sort_index = 0});
  add({.name = "contour_underlay_inset_mm", .description = _("Inset distance (fixed)"), .unit = each_mm,
       .type = "float", .group = contour, .default_value = "0.4",
       .tooltip = _("Shrink the outline by a fixed length, to prevent the underlay from showing around the outside "
                    "of the satin column."),
       .sort_index = 2});
  add({.name = "contour_underlay_inset_percent", .description = _("Inset distance (proportional)"),
       .unit = each_percent, .type = "float", .group = contour, .default_value = "0",
       .tooltip = _("Shrink the outline by a proportion of the column width, to prevent the underlay from showing "
                    "around the outside of the satin column."),
       .sort_index = 3});

  const std::string zigzag = _("Zig-zag Underlay");
  // No sort_index is given for the zig-zag underlay parameters.
  add({.name = "zigzag_underlay", .description = _("Zig-zag underlay"), .type = "toggle", .group = zigzag});
  add({.name = "zigzag_underlay_inset_percent", .description = _("Inset amount (proportional)"),
       .unit = each_percent, .type = "float", .group = zigzag, .default_value = "",
       .tooltip = _("default: half of contour underlay inset")});
  add({.name = "zigzag_underlay_inset_mm", .description = _("Inset amount (fixed)"), .unit = each_mm,
       .type = "float", .group = zigzag, .default_value = "",
       .tooltip = _("default: half of contour underlay inset")});
  add({.name = "zigzag_underlay_max_stitch_length_mm", .description = _("Maximum stitch length"), .unit = "mm",
       .type = "float", .group = zigzag, .default_value = "",
       .tooltip = _("Split stitch if distance of maximum stitch length is exceeded")});
  add({.name = "zigzag_underlay_spacing_mm", .description = _("Zig-Zag spacing (peak-to-peak)"), .unit = "mm",
       .type = "float", .group = zigzag, .default_value = "3",
       .tooltip = _("Distance between peaks of the zig-zags.")});
  return p;
}

std::string SatinColumn::satin_method() const {
  // Any stored value other than the three named methods falls back to plain satin.
  std::string method = get_param("satin_method", std::string("satin_column")).value_or("satin_column");
  if (method == "e_stitch" || method == "s_stitch" || method == "zigzag") return method;
  return "satin_column";
}

std::string SatinColumn::split_method() const {
  // Unknown values count as the default split method.
  std::string method = get_param("split_method", std::string("default")).value_or("default");
  if (method == "simple" || method == "staggered") return method;
  return "default";
}

// Stored as a percentage, returned as a fraction: 15 gives 0.15.
double SatinColumn::short_stitch_inset() const { return get_float_param("short_stitch_inset", 15).value_or(15) / 100; }
double SatinColumn::short_stitch_distance() const {
  // An empty result gives 0 here, not the 0.25 default.
  return get_float_param("short_stitch_distance_mm", 0.25).value_or(0);
}
double SatinColumn::zigzag_spacing() const {
  return std::max(get_float_param("zigzag_spacing_mm", 0.4).value_or(0), MIN_LENGTH);
}
std::pair<double, double> SatinColumn::pull_compensation_percent() const {
  // Two space-separated values give one compensation per side; a single value presumably applies
  // to both, as get_split_float_param decides.
  return get_split_float_param("pull_compensation_percent", {0, 0});
}
std::pair<double, double> SatinColumn::pull_compensation_px() const {
  return get_split_mm_param_as_px("pull_compensation_mm", {0, 0});
}
std::string SatinColumn::reverse_rails_option() const {
  return get_param("reverse_rails", std::string("automatic")).value_or("automatic");
}
bool SatinColumn::swap_rails() const { return get_boolean_param("swap_satin_rails", false).value_or(false); }
double SatinColumn::running_stitch_length() const {
  // Floored at MIN_LENGTH so the running stitch always advances.
  return std::max(get_float_param("running_stitch_length_mm", 2.5).value_or(0), MIN_LENGTH);
}
double SatinColumn::running_stitch_tolerance() const {
  return std::max(get_float_param("running_stitch_tolerance_mm", 0.2).value_or(0), MIN_LENGTH);
}
double SatinColumn::running_stitch_position() const {
  // Clamped to 0..100; 0 lies on the first rail and 100 on the second.
  return std::clamp(get_float_param("running_stitch_position", 50).value_or(50), 0.0, 100.0);
}
bool SatinColumn::start_at_nearest_point() const {
  return get_boolean_param("start_at_nearest_point", true).value_or(true);
}
bool SatinColumn::end_at_nearest_point() const {
  return get_boolean_param("end_at_nearest_point", true).value_or(true);
}
std::pair<double, double> SatinColumn::random_width_increase() const {
  // Each side's percentage becomes a fraction, as SatinProcessor expects.
  auto [a, b] = get_split_float_param("random_width_increase_percent", {0, 0});
  return {a / 100, b / 100};
}
std::pair<double, double> SatinColumn::random_width_decrease() const {
  auto [a, b] = get_split_float_param("random_width_decrease_percent", {0, 0});
  return {a / 100, b / 100};
}
double SatinColumn::random_zigzag_spacing() const {
  // Negative jitter becomes 0; 20 becomes 0.2.
  return std::max(get_float_param("random_zigzag_spacing_percent", 0).value_or(0), 0.0) / 100;
}
std::optional<double> SatinColumn::max_stitch_length() const {
  auto value = get_float_param("max_stitch_length_mm");
  // A negative maximum cannot be met by any stitch: treat it as unset.
  if (!value || !(*value > 0) || !std::isfinite(*value)) return std::nullopt;
  return value;
}
double SatinColumn::random_split_jitter() const {
  return std::clamp(get_float_param("random_split_jitter_percent", 0).value_or(0), 0.0, 100.0) / 100;
}
bool SatinColumn::random_split_phase() const { return get_boolean_param("random_split_phase", false).value_or(false); }
std::optional<double> SatinColumn::min_random_split_length() const {
  // Without a maximum stitch length there is nothing to split, so no minimum either.
  auto maximum = max_stitch_length();
  if (!maximum) return std::nullopt;
  // The minimum never exceeds the maximum: maximum 3 and minimum 5 give 3; an unset minimum equals
  // the maximum.
  return std::min(*maximum, get_float_param("min_random_split_length_mm").value_or(*maximum));
}
// Fractional values are passed through unrounded.
double SatinColumn::split_staggers() const { return get_float_param("split_staggers", 4).value_or(4); }

bool SatinColumn::center_walk_underlay() const {
  return get_boolean_param("center_walk_underlay", false).value_or(false);
}
long long SatinColumn::center_walk_underlay_repeats() const {
  // At least one repeat, whatever is stored.
  return std::max(get_int_param("center_walk_underlay_repeats", 2).value_or(2), 1LL);
}
double SatinColumn::center_walk_underlay_position() const {
  return std::clamp(get_float_param("center_walk_underlay_position", 50).value_or(50), 0.0, 100.0);
}
bool SatinColumn::contour_underlay() const { return get_boolean_param("contour_underlay", false).value_or(false); }
double SatinColumn::contour_underlay_stitch_length() const {
  return std::max(get_float_param("contour_underlay_stitch_length_mm", 3).value_or(0), MIN_LENGTH);
}
double SatinColumn::contour_underlay_stitch_tolerance() const {
  return std::max(get_float_param("contour_underlay_stitch_tolerance_mm", 0.2).value_or(0), 0.01 * PIXELS_PER_MM);
}
std::pair<double, double> SatinColumn::contour_underlay_inset_px() const {
  return get_split_mm_param_as_px("contour_underlay_inset_mm", {0.4, 0.4});
}
std::pair<double, double> SatinColumn::contour_underlay_inset_percent() const {
  return get_split_float_param("contour_underlay_inset_percent", {0, 0});
}
bool SatinColumn::zigzag_underlay() const { return get_boolean_param("zigzag_underlay", false).value_or(false); }
std::pair<double, double> SatinColumn::zigzag_underlay_inset_px() const {
  // When the zig-zag inset is unset it is half the contour inset on each side.
  auto contour = contour_underlay_inset_px();
  std::pair<double, double> half{contour.first / 2, contour.second / 2};
  if (!get_param("zigzag_underlay_inset_mm")) return half;
  // The half inset is turned back into millimetres to serve as the per-side default, then the
  // parsed millimetres are converted to pixels.
  auto mm = get_split_float_param("zigzag_underlay_inset_mm", {half.first / PIXELS_PER_MM, half.second / PIXELS_PER_MM});
  return {mm.first * PIXELS_PER_MM, mm.second * PIXELS_PER_MM};
}
std::pair<double, double> SatinColumn::zigzag_underlay_inset_percent() const {
  auto contour = contour_underlay_inset_percent();
  std::pair<double, double> half{contour.first / 2, contour.second / 2};
  // Same rule as the fixed inset: half of the contour percentage unless set.
  if (!get_param("zigzag_underlay_inset_percent")) return half;
  return get_split_float_param("zigzag_underlay_inset_percent", half);
}
std::optional<double> SatinColumn::zigzag_underlay_max_stitch_length() const {
  auto value = get_float_param("zigzag_underlay_max_stitch_length_mm");
  // Same rejection of zero, negative, NaN and infinite values as max_stitch_length.
  if (!value || !(*value > 0) || !std::isfinite(*value)) return std::nullopt;
  return value;
}
double SatinColumn::zigzag_underlay_spacing() const {
  return std::max(get_float_param("zigzag_underlay_spacing_mm", 3).value_or(0), MIN_LENGTH);
}
bool SatinColumn::center_walk_is_odd() const {
  // True only when the centre walk is on and its repeat count is odd.
  return center_walk_underlay() && center_walk_underlay_repeats() % 2 == 1;
}

const std::optional<ThreadColor>& SatinColumn::color() const {
  // The outer optional records that the lookup was done, so an absent stroke is cached as no
  // colour and the style is read once.
  if (!color_) {
    std::optional<ThreadColor> result;
    if (auto stroke = get_style("stroke")) {
      try {
        result = ThreadColor(*stroke);
      } catch (const InvalidColorError& error) {
        // A stroke that is not a valid thread colour is reported through fatal with the parser's
        // message.
        fatal(error.what());
      }
    }
    color_ = std::move(result);
  }
  return *color_;
}

// ------------------------------------------------------------ rails and rungs

const std::vector<host::CspSubpath>& SatinColumn::csp() const {
  // Only subpaths that flatten to at least two finite points are kept, and the raw subpath and its
  // flattened points are stored at the same index; rail_indices, rungs and split depend on that
  // alignment.
  if (!csp_) {
    std::vector<host::CspSubpath> subpaths;
    std::vector<std::vector<Point>> flattened;
    for (const auto& sub : parse_path()) {
      std::vector<Point> points;
      for (const Point& p : flatten_subpath(sub)) {
        if (finite(p)) points.push_back(p);
      }
      if (points.size() > 1) {
        subpaths.push_back(sub);
        flattened.push_back(std::move(points));
      }
    }
    csp_ = std::move(subpaths);
    flattened_csp_ = std::move(flattened);
  }
  return *csp_;
}

const std::vector<std::vector<Point>>& SatinColumn::flattened_csp() const {
  // Called for its side effect of filling both caches.
  csp();
  return *flattened_csp_;
}

const std::vector<std::size_t>& SatinColumn::rail_indices() const {
  // Indices refer to flattened_csp, in document order until the length fallback.
  if (rail_indices_) return *rail_indices_;
  const auto& lines = flattened_csp();
  std::vector<std::size_t> indices(lines.size());
  std::iota(indices.begin(), indices.end(), 0);
  // With two subpaths or fewer every line is a rail.
  if (lines.size() <= 2) return *(rail_indices_ = indices);

  std::vector<geos::Geometry> geometries;
  for (const auto& line : lines) geometries.push_back(line_of(line));
  std::vector<std::size_t> not_two;
  // A rung crosses exactly two lines, the rails, while each rail crosses every rung; counting
  // crossings separates them. With 2 rails and 3 rungs, rungs count 2 and rails count 3, so the
  // two rails are the lines whose count differs from 2.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The pairwise test is quadratic in the number of subpaths; the stop flag lets a long run be
    // cancelled.
    check_stop_flag();
    int crossings = 0;
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (i != j && geometries[i].intersects(geometries[j])) ++crossings;
    }
    if (crossings != 2) not_two.push_back(i);
  }
  // With 2 rails and 2 rungs every line counts 2, so this test fails and the length fallback below
  // decides.
  if (not_two.size() == 2) return *(rail_indices_ = not_two);

  // Stable sort by length, longest first, so equal lengths keep document order.
  std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
    return line_length(lines[a]) > line_length(lines[b]);
  });
  std::vector<std::size_t> longest{indices[0], indices[1]};
  // The two longest lines are put back in document order, which decides which rail is first.
  std::sort(longest.begin(), longest.end());
  return *(rail_indices_ = longest);
}

// Raw subpaths in rail order with swap_rails applied but no reversal; rungs and
// validation_warnings read their nodes.
std::vector<host::CspSubpath> SatinColumn::rails() const {
  std::vector<host::CspSubpath> out;
  for (std::size_t i : rail_indices()) out.push_back(csp()[i]);
  if (out.size() == 2 && swap_rails()) std::swap(out[0], out[1]);
  return out;
}

std::pair<bool, bool> SatinColumn::rails_to_reverse() const {
  if (rails_to_reverse_) return *rails_to_reverse_;
  // Any option other than the four handled leaves both rails as drawn.
  std::string option = reverse_rails_option();
  std::pair<bool, bool> result{false, false};
  if (option == "first") {
    result = {true, false};
  } else if (option == "second") {
    result = {false, true};
  } else if (option == "both") {
    result = {true, true};
  } else if (option == "automatic" && rail_indices().size() == 2) {
    std::vector<std::size_t> order = rail_indices();
    if (swap_rails()) std::swap(order[0], order[1]);
    MeasuredLine rail1(flattened_csp()[order[0]]);
    MeasuredLine rail2(flattened_csp()[order[1]]);
    double straight = 0.0, crossed = 0.0;
    // Ten samples at fractions 0 to 0.9 compare matching points with opposing points; rail1
    // (0,0)→(10,0) and rail2 (10,1)→(0,1) give about 10.05 against 1 at f = 0, so the second rail
    // is reversed.
    for (int i = 0; i < 10; ++i) {
      double f = i / 10.0;
      Point p = rail1.at_fraction(f);
      straight += p.distance(rail2.at_fraction(f));
      crossed += p.distance(rail2.at_fraction(1.0 - f));
    }
    if (straight > crossed) result = {false, true};
  }
  return *(rails_to_reverse_ = result);
}

const std::vector<std::vector<Point>>& SatinColumn::flattened_rails() const {
  // Cached; every later piece of geometry uses these rails, not the raw subpaths.
  if (flattened_rails_) return *flattened_rails_;
  std::vector<std::size_t> order = rail_indices();
  if (order.size() == 2 && swap_rails()) std::swap(order[0], order[1]);
  auto reverse = rails_to_reverse();
  std::vector<std::vector<Point>> out;
  for (std::size_t r = 0; r < order.size(); ++r) {
    std::vector<Point> snapped;
    for (const Point& p : flattened_csp()[order[r]]) {
      // Snapping then skipping equal neighbours removes zero-length segments.
      Point s = snap(p);
      if (snapped.empty() || !(snapped.back() == s)) snapped.push_back(s);
    }
    // A rail that collapses to one point is doubled so it still forms a line.
    if (snapped.size() == 1) snapped.push_back(snapped.front());
    // Reversal comes after snapping, so each rail runs in stitch direction.
    if ((r == 0 && reverse.first) || (r == 1 && reverse.second)) std::reverse(snapped.begin(), snapped.end());
    out.push_back(std::move(snapped));
  }
  return *(flattened_rails_ = std::move(out));
}

const std::vector<host::CspSubpath>& SatinColumn::rungs() const {
  if (rungs_) return *rungs_;
  std::vector<host::CspSubpath> out;
  // With exactly two subpaths no rung is drawn, so rungs are made from the rails themselves.
  if (csp().size() == 2) {
    auto reverse = rails_to_reverse();
    auto rail_nodes = rails();
    std::vector<std::vector<Point>> nodes;
    for (std::size_t r = 0; r < 2; ++r) {
      // Control points are stripped to leave the nodes, reversed like the flattened rail so node k
      // on each rail faces the same way.
      std::vector<Point> points = strip_control_points(rail_nodes[r]);
      if ((r == 0 && reverse.first) || (r == 1 && reverse.second)) std::reverse(points.begin(), points.end());
      nodes.push_back(std::move(points));
    }
    std::vector<std::vector<Point>> ends(2);
    // Two plain lines with the same node count get one rung at 0.2 along each flattened rail.
    if (nodes[0].size() == nodes[1].size() && nodes[0].size() <= 2) {
      for (std::size_t r = 0; r < 2; ++r) ends[r] = {MeasuredLine(flattened_rails()[r]).at(0.2)};
    } else {
      for (std::size_t r = 0; r < 2; ++r) {
        // Otherwise the interior nodes (first and last excluded) pair by index; rails with 4 nodes
        // each give 2 rungs, node 1 to node 1 and node 2 to node 2.
        if (nodes[r].size() > 2) ends[r].assign(nodes[r].begin() + 1, nodes[r].end() - 1);
      }
    }
    // Extra interior nodes on the longer list get no rung.
    std::size_t count = std::min(ends[0].size(), ends[1].size());
    // Each rung is lengthened by 10% so it crosses both rails.
    for (std::size_t i = 0; i < count; ++i) out.push_back(straight_subpath(scaled_rung(ends[0][i], ends[1][i], 1.1)));
  } else {
    const auto& indices = rail_indices();
    for (std::size_t i = 0; i < csp().size(); ++i) {
      // With three or more subpaths every subpath not chosen as a rail is a rung, in document
      // order.
      if (std::find(indices.begin(), indices.end(), i) == indices.end()) out.push_back(csp()[i]);
    }
  }
  return *(rungs_ = std::move(out));
}

const std::vector<std::vector<Point>>& SatinColumn::flattened_rungs() const {
  if (!flattened_rungs_) {
    std::vector<std::vector<Point>> out;
    for (const auto& rung : rungs()) {
      std::vector<Point> points = flatten_subpath(rung);
      // Non-finite points are dropped and rungs left with fewer than two points are skipped, so
      // indices here need not match rungs().
      points.erase(std::remove_if(points.begin(), points.end(), [](const Point& p) { return !finite(p); }),
                   points.end());
      if (points.size() > 1) out.push_back(std::move(points));
    }
    flattened_rungs_ = std::move(out);
  }
  return *flattened_rungs_;
}

const std::vector<std::pair<std::vector<Point>, std::vector<Point>>>& SatinColumn::flattened_sections() const {
  if (sections_) return *sections_;
  std::vector<std::pair<std::vector<Point>, std::vector<Point>>> sections;
  const auto& rails = flattened_rails();
  // Fewer than two rails gives no sections, which makes plot_points_on_rails return nothing.
  if (rails.size() < 2) return *(sections_ = std::move(sections));

  geos::Geometry rail_lines[2] = {line_of(rails[0]), line_of(rails[1])};
  MeasuredLine measured[2] = {MeasuredLine(rails[0]), MeasuredLine(rails[1])};
  std::vector<double> cuts[2];
  for (const auto& rung : flattened_rungs()) {
    geos::Geometry rung_line = line_of(rung);
    // A rung meeting the rails more than twice in total cannot mark one position and is left out.
    if (intersection_count(rung_line, rail_lines[0]) + intersection_count(rung_line, rail_lines[1]) > 2) continue;
    for (int r = 0; r < 2; ++r) {
      // The rung's nearest point on each rail is turned into a distance along that rail.
      auto [on_rail, on_rung] = rail_lines[r].nearest_points(rung_line);
      cuts[r].push_back(measured[r].project({on_rail.x, on_rail.y}));
    }
  }
  std::vector<std::vector<Point>> pieces[2];
  for (int r = 0; r < 2; ++r) {
    // Cuts are sorted per rail on their own, so the k-th cut on one rail pairs with the k-th on
    // the other.
    std::sort(cuts[r].begin(), cuts[r].end());
    double from = 0.0;
    double length = measured[r].length();
    for (std::size_t i = 0; i <= cuts[r].size(); ++i) {
      // A rail cut at 3 and 7 of length 10 gives pieces 0–3, 3–7 and 7–10; the extra pass after
      // the last cut gives the final piece.
      double to = i < cuts[r].size() ? std::clamp(cuts[r][i], 0.0, length) : length;
      // A piece of near-zero length is kept as an empty placeholder so pieces stay aligned by
      // index between the two rails.
      if (to - from > 1e-9) {
        pieces[r].push_back(measured[r].substring(from, to));
      } else {
        pieces[r].emplace_back();
      }
      // from never moves back, so duplicate or clamped cuts give empty pieces rather than reversed
      // ones.
      from = std::max(from, to);
    }
  }
  for (std::size_t i = 0; i < std::min(pieces[0].size(), pieces[1].size()); ++i) {
    // A section is skipped when either of its two pieces is empty.
    if (pieces[0][i].empty() || pieces[1][i].empty()) continue;
    sections.emplace_back(std::move(pieces[0][i]), std::move(pieces[1][i]));
  }
  return *(sections_ = std::move(sections));
}

// ------------------------------------------------------------ pair placement

SatinPairs SatinColumn::plot_points_on_rails(double spacing, std::pair<double, double> offset_px,
                                             std::pair<double, double> offset_proportional, bool randomize) const {
  SatinPairs pairs;
  const auto& sections = flattened_sections();
  // No sections, or a spacing that is zero, negative, NaN or infinite, gives no pairs.
  if (sections.empty() || !(spacing > 0) || !std::isfinite(spacing)) return pairs;
  SatinProcessor processor(*this, offset_px, offset_proportional, randomize);

  SatinPair previous;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    check_stop_flag();
    MeasuredLine piece0(sections[i].first);
    MeasuredLine piece1(sections[i].second);
    // Start of this section on each rail; only the first section emits it, later sections continue
    // from the last pair placed.
    SatinPair start{piece0.at(0), piece1.at(0)};
    if (i == 0) {
      previous = start;
      pairs.push_back(processor.process(start));
    }
    // n is how many spacings fit along the longer piece and section_step the fraction per spacing:
    // pieces of 4 and 3 with spacing 0.4 give n = 10 and a step of 0.1.
    double n = std::max({piece0.length(), piece1.length(), 0.01}) / spacing;
    double section_step = 1.0 / n;
    double multiple = processor.next_spacing_multiple();
    double current_spacing = spacing * multiple;
    double d = stitch_distance(previous, start);
    // The first step is shortened by the distance already covered from the last pair to this
    // section's start, so spacing carries across sections; with d = 0.1 and spacing 0.4 the step
    // is 0.75 × 0.1 = 0.075.
    double step = (1.0 - std::min(d / spacing, 1.0)) * section_step * multiple;
    double cursor = 0.0;
    while (cursor + step <= 1.0 && pairs.size() < MAX_PAIRS) {
      SatinPair candidate;
      // Up to two corrections rescale the step so the real stitch distance matches the target; the
      // third candidate is taken as it is.
      for (int attempt = 0;; ++attempt) {
        double at = cursor + step;
        candidate = {piece0.at_fraction(at), piece1.at_fraction(at)};
        if (attempt >= 2) break;
        double distance = stitch_distance(previous, candidate);
        // Within 5% is accepted; a measured 0.5 against a target of 0.4 scales the step by 0.8.
        if (distance > 0.01 && std::abs(distance - current_spacing) > 0.05 * current_spacing) {
          step *= current_spacing / distance;
          // The first correction may not step past the end of the section.
          if (attempt == 0) step = std::min(step, 1.0 - cursor);
          continue;
        }
        break;
      }
      // A step that no longer advances would loop for ever.
      if (!(step > 1e-12)) step = section_step * multiple;
      cursor += step;
      // Width and spacing draws alternate in a fixed order, keeping a seeded placement repeatable.
      multiple = processor.next_spacing_multiple();
      step = section_step * multiple;
      current_spacing = spacing * multiple;
      previous = candidate;
      pairs.push_back(processor.process(candidate));
    }
  }
  // The end pair is added only when it is more than 0.1 mm from the last pair, so a stitch ending
  // near the end is not doubled.
  SatinPair end{sections.back().first.back(), sections.back().second.back()};
  if (stitch_distance(previous, end) > 0.1 * PIXELS_PER_MM) pairs.push_back(processor.process(end));
  return pairs;
}

// ------------------------------------------------------------ derived lines

const geos::Geometry& SatinColumn::shape() const {
  if (!shape_) {
    std::vector<geos::Geometry> lines;
    // One line per flattened rail, combined into one multi-line geometry and cached.
    for (const auto& rail : flattened_rails()) lines.push_back(line_of(rail));
    shape_ = geos::Geometry::multi_line_string(std::move(lines));
  }
  return *shape_;
}

const geos::Geometry& SatinColumn::compensated_shape() const {
  if (!compensated_shape_) {
    auto percent = pull_compensation_percent();
    // Pull compensation is applied through the offsets with randomize set, so random width changes
    // widen the shape as well.
    SatinPairs pairs = plot_points_on_rails(zigzag_spacing(), pull_compensation_px(),
                                            {percent.first / 100, percent.second / 100}, true);
    std::vector<Point> side1, side2;
    for (const auto& [a, b] : pairs) {
      side1.push_back(a);
      side2.push_back(b);
    }
    std::vector<geos::Geometry> lines;
    // No pairs give an empty multi-line geometry.
    if (!side1.empty()) {
      lines.push_back(line_of(side1));
      lines.push_back(line_of(side2));
    }
    compensated_shape_ = geos::Geometry::multi_line_string(std::move(lines));
  }
  return *compensated_shape_;
}

const std::vector<Point>& SatinColumn::center_line() const {
  if (!center_line_) {
    // The zig-zag pairs are cached and shared with find_cut_points.
    if (!zigzag_pairs_) zigzag_pairs_ = plot_points_on_rails(zigzag_spacing());
    std::vector<Point> line;
    // Midpoint of each pair: (0,0) and (0,2) give (0,1).
    for (const auto& [a, b] : *zigzag_pairs_) line.push_back((a + b) * 0.5);
    if (line.size() == 1) line.push_back(line.front());
    center_line_ = std::move(line);
  }
  return *center_line_;
}

std::vector<Point> SatinColumn::get_center_line_stitches(double position) const {
  // The two proportional offsets always sum to -1 (position 30 gives -0.3 and -0.7), and only the
  // first point of each pair is kept; the dense tolerance spacing is then resampled to
  // running_stitch_length.
  SatinPairs pairs = plot_points_on_rails(running_stitch_tolerance(), {0, 0},
                                          {-position / 100, -(100 - position) / 100});
  std::vector<Point> points;
  points.reserve(pairs.size());
  for (const auto& pair : pairs) points.push_back(pair.first);
  return even_running_stitch(points, running_stitch_length(), running_stitch_tolerance());
}

const std::vector<Point>& SatinColumn::offset_center_line() const {
  // Cached on first use at the configured running stitch position.
  if (!offset_center_line_) offset_center_line_ = get_center_line_stitches(running_stitch_position());
  return *offset_center_line_;
}

double SatinColumn::min_stitch_len() const {
  if (!min_stitch_len_) {
    // A satin made by split or merge has no document of its own to ask.
    double mm = 0.1;
    // A detached satin uses 0.1 mm; otherwise the document metadata may override it.
    if (!detached_) mm = VelundaMetadata(node).get<double>("min_stitch_len_mm", mm);
    // Stored in pixels so callers compare it with stitch lengths directly.
    min_stitch_len_ = mm * PIXELS_PER_MM;
  }
  return *min_stitch_len_;
}

std::optional<Point> SatinColumn::first_stitch() const {
  // With start_at_nearest_point the start is left to the caller, so no fixed first stitch is
  // given.
  if (start_at_nearest_point()) return std::nullopt;
  const auto& rails = flattened_rails();
  if (rails.empty() || rails.front().empty()) return std::nullopt;
  // Start of the first rail after swapping and reversing.
  return rails.front().front();
}

// ------------------------------------------------------------ cutting, splitting, merging

SatinPair SatinColumn::find_cut_points(const Point& point) const {
  if (!zigzag_pairs_) zigzag_pairs_ = plot_points_on_rails(zigzag_spacing());
  const SatinPairs& pairs = *zigzag_pairs_;
  // With no pairs the point itself serves as both cut points.
  if (pairs.empty()) return {point, point};
  std::size_t best = 0;
  double best_distance = std::numeric_limits<double>::infinity();
  // Index i stands for side i % 2 of pair i / 2, so both ends of every pair are searched; ties
  // keep the earlier end.
  for (std::size_t i = 0; i < pairs.size() * 2; ++i) {
    const Point& p = i % 2 == 0 ? pairs[i / 2].first : pairs[i / 2].second;
    double d = p.distance(point);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return pairs[best / 2];
}

SatinPair SatinColumn::find_cut_points(double fraction) const {
  if (!zigzag_pairs_) zigzag_pairs_ = plot_points_on_rails(zigzag_spacing());
  const SatinPairs& pairs = *zigzag_pairs_;
  if (pairs.empty()) return {};
  // Two entries per pair: 5 pairs give size 10.
  double size = static_cast<double>(pairs.size() * 2);
  // The clamped fraction is scaled and rounded: 0.34 gives 3.4, rounded 3, pair 1.
  double index = std::nearbyint(std::clamp(fraction, 0.0, 1.0) * size);
  // A fraction of 1 would point past the last entry.
  std::size_t i = static_cast<std::size_t>(std::min(index, size - 1));
  // Entries 2k and 2k+1 are both the pair k.
  return pairs[i / 2];
}

std::pair<SatinColumn::SatinPtr, SatinColumn::SatinPtr> SatinColumn::split(
    std::variant<Point, double> split_point, std::optional<SatinPair> cut_points) const {
  // Splitting needs two rails; otherwise neither half exists.
  if (rail_indices().size() < 2) return {nullptr, nullptr};
  if (!cut_points) {
    cut_points = std::holds_alternative<Point>(split_point) ? find_cut_points(std::get<Point>(split_point))
                                                            : find_cut_points(std::get<double>(split_point));
  }
  std::vector<std::size_t> order = rail_indices();
  if (swap_rails()) std::swap(order[0], order[1]);
  auto reverse = rails_to_reverse();
  const Point cut_at[2] = {cut_points->first, cut_points->second};
  std::vector<Point> firsts[2], seconds[2];
  for (int r = 0; r < 2; ++r) {
    // The raw flattened subpath is cut at the projection of its own cut point, so each rail splits
    // into the part drawn before and after it.
    MeasuredLine rail(flattened_csp()[order[r]]);
    auto [before, after] = rail.cut(rail.project(cut_at[r]));
    firsts[r] = std::move(before);
    seconds[r] = std::move(after);
  }
  // When only one rail is reversed its before and after parts are swapped, so each side joins the
  // matching halves of both rails.
  if (reverse.first != reverse.second) {
    int r = reverse.first ? 0 : 1;
    std::swap(firsts[r], seconds[r]);
  }
  std::vector<std::vector<Point>> sides[2] = {{firsts[0], firsts[1]}, {seconds[0], seconds[1]}};
  const double minimum = zigzag_spacing();
  const bool mirrored = reverse.first != reverse.second;

  SatinPtr results[2];
  for (int s = 0; s < 2; ++s) {
    auto& lines = sides[s];
    // A half whose rail has fewer than two points or is shorter than the zig-zag spacing gets no
    // satin and stays null.
    if (lines[0].size() < 2 || lines[1].size() < 2 || line_length(lines[0]) < minimum ||
        line_length(lines[1]) < minimum) {
      continue;
    }
    geos::Geometry rail_lines[2] = {line_of(lines[0]), line_of(lines[1])};
    for (const auto& rung : flattened_rungs()) {
      geos::Geometry rung_line = line_of(rung);
      // Original rungs that cross both new rails carry over to that half.
      if (rung_line.intersects(rail_lines[0]) && rung_line.intersects(rail_lines[1])) lines.push_back(rung);
    }
    MeasuredLine rail1(lines[0]), rail2(lines[1]);
    // position is a distance or, with fraction set, a share of the rail; negative values count
    // back from the rail's end. On mirrored rails the second rail's position is negated so both
    // ends of the rung face each other.
    auto add_rung = [&](double position, bool fraction) {
      double d1 = fraction ? position * rail1.length() : position;
      double p2 = mirrored ? -position : position;
      double d2 = fraction ? p2 * rail2.length() : p2;
      // -0.3 on a rail of length 20 becomes 19.7, 0.3 before the end.
      if (d1 < 0) d1 += rail1.length();
      if (d2 < 0) d2 += rail2.length();
      Point a = rail1.at(d1), b = rail2.at(d2);
      std::vector<Point> rung = scaled_rung(a, b, 1.1);
      // A rung shorter than 5 is stretched threefold so it still crosses both rails.
      if (rung[0].distance(rung[1]) < 5) rung = scaled_rung(rung[0], rung[1], 3);
      lines.push_back(std::move(rung));
    };
    bool only_rails = lines.size() == 2;
    // A half with no rungs, or with two, gets a rung at 0.3, avoiding a rungless satin and the
    // two-rung warning.
    if (lines.size() == 2 || lines.size() == 4) add_rung(0.3, false);
    // If the rails themselves cross, two more rungs make three: each rail then crosses four lines
    // and the rungs two, so rail_indices finds the rails by crossing count rather than by length.
    if (only_rails && rail_lines[0].intersects(rail_lines[1])) {
      add_rung(0.5, true);
      add_rung(-0.3, false);
    }
    results[s] = lines_to_satin(lines);
  }
  // When the first rail is reversed the part drawn after the cut is stitched first, so the halves
  // are swapped to return them in stitch order.
  if (reverse.first) std::swap(results[0], results[1]);
  return {std::move(results[0]), std::move(results[1])};
}

SatinColumn::SatinPtr SatinColumn::merge(const SatinColumn& other) const {
  // If either satin lacks two rails, the result is a copy of this satin's own path.
  if (flattened_rails().size() != 2 || other.flattened_rails().size() != 2) return csp_to_satin(parse_path());
  std::vector<std::vector<Point>> rails = flattened_rails();
  for (int r = 0; r < 2; ++r) {
    const auto& more = other.flattened_rails()[r];
    // The other satin's first point is skipped on each rail, joining the rails end to start.
    rails[r].insert(rails[r].end(), more.begin() + 1, more.end());
  }
  std::vector<std::vector<Point>> candidates = flattened_rungs();
  // A rung across the other's start, lengthened by 20%, marks the joint between the two.
  candidates.push_back(scaled_rung(other.flattened_rails()[0].front(), other.flattened_rails()[1].front(), 1.2));
  for (const auto& rung : other.flattened_rungs()) candidates.push_back(rung);
  geos::Geometry rail_lines[2] = {line_of(rails[0]), line_of(rails[1])};
  std::vector<std::vector<Point>> lines = rails;
  for (auto& rung : candidates) {
    geos::Geometry rung_line = line_of(rung);
    // Only rungs meeting the joined rails twice in total are kept.
    if (intersection_count(rung_line, rail_lines[0]) + intersection_count(rung_line, rail_lines[1]) == 2) {
      lines.push_back(std::move(rung));
    }
  }
  return lines_to_satin(lines);
}

SatinColumn::SatinPtr SatinColumn::reverse() const {
  std::vector<std::vector<Point>> rails;
  std::vector<std::size_t> order = rail_indices();
  if (order.size() == 2 && swap_rails()) std::swap(order[0], order[1]);
  // Raw subpaths in rail order, each reversed.
  for (std::size_t i : order) {
    rails.push_back(flattened_csp()[i]);
    std::reverse(rails.back().begin(), rails.back().end());
  }
  // With explicit rungs the rails stay in order and the rungs are carried over unchanged.
  if (csp().size() > 2) {
    for (const auto& rung : flattened_rungs()) rails.push_back(rung);
    return lines_to_satin(rails);
  }
  // With exactly two rails they are swapped and an explicit rung at 0.2 along each is added, so
  // the new satin does not depend on derived rungs.
  if (rails.size() == 2) {
    std::swap(rails[0], rails[1]);
    rails.push_back(scaled_rung(MeasuredLine(rails[0]).at(0.2), MeasuredLine(rails[1]).at(0.2), 1.1));
  }
  return lines_to_satin(rails);
}

SatinColumn::SatinPtr SatinColumn::apply_transform() const { return csp_to_satin(parse_path()); }

SatinColumn::SatinPtr SatinColumn::csp_to_satin(const host::CubicSuperPath& path) const {
  // The copy keeps every attribute of this element except the path data and transform.
  host::OwnedElement copy = node.copy();
  copy->set("d", host::Path::from_superpath(path).to_string(SVG_NUMBER_DIGITS));
  // parse_path's coordinates become final, so the old transform is removed rather than applied
  // twice.
  copy->remove_attribute("transform");
  // The new satin is detached, so min_stitch_len falls back to 0.1 mm for it.
  return std::make_unique<SatinColumn>(std::move(copy));
}

SatinColumn::SatinPtr SatinColumn::lines_to_satin(const std::vector<std::vector<Point>>& lines) const {
  host::CubicSuperPath path;
  // Each line becomes a straight subpath; rails first, then rungs, as callers order them.
  for (const auto& line : lines) path.push_back(straight_subpath(line));
  return csp_to_satin(path);
}

// ------------------------------------------------------------ validation

Point SatinColumn::point_on_rail(std::size_t rail) const {
  const auto& rails = flattened_rails();
  // Falls back to the first rail's start and finally to the origin.
  if (rail < rails.size() && !rails[rail].empty()) return rails[rail].front();
  if (!rails.empty() && !rails.front().empty()) return rails.front().front();
  return {0, 0};
}

ValidationMessages SatinColumn::validation_errors() const {
  ValidationMessages errors;
  // No rails means no subpath flattened to two finite points.
  if (flattened_rails().empty()) {
    Point at{0, 0};
    const auto& p = paths();
    if (!p.empty() && !p.front().empty()) at = p.front().front();
    errors.push_back(std::make_unique<NotStitchableError>(at));
    return errors;
  }
  // A single line cannot form two rails.
  if (csp().size() < 2) {
    errors.push_back(std::make_unique<TooFewPathsError>(Point(0, 0)));
    return errors;
  }
  if (rail_indices().size() < 2) {
    errors.push_back(std::make_unique<TooFewPathsError>(point_on_rail(0)));
    return errors;
  }
  // Stitching is the final test: whatever the drawing, it must give stitches.
  auto groups = const_cast<SatinColumn*>(this)->to_stitch_groups(nullptr, nullptr);
  if (groups.empty()) errors.push_back(std::make_unique<NotStitchableError>(point_on_rail(0)));
  return errors;
}

ValidationMessages SatinColumn::validation_warnings() const {
  ValidationMessages warnings;
  const std::size_t count = csp().size();
  const auto& rails = flattened_rails();
  // Half-way along a line, where warnings are shown.
  auto middle_of = [](const std::vector<Point>& line) { return MeasuredLine(line).at_fraction(0.5); };
  // Four subpaths are two rails and two rungs, which rail_indices must settle by length.
  if (count == 4 && !rails.empty()) warnings.push_back(std::make_unique<TwoRungsWarning>(middle_of(rails[0])));
  if (count == 2 && rails.size() == 2) {
    warnings.push_back(std::make_unique<NoRungWarning>(point_on_rail(1)));
    auto rail_csp = this->rails();
    // Node counts are compared on the raw subpaths, since derived rungs pair nodes by index.
    if (rail_csp[0].size() != rail_csp[1].size()) {
      warnings.push_back(std::make_unique<UnequalPointsWarning>(middle_of(rails[0])));
    }
  }
  // Each rung is checked against each rail separately, so one rung can give two warnings.
  if ((count == 3 || count > 4) && rails.size() == 2) {
    geos::Geometry rail_lines[2] = {line_of(rails[0]), line_of(rails[1])};
    for (const auto& rung : flattened_rungs()) {
      geos::Geometry rung_line = line_of(rung);
      Point middle = middle_of(rung);
      for (const auto& rail : rail_lines) {
        // Zero meetings leave the rung dangling; two or more, or an overlap, is too many.
        std::size_t meets = intersection_count(rung_line, rail);
        if (meets == 0) {
          warnings.push_back(std::make_unique<DanglingRungWarning>(middle));
        } else if (meets != 1) {
          warnings.push_back(std::make_unique<TooManyIntersectionsWarning>(middle));
        }
      }
    }
  }
  std::string d = node.get("d", "");
  // A z or Z command in the path data marks a closed subpath.
  if (d.find_first_of("zZ") != std::string::npos && !rails.empty()) {
    warnings.push_back(std::make_unique<ClosedPathWarning>(point_on_rail(0)));
  }
  return warnings;
}

}  // namespace velunda
