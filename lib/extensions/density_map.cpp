/*
 * Draws a stitch density map into a dedicated layer. effect validates the options and clears or
 * creates the layer, which must happen before the elements are collected. It then builds the
 * stitch plan from the document's metadata and passes it to draw_density_map. That step classifies
 * every penetration as red, yellow or green by how many penetrations lie within the red and yellow
 * radii. It draws each class as one path whose every vertex carries a circle marker, with
 * coordinates as relative moves written in thousandths by append_thousandths. Finally,
 * set_layer_visibility may hide or dim the other top-level layers.
 */
#include "extensions/density_map.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <unordered_set>

#include "commands.hpp"
#include "host/numbers.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"
#include "svg/units.hpp"
#include "utils/point_density.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// level_groups is indexed by the integer value of level, so the three DensityLevel values must be
// 0, 1 and 2.
struct LevelGroup {
  DensityLevel level;
  const char* word;  // untranslated: the group's label
  const char* key;   // the id and the fill colour
};

// The groups are added in this order, so in SVG painting order green dots are drawn over yellow
// and yellow over red.
constexpr LevelGroup LEVEL_GROUPS[] = {
    {DensityLevel::Red, N_("Red"), "red"},
    {DensityLevel::Yellow, N_("Yellow"), "yellow"},
    {DensityLevel::Green, N_("Green"), "green"},
};

// In mode 2, layers already at or below this opacity are left alone, so dimming never raises a
// layer's opacity.
constexpr double DIMMED_OPACITY = 0.4;

// A number of thousandths written as a decimal without trailing zeros: a
// thousandth of a user unit is far below what a dot can show, and short
// numbers keep a document of a hundred thousand dots small.
void append_thousandths(std::string& out, long long value) {
  // Examples: 1500 gives "1.5", 7000 gives "7" and -250 gives "-0.25". The sign is written first,
  // then the whole part, then the fraction with trailing zeros cut.
  if (value < 0) {
    out += '-';
    value = -value;
  }
  out += std::to_string(value / 1000);
  int fraction = static_cast<int>(value % 1000);
  if (fraction == 0) return;
  char digits[4] = {static_cast<char>('0' + fraction / 100), static_cast<char>('0' + fraction / 10 % 10),
                    static_cast<char>('0' + fraction % 10), 0};
  int length = 3;
  while (digits[length - 1] == '0') --length;
  out += '.';
  out.append(digits, static_cast<std::size_t>(length));
}

}  // namespace

// Each point gets its counts within the red and yellow radii. Red is tested first and wins: with a
// red threshold of 6, a point with 6 neighbours in the red radius is red whatever its yellow
// count. Points below both thresholds stay green.
std::vector<DensityLevel> density_levels(const std::vector<Point>& points, const DensitySettings& settings) {
  const std::vector<std::size_t> red =
      count_points_within(points, settings.density_radius_red, settings.num_neighbors_red);
  const std::vector<std::size_t> yellow =
      count_points_within(points, settings.density_radius_yellow, settings.num_neighbors_yellow);
  std::vector<DensityLevel> levels(points.size(), DensityLevel::Green);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (red[i] >= settings.num_neighbors_red) {
      levels[i] = DensityLevel::Red;
    } else if (yellow[i] >= settings.num_neighbors_yellow) {
      levels[i] = DensityLevel::Yellow;
    }
  }
  return levels;
}

DensityMap::DensityMap() {
  // 0 leaves the other layers as they are, 1 hides them and 2 dims them.
  arg_parser.add_integer("layer-visibility", 0)
      .label("Other layers")
      .description("How the other layers are shown beside the density map.")
      .range(0, 2)
      .choices({{"0", "Leave them as they are"}, {"1", "Hide them"}, {"2", "Lower their opacity"}});
  arg_parser.add_integer("num-neighbors-red", 6)
      .label("Red: at least this many stitches")
      .description("A penetration is red when at least this many penetrations (itself included) lie within the "
                   "red radius.")
      .range(1, 1000);
  arg_parser.add_decimal("density-radius-red", 0.5)
      .label("Red radius")
      .unit("mm")
      .range(0.01, 100)
      .precision(2);
  arg_parser.add_integer("num-neighbors-yellow", 3)
      .label("Yellow: at least this many stitches")
      .description("A penetration that is not red is yellow when at least this many penetrations lie within the "
                   "yellow radius.")
      .range(1, 1000);
  arg_parser.add_decimal("density-radius-yellow", 0.5)
      .label("Yellow radius")
      .unit("mm")
      .range(0.01, 100)
      .precision(2);
  // The dot radius is twice this value and is used as is in user units, without any millimetre
  // conversion.
  arg_parser.add_decimal("indicator-size", 0.5)
      .label("Indicator size")
      .description("The dots' radius is twice this value.")
      .range(0.01, 100)
      .precision(2);
}

