// The stroke element: its parameter table, its clipped paths and the stitch
// groups of the running, zig-zag and manual methods.
#include "elements/stroke.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>

#include "elements/ripple_stitch.hpp"
#include "exceptions.hpp"
#include "geos/errors.hpp"
#include "marker.hpp"
#include "stitches/bean_stitch.hpp"
#include "stitches/running_stitch.hpp"
#include "stitches/stitch_count.hpp"
#include "stitches/stitch_limits.hpp"
#include "stitches/zigzag_stitch.hpp"
#include "threads/thread_color.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// The stored values of stroke_method, compared as strings with stroke_method().
constexpr const char* RUNNING = "running_stitch";
constexpr const char* RIPPLE = "ripple_stitch";
constexpr const char* ZIGZAG = "zigzag_stitch";
constexpr const char* MANUAL = "manual_stitch";

// The smallest lengths the readers accept, in user units.
constexpr double MIN_LENGTH = 0.01;

// Pairs "stroke_method" with each method name, the form of the select_items that tie a parameter
// to the chosen methods.
std::vector<std::pair<std::string, std::string>> shown_for(std::initializer_list<const char*> methods) {
  std::vector<std::pair<std::string, std::string>> items;
  for (const char* method : methods) items.emplace_back("stroke_method", method);
  return items;
}

bool is_finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Non-finite points cannot be sewn and would poison GEOS and the plan.
std::vector<Point> finite_points(const std::vector<Point>& points) {
  std::vector<Point> out;
  out.reserve(points.size());
  for (const Point& p : points) {
    if (is_finite(p)) out.push_back(p);
  }
  return out;
}

std::vector<geos::Coord> coords_of(const std::vector<Point>& points) {
  std::vector<geos::Coord> coords;
  coords.reserve(points.size());
  for (const Point& p : points) coords.push_back({p.x, p.y});
  return coords;
}

std::vector<Point> points_of(const geos::GeometryView& line) {
  std::vector<Point> points;
  for (const auto& c : line.coords()) points.emplace_back(c.x, c.y);
  return points;
}

// llabs(LLONG_MIN) is undefined, so that one value maps to LLONG_MAX and the result is never
// negative.
long long absolute(long long value) { return value == LLONG_MIN ? LLONG_MAX : std::llabs(value); }

}  // namespace

Stroke::Stroke(host::Element node) : EmbroideryElement(node) {}

// ------------------------------------------------------------ parameters

std::vector<Param> Stroke::get_params() const {
  // Stroke parameters come first, followed by those from base_params.
  std::vector<Param> params = stroke_params();
  for (auto& p : base_params()) params.push_back(std::move(p));
  return params;
}

std::vector<Param> Stroke::stroke_params() {
  const auto running_ripple = shown_for({RUNNING, RIPPLE});
  const auto ripple = shown_for({RIPPLE});
  std::vector<Param> p;
  auto add = [&p](Param param) { p.push_back(std::move(param)); };

  add({.name = "satin_column", .description = _("Running stitch along paths"), .type = "toggle", .inverse = true,
       .sort_index = 0});
  add({.name = "stroke_method", .description = _("Method"), .type = "combo",
       .combo_options = {{RUNNING, _("Running Stitch / Bean Stitch")},
                         {RIPPLE, _("Ripple Stitch")},
                         {ZIGZAG, _("ZigZag Stitch")},
                         {MANUAL, _("Manual Stitch")}},
       .default_value = RUNNING, .sort_index = 0});
  add({.name = "repeats", .description = _("Repeats"), .type = "int", .default_value = "1",
       .tooltip = _("Defines how many times to run down and back along the path."), .sort_index = 2,
       .select_items = shown_for({RUNNING, RIPPLE, ZIGZAG})});
  // Typed "str" because it holds a space-separated list, read back by get_multiple_int_param.
  add({.name = "bean_stitch_repeats", .description = _("Bean stitch number of repeats"), .type = "str",
       .default_value = "0",
       .tooltip = _("Backtrack each stitch this many times.  A value of 1 would triple each stitch (forward, back, "
                    "forward).  A value of 2 would quintuple each stitch, etc.") +
                  "\n\n" + _("A pattern with various repeats can be created with a list of values separated by a space."),
       .sort_index = 3, .select_items = shown_for({RUNNING, RIPPLE, MANUAL})});
  add({.name = "manual_pattern_placement", .description = _("Manual stitch placement"), .type = "boolean",
       .default_value = "false",
       .tooltip = _("No extra stitches will be added to the original ripple pattern and the running stitch length "
                    "value will be ignored."),
       .sort_index = 3, .select_items = ripple});
  add({.name = "running_stitch_length_mm", .description = _("Running stitch length"), .unit = "mm", .type = "float",
       .default_value = "2.5",
       .tooltip = _("Length of stitches. Stitches can be shorter according to the stitch tolerance setting."),
       .sort_index = 4, .select_items = running_ripple});
  add({.name = "running_stitch_tolerance_mm", .description = _("Stitch tolerance"), .unit = "mm", .type = "float",
       .default_value = "0.2",
       .tooltip = _("All stitches must be within this distance from the path.  A lower tolerance means stitches will "
                    "be closer together.  A higher tolerance means sharp corners may be rounded."),
       .sort_index = 4, .select_items = running_ripple});
  add({.name = "enable_random_stitch_length", .description = _("Randomize stitch length"), .type = "boolean",
       .default_value = "false",
       .tooltip = _("Randomize stitch length and phase instead of dividing evenly or staggering. This is recommended "
                    "for closely-spaced curved fills to avoid Moiré artefacts."),
       .sort_index = 5, .select_items = running_ripple, .enables = {"random_stitch_length_jitter_percent"}});
  add({.name = "max_stitch_length_mm", .description = _("Max stitch length"), .unit = "mm", .type = "float",
       .tooltip = _("Split stitches longer than this."), .sort_index = 5, .select_items = shown_for({MANUAL})});
  add({.name = "stroke_pull_compensation_mm", .description = _("Pull compensation"), .unit = _("mm (each side)"),
       .type = "float", .default_value = "0",
       .tooltip = _("Zigzag stitches pull the fabric together, resulting in a column narrower than you draw in "
                    "Inkscape. This widens the zigzag line width."),
       .sort_index = 6, .select_items = shown_for({ZIGZAG})});
  add({.name = "random_stitch_length_jitter_percent", .description = _("Random stitch length jitter"),
       .unit = "± %", .type = "float", .default_value = "10",
       .tooltip = _("Amount to vary the length of each stitch by when randomizing."), .sort_index = 6,
       .select_items = running_ripple});
  add({.name = "zigzag_spacing_mm", .description = _("Zig-zag spacing (peak-to-peak)"), .unit = "mm",
       .type = "float", .default_value = "0.4", .tooltip = _("Length of stitches in zig-zag mode."), .sort_index = 6,
       .select_items = shown_for({ZIGZAG})});
  add({.name = "line_count", .description = _("Number of lines"), .type = "int", .default_value = "10",
       .sort_index = 7, .select_items = ripple});
  add({.name = "min_line_dist_mm", .description = _("Minimum line distance"), .unit = "mm", .type = "float",
       .tooltip = _("Overrides the number of lines setting."), .sort_index = 8, .select_items = ripple});
  add({.name = "satin_guide_pattern_position", .description = _("Pattern position"), .type = "combo",
       .combo_options = {{"default", _("Line count / Minimum line distance")},
                         {"render_at_rungs", _("Render at rungs")},
                         {"adaptive", _("Adaptive + minimum line distance")}},
       .default_value = "default", .sort_index = 9, .select_items = ripple});
  add({.name = "staggers", .description = _("Stagger lines this many times before repeating"), .type = "int",
       .default_value = "0",
       .tooltip = _("Length of the cycle by which successive stitch lines are staggered. Fractional values are "
                    "allowed and can have less visible diagonals than integer values. A value of 0 (default) "
                    "disables staggering and instead stitches evenly.For linear ripples only."),
       .sort_index = 15, .select_items = ripple});
  add({.name = "skip_start", .description = _("Skip first lines"), .type = "int", .default_value = "0",
       .sort_index = 16, .select_items = ripple});
  add({.name = "skip_end", .description = _("Skip last lines"), .type = "int", .default_value = "0",
       .sort_index = 17, .select_items = ripple});
  add({.name = "flip_copies", .description = _("Flip every second line"), .type = "boolean",
       .default_value = "true", .sort_index = 18, .select_items = ripple});
  add({.name = "exponent", .description = _("Line distance exponent"), .type = "float", .default_value = "1",
       .sort_index = 19, .select_items = ripple});
  add({.name = "flip_exponent", .description = _("Flip exponent"), .type = "boolean", .default_value = "false",
       .sort_index = 20, .select_items = ripple});
  add({.name = "reverse", .description = _("Reverse"), .type = "boolean", .default_value = "false",
       .sort_index = 21, .select_items = ripple});
  add({.name = "reverse_rails", .description = _("Reverse rails"), .type = "combo",
       .combo_options = {{"automatic", _("Automatic")},
                         {"none", _("Don't reverse")},
                         {"first", _("Reverse first rail")},
                         {"second", _("Reverse second rail")},
                         {"both", _("Reverse both rails")}},
       .default_value = "automatic",
       .tooltip = _("Reverse satin ripple rails.  Default: automatically detect and fix a reversed rail."),
       .sort_index = 22, .select_items = ripple});
  add({.name = "grid_size_mm", .description = _("Grid size"), .unit = "mm", .type = "float", .default_value = "0",
       .tooltip = _("Render as grid. Use with care and watch your stitch density."), .sort_index = 23,
       .select_items = ripple});
  add({.name = "grid_first", .description = _("Stitch grid first"), .type = "boolean", .default_value = "false",
       .sort_index = 24, .select_items = ripple});
  add({.name = "scale_axis", .description = _("Scale axis"), .type = "dropdown",
       .dropdown_options = {"X Y", "X", "Y", _("None")}, .default_value = "0", .sort_index = 25,
       .select_items = ripple});
  // Appended to both scale tooltips below.
  const std::string guide_line_only = " " + _("Used only for ripple stitch with a guide line.");
  add({.name = "scale_start", .description = _("Starting scale"), .unit = "%", .type = "float",
       .default_value = "100",
       .tooltip = _("How big the first copy of the line should be, in percent.") + guide_line_only,
       .sort_index = 26, .select_items = ripple});
  add({.name = "scale_end", .description = _("Ending scale"), .unit = "%", .type = "float", .default_value = "0.0",
       .tooltip = _("How big the last copy of the line should be, in percent.") + guide_line_only,
       .sort_index = 27, .select_items = ripple});
  add({.name = "rotate_ripples", .description = _("Rotate"), .type = "boolean", .default_value = "true",
       .sort_index = 30, .select_items = ripple});
  add({.name = "join_style", .description = _("Join style"), .type = "dropdown",
       .dropdown_options = {"flat", "point"}, .default_value = "0",
       .tooltip = _("Join style for non circular ripples."), .sort_index = 31, .select_items = ripple});
  // The random seed is listed for the running and ripple methods only.
  add(random_seed_param(running_ripple));
  return p;
}