void DensityMap::effect() {
  // The options are checked again before use, and only the first problem found is reported. A bad
  // option skips the output, so the document stays unchanged.
  const long long visibility = options.integer("layer-visibility");
  const long long red_neighbors = options.integer("num-neighbors-red");
  const long long yellow_neighbors = options.integer("num-neighbors-yellow");
  const double red_radius = options.decimal("density-radius-red");
  const double yellow_radius = options.decimal("density-radius-yellow");
  const double indicator_size = options.decimal("indicator-size");
  std::string problem;
  if (visibility < 0 || visibility > 2) {
    problem = _("The layer visibility must be 0 (unchanged), 1 (hidden) or 2 (lower opacity).");
  } else if (red_neighbors < 1 || yellow_neighbors < 1) {
    problem = _("The numbers of neighbouring stitches must be at least 1.");
  } else if (!(red_radius >= 0) || !(yellow_radius >= 0) || !std::isfinite(red_radius) ||
             !std::isfinite(yellow_radius)) {
    problem = _("The density radii must be positive numbers of millimetres.");
  } else if (!(indicator_size > 0) || !std::isfinite(indicator_size)) {
    problem = _("The indicator size must be a positive number.");
  }
  if (!problem.empty()) {
    std::cerr << problem << "\n";
    skip_output();
    return;
  }

  // The old dots go before the elements are looked for: they must never be
  // taken for embroidery.
  host::Element layer = reset_density_layer();
  if (!get_elements()) {
    skip_output();
    return;
  }
  VelundaMetadata metadata = get_velunda_metadata();
  std::vector<StitchGroup> groups = elements_to_stitch_groups(elements);
  // When the document has no such metadata, 3.0 mm and 0.1 mm are used.
  StitchPlan plan = stitch_groups_to_stitch_plan(groups, metadata.get<double>("collapse_len_mm", 3.0),
                                                 metadata.get<double>("min_stitch_len_mm", 0.1));

  DensitySettings settings;
  settings.num_neighbors_red = static_cast<std::size_t>(red_neighbors);
  settings.num_neighbors_yellow = static_cast<std::size_t>(yellow_neighbors);
  // The radii are given in millimetres, but the stitches are in pixels.
  settings.density_radius_red = red_radius * PIXELS_PER_MM;
  settings.density_radius_yellow = yellow_radius * PIXELS_PER_MM;
  draw_density_map(layer, plan, settings, indicator_size);
  set_layer_visibility(layer, visibility);
}

// The layer is found by its fixed id, so a second run replaces the old dots instead of adding
// another layer.
host::Element DensityMap::reset_density_layer() {
  host::Element layer = document->get_element_by_id(DENSITY_LAYER_ID);
  if (layer) {
    // The children are copied into a list first, so removing them does not disturb the iteration.
    std::vector<host::Element> children = layer.child_list();
    for (host::Element child : children) child.remove();
    // Dots are placed in the root's coordinates.
    layer.remove_attribute("transform");
  } else {
    layer = svg().add_child("svg:g");
    layer.set_id(DENSITY_LAYER_ID);
    layer.set(INKSCAPE_LABEL, _("Density Plan"));
    layer.set(INKSCAPE_GROUPMODE, "layer");
  }
  // The layer is made visible even when an earlier run or the user had hidden it.
  layer.set("style", "display:inline");
  add_layer_commands(layer, {"ignore_layer"});
  return layer;
}