std::string Stroke::stroke_method() const { return get_param("stroke_method", std::string(RUNNING)).value_or(RUNNING); }

bool Stroke::is_satin_column_param() const { return get_boolean_param("satin_column", false).value_or(false); }

// 0, negative or unreadable repeats count as one pass.
long long Stroke::repeats() const { return std::max(get_int_param("repeats", 1).value_or(1), 1LL); }

std::vector<long long> Stroke::bean_stitch_repeats() const { return get_multiple_int_param("bean_stitch_repeats", "0"); }

bool Stroke::manual_pattern_placement() const {
  return get_boolean_param("manual_pattern_placement", false).value_or(false);
}

// A missing or unreadable value becomes 0 and is then raised to MIN_LENGTH; e.g. -3 gives 0.01.
double Stroke::running_stitch_length() const {
  return std::max(get_float_param("running_stitch_length_mm", 2.5).value_or(0.0), MIN_LENGTH);
}

double Stroke::running_stitch_tolerance() const {
  return std::max(get_float_param("running_stitch_tolerance_mm", 0.2).value_or(0.0), MIN_LENGTH);
}

bool Stroke::enable_random_stitch_length() const {
  return get_boolean_param("enable_random_stitch_length", false).value_or(false);
}

double Stroke::random_stitch_length_jitter() const {
  // Percent to fraction: 10 gives 0.1; negative values give 0.
  return std::max(get_float_param("random_stitch_length_jitter_percent", 10.0).value_or(10.0), 0.0) / 100.0;
}

std::optional<double> Stroke::max_stitch_length() const {
  auto value = get_float_param("max_stitch_length_mm");
  // Zero, negative or NaN values mean no maximum, so nothing is split.
  if (!value || !(*value > 0.0)) return std::nullopt;
  return value;
}

std::pair<double, double> Stroke::pull_compensation() const {
  return get_split_mm_param_as_px("stroke_pull_compensation_mm", {0.0, 0.0});
}

double Stroke::zigzag_spacing() const {
  return std::max(get_float_param("zigzag_spacing_mm", 0.4).value_or(0.0), MIN_LENGTH);
}

long long Stroke::line_count() const { return std::max(get_int_param("line_count", 10).value_or(10), 1LL); }

std::optional<double> Stroke::min_line_dist() const {
  auto value = get_float_param("min_line_dist_mm");
  if (!value) return std::nullopt;
  // An absent value stays absent; a set one is raised to at least MIN_LENGTH.
  return std::max(*value, MIN_LENGTH);
}

std::string Stroke::satin_guide_pattern_position() const {
  return get_param("satin_guide_pattern_position", std::string("line_count")).value_or("line_count");
}

double Stroke::staggers() const { return get_float_param("staggers", 1.0).value_or(1.0); }

// Negative skip counts are taken as their magnitude.
long long Stroke::skip_start() const { return absolute(get_int_param("skip_start", 0).value_or(0)); }

long long Stroke::skip_end() const { return absolute(get_int_param("skip_end", 0).value_or(0)); }

bool Stroke::flip_copies() const { return get_boolean_param("flip_copies", true).value_or(true); }

// Exponents below 0.1 are raised to 0.1.
double Stroke::exponent() const { return std::max(get_float_param("exponent", 1.0).value_or(1.0), 0.1); }

bool Stroke::flip_exponent() const { return get_boolean_param("flip_exponent", false).value_or(false); }

bool Stroke::reverse() const { return get_boolean_param("reverse", false).value_or(false); }

std::string Stroke::reverse_rails() const {
  return get_param("reverse_rails", std::string("automatic")).value_or("automatic");
}

// The sign of the grid size is dropped.
double Stroke::grid_size() const { return std::abs(get_float_param("grid_size_mm", 0.0).value_or(0.0)); }

bool Stroke::grid_first() const { return get_boolean_param("grid_first", false).value_or(false); }

long long Stroke::scale_axis() const { return get_int_param("scale_axis", 0).value_or(0); }

double Stroke::scale_start() const { return get_float_param("scale_start", 100.0).value_or(100.0); }

double Stroke::scale_end() const { return get_float_param("scale_end", 0.0).value_or(0.0); }

bool Stroke::rotate_ripples() const { return get_boolean_param("rotate_ripples", true).value_or(true); }