void DensityMap::draw_density_map(host::Element layer, const StitchPlan& plan, const DensitySettings& settings,
                                  double indicator_size) {
  std::vector<Point> points;
  points.reserve(plan.num_stitches());
  for (const ColorBlock& block : plan) {
    // The points follow the plan block by block, and levels uses the same indices.
    for (const Stitch& stitch : block) points.emplace_back(stitch.x, stitch.y);
  }
  const std::vector<DensityLevel> levels = density_levels(points, settings);

  host::Element level_groups[3];
  for (const LevelGroup& level : LEVEL_GROUPS) {
    host::Element group = layer.add_child("svg:g");
    group.set_id("__" + std::string(level.key) + "_density_layer__");
    group.set(INKSCAPE_LABEL, format_text(_("%s density"), {_(level.word)}));
    level_groups[static_cast<int>(level.level)] = group;
  }

  // Stitches are in the page's coordinates; the dots sit in the root's.
  const host::Transform to_root = get_viewbox_transform(svg()).inverse();
  // An identity transform is left out rather than written.
  const std::string transform = to_root.is_close(host::Transform()) ? "" : to_root.to_string();
  const std::string radius = host::format_number(indicator_size * 2);
  // Fresh ids without asking the document's index after every insertion.
  std::unordered_set<std::string> taken;
  // Ids already in the document are collected once. fresh_id then adds _1, _2 and so on: if
  // "density_marker_red" is taken, the path gets "density_marker_red_1".
  for (host::Element e : document->xpath("//*[starts-with(@id, 'density_marker')]")) taken.insert(*e.id());
  auto fresh_id = [&](const std::string& base) {
    std::string id = base;
    for (std::size_t n = 1; taken.count(id) != 0; ++n) id = base + "_" + std::to_string(n);
    taken.insert(id);
    return id;
  };

  // One dot per penetration, drawn as a marker on every vertex of one path
  // per colour: the same circles as one element per dot, at a tenth of the
  // document size. Vertices are relative moves in thousandths of a user unit.
  std::string data[3];
  std::size_t counts[3] = {0, 0, 0};
  // For each level: its path data, its number of points and the last point written, from which the
  // next relative move is taken.
  long long last_x[3] = {0, 0, 0}, last_y[3] = {0, 0, 0};
  for (std::string& d : data) d.reserve(points.size() * 4);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const int level = static_cast<int>(levels[i]);
    // The coordinates are rounded to whole thousandths before the differences are taken, so
    // rounding errors never add up along the path. For example, points (1.25, 2) and (1.5, 2.25)
    // give "M 1.25,2 l 0.25,0.25".
    const long long x = std::llround(points[i].x * 1000.0);
    const long long y = std::llround(points[i].y * 1000.0);
    std::string& d = data[level];
    // A level's first point opens its path with an absolute move followed by "l"; every later pair
    // is an implicit relative lineto.
    if (counts[level] == 0) {
      d += "M ";
      append_thousandths(d, x);
      d += ',';
      append_thousandths(d, y);
      d += " l";
    } else {
      d += ' ';
      append_thousandths(d, x - last_x[level]);
      d += ',';
      append_thousandths(d, y - last_y[level]);
    }
    last_x[level] = x;
    last_y[level] = y;
    ++counts[level];
  }

  for (const LevelGroup& level : LEVEL_GROUPS) {
    const int index = static_cast<int>(level.level);
    // A level without points keeps its empty group and gets no marker or path.
    if (counts[index] == 0) continue;
    // A single dot needs a second vertex to make a drawable path; it falls
    // on the same spot and carries no marker.
    if (counts[index] == 1) data[index] += "0,0";
    host::Element group = level_groups[index];
    // Each level has its own marker inside its group. userSpaceOnUse keeps the circle's radius in
    // user units, and orient 0 stops the dots turning with the path direction.
    host::Element marker = group.add_child("svg:marker");
    const std::string marker_id = fresh_id("density_marker_" + std::string(level.key) + "_dot");
    marker.set("id", marker_id);
    marker.set("markerUnits", "userSpaceOnUse");
    marker.set("orient", "0");
    marker.set("refX", "0");
    marker.set("refY", "0");
    marker.set("style", "overflow:visible");
    host::Element circle = marker.add_child("svg:circle");
    circle.set("r", radius);
    circle.set("style", "fill: " + std::string(level.key) + "; stroke: #7e7e7e; stroke-width: 0.02%;");

    host::Element dots = group.add_child("svg:path");
    dots.set("id", fresh_id("density_marker_" + std::string(level.key)));
    const std::string url = "url(#" + marker_id + ")";
    // marker-start, marker-mid and marker-end together cover every vertex. A single dot uses
    // marker-start alone, so its added second vertex shows nothing.
    dots.set("style", counts[index] == 1 ? "fill:none;stroke:none;marker-start:" + url
                                         : "fill:none;stroke:none;marker-start:" + url + ";marker-mid:" + url +
                                               ";marker-end:" + url);
    dots.set("d", data[index]);
    // This moves the dots from page coordinates into the root's coordinates, as the stitches
    // require.
    if (!transform.empty()) dots.set("transform", transform);
  }
}

void DensityMap::set_layer_visibility(host::Element density_layer, long long visibility) {
  // Mode 0 changes nothing. In mode 1 the density layer is set visible again afterwards, in case
  // it was hidden along with the rest.
  if (visibility == 1) {
    hide_all_layers();
    density_layer.set("style", "display:inline");
  } else if (visibility == 2) {
    // Only direct children of the root are looked at; nested sublayers keep their own opacity.
    for (host::Element child : svg().children()) {
      if (!child.is_layer() || child == density_layer || !child.is_displayed()) continue;
      // An opacity that cannot be read is treated as 1, so the layer is dimmed.
      const double opacity = host::parse_number(child.cascaded_style().get("opacity", "1")).value_or(1.0);
      if (opacity <= DIMMED_OPACITY) continue;
      host::Style style = child.style();
      style.set("opacity", host::format_number(DIMMED_OPACITY));
      child.set_style(style);
    }
  }
}

}  // namespace velunda