long long Stroke::join_style() const { return get_int_param("join_style", 0).value_or(0); }

std::optional<long long> Stroke::cutwork_needle() const {
  auto needle = get_int_param("cutwork_needle");
  // A needle of 0 counts the same as none.
  if (!needle || *needle == 0) return std::nullopt;
  return needle;
}

// ------------------------------------------------------------ geometry

const std::optional<ThreadColor>& Stroke::color() const {
  // Built on the first call and cached in color_, an empty result included, so later calls skip
  // the style lookup.
  if (!color_) {
    std::optional<std::string> stroke = get_style("stroke");
    auto needle = cutwork_needle();
    std::optional<ThreadColor> result;
    try {
      if (needle) {
        std::string cut = "Cut " + std::to_string(*needle);
        // With a cutwork needle, the colour's description and chart both read "Cut N", e.g. "Cut
        // 2".
        result = ThreadColor(stroke, ThreadInfo{.description = cut, .chart = cut});
      } else if (stroke) {
        result = ThreadColor(*stroke);
      }
    } catch (const InvalidColorError& error) {
      // An unreadable stroke colour stops the element with the parser's message.
      fatal(error.what());
    }
    color_ = std::move(result);
  }
  return *color_;
}

std::vector<std::vector<Point>> Stroke::build_paths(bool clipped) const {
  std::vector<std::vector<Point>> paths;
  auto keep = [&paths](const std::vector<Point>& points) {
    std::vector<Point> finite = finite_points(points);
    if (!finite.empty()) paths.push_back(std::move(finite));
  };
  // Manual nodes are used as they are, with control points stripped.
  if (stroke_method() == MANUAL) {
    // Every node is a needle position: curves become straight lines.
    for (const auto& subpath : parse_path()) keep(strip_control_points(subpath));
  } else {
    for (const auto& points : EmbroideryElement::paths()) keep(points);
  }
  // A lone node still gets a short line, so that it shows up as stitches.
  // It is made before clipping, so a node outside the clip stays hidden.
  if (!paths.empty() && paths.front().size() == 1) {
    Point p = paths.front().front();
    paths = {{p, p + Point(1.0, 0.0)}};
  }
  // Clipping comes last, after the lone-node line is built.
  if (clipped) paths = clip_paths(std::move(paths));
  return paths;
}

std::vector<std::vector<Point>> Stroke::clip_paths(std::vector<std::vector<Point>> paths) const {
  const auto& clip = clip_shape();
  // Without a clip shape the paths stay unclipped.
  if (!clip || paths.empty()) return paths;
  std::vector<std::vector<geos::Coord>> lines;
  for (const auto& path : paths) {
    // Paths with fewer than two points cannot form lines and are left out of the intersection.
    if (path.size() >= 2) lines.push_back(coords_of(path));
  }
  if (lines.empty()) return paths;
  try {
    geos::Geometry result = clip->intersection(geos::Geometry::multi_line_string(lines));
    // Paths lying wholly outside the clip give no paths at all.
    if (result.is_empty()) return {};
    std::vector<std::vector<Point>> clipped;
    switch (result.type()) {
      case geos::GeometryType::LineString:
        clipped.push_back(points_of(result));
        break;
      case geos::GeometryType::MultiLineString:
        for (const auto& member : result.members()) clipped.push_back(points_of(member));
        break;
      // Results that are neither lines nor multilines, and GEOS errors below, leave the paths
      // unclipped.
      default:
        return paths;
    }
    return clipped;
  } catch (const geos::GeosError&) {
    return paths;
  }
}

const std::vector<std::vector<Point>>& Stroke::paths() const {
  // Built once from the clipped paths and cached.
  if (!paths_) paths_ = build_paths(true);
  return *paths_;
}

const std::vector<std::vector<Point>>& Stroke::unclipped_paths() const {
  if (!unclipped_paths_) unclipped_paths_ = build_paths(false);
  return *unclipped_paths_;
}

bool Stroke::is_closed() const {
  const auto& lines = paths();
  // Closed only for exactly one path whose ends lie within 0.05 user units; no paths gives false.
  return lines.size() == 1 && lines.front().front().distance(lines.front().back()) < 0.05;
}

const geos::Geometry& Stroke::shape() const {
  // The convex hull of all paths with at least two points, cached; no such paths or a GEOS error
  // give an empty polygon.
  if (!shape_) {
    std::vector<std::vector<geos::Coord>> lines;
    for (const auto& path : paths()) {
      if (path.size() > 1) lines.push_back(coords_of(path));
    }
    try {
      shape_ = lines.empty() ? geos::Geometry::empty(geos::GeometryType::Polygon)
                             : geos::Geometry::multi_line_string(lines).convex_hull();
    } catch (const geos::GeosError&) {
      shape_ = geos::Geometry::empty(geos::GeometryType::Polygon);
    }
  }
  return *shape_;
}

std::optional<Point> Stroke::first_stitch() const {
  for (const auto& path : paths()) {
    // Skips single-point paths, which make no stitch.
    if (path.size() > 1) return path.front();
  }
  return std::nullopt;
}

std::optional<Point> Stroke::get_ripple_target() const {
  // A target_point command takes precedence over the hull's centroid.
  if (const Command* command = get_command("target_point")) return command->target_point;
  const geos::Geometry& outline = shape();
  if (outline.is_empty()) return std::nullopt;
  try {
    geos::Geometry centroid = outline.centroid();
    return Point(centroid.x(), centroid.y());
  } catch (const geos::GeosError&) {
    return std::nullopt;
  }
}

std::optional<Stroke::GuideLine> Stroke::get_guide_line() const {
  MarkerElements guides = get_marker_elements(node, "guide-line", false, true, true);
  // A satin guide is preferred; the GuideLine carries either the satin or the stroke geometry,
  // never both.
  if (!guides.satin.empty()) return GuideLine{guides.satin.front(), std::nullopt};
  if (!guides.stroke.empty()) return GuideLine{nullptr, std::move(guides.stroke.front())};
  return std::nullopt;
}

std::optional<geos::Geometry> Stroke::get_anchor_line() const {
  MarkerElements anchors = get_marker_elements(node, "anchor-line", false, true, false);
  for (const auto& lines : anchors.stroke) {
    // The first member of the first non-empty anchor geometry.
    if (!lines.is_empty()) return lines.geometry_n(0);
  }
  return std::nullopt;
}

// ------------------------------------------------------------ stitching

void Stroke::check_stitch_count(double count) const {
  // Counts are doubles so that products of large repeats compare without integer overflow; an
  // infinite count also stops the element.
  if (count > static_cast<double>(MAX_STITCHES_PER_CALL)) {
    fatal(format_text(_("This stroke would need more than %s stitches. Please reduce its repeats, its bean stitch "
                        "repeats or its stitch length limits."),
                      {std::to_string(MAX_STITCHES_PER_CALL)}));
  }
}

StitchGroup Stroke::running_stitch(const std::vector<Point>& path, double stitch_length, double tolerance,
                                   bool randomize, double jitter, const std::string& seed) const {
  std::vector<Point> stitches = velunda::running_stitch(path, stitch_length, tolerance, randomize, jitter, seed);
  const long long passes = repeats();
  // Checked before reserving, so an oversized count stops before any allocation; e.g. 200 stitches
  // with 3 repeats gives 600, sewn forward, back, forward.
  check_stitch_count(static_cast<double>(stitches.size()) * static_cast<double>(passes));

  StitchGroup group;
  group.color = color();
  group.lock_stitches = lock_stitches();
  group.force_lock_stitches = get_boolean_param("force_lock_stitches", false).value_or(false);
  group.stitches.reserve(stitches.size() * static_cast<std::size_t>(passes));
  // Odd passes run back, so the needle goes down and back along the path.
  for (long long pass = 0; pass < passes; ++pass) {
    if (pass % 2 == 0) {
      for (const Point& p : stitches) group.add_stitch(p);
    } else {
      for (auto it = stitches.rbegin(); it != stitches.rend(); ++it) group.add_stitch(*it);
    }
  }
  return group;
}

StitchGroup Stroke::simple_satin(const std::vector<Point>& path, double zigzag_spacing, double stroke_width,
                                 std::pair<double, double> pull_compensation) const {
  // Points half a spacing apart become peaks one spacing apart on each side.
  StitchGroup group = running_stitch(path, zigzag_spacing / 2.0, running_stitch_tolerance(), false, 0.0, "");
  std::vector<Point> points;
  points.reserve(group.stitches.size());
  for (const Stitch& stitch : group.stitches) points.push_back(stitch.position());
  // Only the positions change; copying them back keeps the group's colour and lock settings from
  // running_stitch.
  points = zigzag_stitch(std::move(points), stroke_width, pull_compensation);
  for (std::size_t i = 0; i < points.size(); ++i) {
    group.stitches[i].x = points[i].x;
    group.stitches[i].y = points[i].y;
  }
  return group;
}

std::vector<Point> Stroke::apply_max_stitch_length(const std::vector<Point>& points) const {
  const std::optional<double> maximum = max_stitch_length();
  if (!maximum || points.empty()) return points;
  const double max_length = *maximum;

  auto pieces = [max_length](const Point& a, const Point& b) {
    double length = a.distance(b);
    // Non-finite or short segments stay one piece.
    if (!std::isfinite(length) || length <= max_length) return 1.0;
    return pieces_needed(length, max_length);
  };
  // Starts at 1 for the first point; each segment adds its pieces, and the sum is checked before
  // memory is reserved.
  double total = 1.0;
  for (std::size_t i = 1; i < points.size(); ++i) total += pieces(points[i - 1], points[i]);
  check_stitch_count(total);

  std::vector<Point> out;
  out.reserve(static_cast<std::size_t>(total));
  out.push_back(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Point& a = points[i - 1];
    const Point& b = points[i];
    // n pieces add n - 1 interior points at t = k / n and then b; with n = 3 they lie at a third
    // and two thirds of the segment.
    const auto n = static_cast<std::size_t>(pieces(a, b));
    for (std::size_t k = 1; k < n; ++k) {
      double t = static_cast<double>(k) / static_cast<double>(n);
      out.push_back(a * (1.0 - t) + b * t);
    }
    out.push_back(b);
  }
  return out;
}

std::vector<Stitch> Stroke::do_bean_repeats(const std::vector<Stitch>& stitches) const {
  std::vector<int> pattern;
  for (long long r : bean_stitch_repeats()) {
    // Repeats are clamped to 0 to INT_MAX before narrowing to int.
    pattern.push_back(static_cast<int>(std::clamp<long long>(r, 0, INT_MAX)));
  }
  if (stitches.size() >= 2 && !pattern.empty()) {
    double total = 1.0;
    // The pattern cycles by segment index, and a segment with r repeats counts as 1 + 2r stitches;
    // e.g. 4 stitches with pattern {1} give 1 + 3 * 3 = 10.
    for (std::size_t j = 0; j + 1 < stitches.size(); ++j) total += 1.0 + 2.0 * pattern[j % pattern.size()];
    check_stitch_count(total);
  }
  return bean_stitch(stitches, pattern);
}

StitchGroup Stroke::manual_stitch_group(const std::vector<Point>& path) const {
  StitchGroup group;
  group.color = color();
  // Manual stitches are placed by hand: lock stitches only when forced.
  group.force_lock_stitches = get_boolean_param("force_lock_stitches", false).value_or(false);
  if (group.force_lock_stitches) group.lock_stitches = lock_stitches();
  // Splits long stitches only when a maximum is set.
  group.add_stitches(max_stitch_length() ? apply_max_stitch_length(path) : path);
  return group;
}

std::vector<StitchGroup> Stroke::ripple_stitch_groups() const {
  std::vector<Point> points = ripple_stitch(*this);
  // Checked before the points become stitches.
  check_stitch_count(static_cast<double>(points.size()));
  StitchGroup group;
  group.color = color();
  group.lock_stitches = lock_stitches();
  group.force_lock_stitches = get_boolean_param("force_lock_stitches", false).value_or(false);
  // Every ripple stitch carries the "ripple_stitch" tag.
  group.add_stitches(points, StitchTags{"ripple_stitch"});
  if (group.stitches.empty()) return {};
  const auto bean = bean_stitch_repeats();
  // Bean stitch runs only when some repeat is nonzero, the same test as in to_stitch_groups.
  if (std::any_of(bean.begin(), bean.end(), [](long long r) { return r != 0; })) {
    group.stitches = do_bean_repeats(group.stitches);
  }
  return {std::move(group)};
}

std::vector<StitchGroup> Stroke::to_stitch_groups(const StitchGroup*, const EmbroideryElement*) {
  const std::string method = stroke_method();
  // Ripple makes one group over the whole element; the other methods make one group per path.
  if (method == RIPPLE) return ripple_stitch_groups();

  const auto bean = bean_stitch_repeats();
  const bool beans = std::any_of(bean.begin(), bean.end(), [](long long r) { return r != 0; });

  std::vector<StitchGroup> groups;
  for (const auto& path : paths()) {
    // Called once per path, before that path is stitched.
    check_stop_flag();
    StitchGroup group;
    if (method == MANUAL) {
      group = manual_stitch_group(path);
      if (beans) group.stitches = do_bean_repeats(group.stitches);
    } else if (method == ZIGZAG) {
      group = simple_satin(path, zigzag_spacing(), stroke_width(), pull_compensation());
    } else {
      group = running_stitch(path, running_stitch_length(), running_stitch_tolerance(),
                             enable_random_stitch_length(), random_stitch_length_jitter(), random_seed());
      if (beans) group.stitches = do_bean_repeats(group.stitches);
    }
    // Paths that produce no stitches add no group.
    if (!group.stitches.empty()) groups.push_back(std::move(group));
  }
  return groups;
}

// ------------------------------------------------------------ validation

Point Stroke::warning_position() const {
  // Uses the middle coordinate of the hull's outline; a hull that collapsed to a line or point
  // uses its own coordinates.
  try {
    const geos::Geometry& outline = shape();
    if (!outline.is_empty()) {
      std::vector<geos::Coord> coords;
      if (outline.type() == geos::GeometryType::Polygon) {
        coords = outline.exterior().coords();
      } else if (outline.type() == geos::GeometryType::LineString || outline.type() == geos::GeometryType::Point) {
        coords = outline.coords();
      }
      if (!coords.empty()) {
        const geos::Coord& c = coords[coords.size() / 2];
        return {c.x, c.y};
      }
    }
  } catch (const geos::GeosError&) {
  }
  // Falls back to the first stitch, then to the origin.
  return first_stitch().value_or(Point(0.0, 0.0));
}

ValidationMessages Stroke::validation_warnings() const {
  ValidationMessages warnings;
  // A stroke carrying the satin_column parameter is reported as having too few subpaths for a
  // satin.
  if (is_satin_column_param()) warnings.push_back(std::make_unique<TooFewSubpathsWarning>(warning_position()));
  if (stroke_method() == RIPPLE) {
    // Every stroked guide-line node is listed once among the strokes, also
    // when it qualifies as a satin, so each guide counts once.
    MarkerElements guides = get_marker_elements(node, "guide-line", false, true, false);
    // A ripple may follow only one guide line.
    if (guides.stroke.size() > 1) warnings.push_back(std::make_unique<MultipleGuideLineWarning>(warning_position()));
  }
  return warnings;
}

}  // namespace velunda
