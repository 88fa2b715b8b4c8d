// Stitch plan rendering: point runs, simple and realistic paths, the thread
// lighting filter, and undoing a preview's changes to layer visibility.
#include "svg/rendering.hpp"

#include <charconv>
#include <cmath>
#include <numbers>
#include <set>
#include <sstream>

#include "commands.hpp"
#include "geos/geometry.hpp"
#include "host/document.hpp"
#include "host/numbers.hpp"
#include "host/path.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"
#include "svg/units.hpp"
#include "threads/thread_color.hpp"
#include "utils/units.hpp"
#include "utils/string_utils.hpp"

namespace velunda {

namespace {

// Stitch coordinates are user units after the viewBox mapping; drawing
// inside a child of the root needs the mapping undone.
host::Transform stitch_to_root_transform(host::Element svg) {
  // Inverts the viewBox mapping, so stitch coordinates land in the root's user units.
  return get_viewbox_transform(svg).inverse();
}

ThreadColor block_color(const ColorBlock& block) {
  // A block without a colour uses a default ThreadColor.
  return block.color ? *block.color : ThreadColor();
}

// Only the first "%s" is replaced; a template without one comes back unchanged.
std::string format_template(const char* templ, const std::string& value) {
  std::string text = templ;
  auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// Wraps the run as a multi-line string with one member, the form add_commands is given here.
geos::Geometry point_list_shape(const std::vector<Point>& points) {
  std::vector<geos::Coord> coords;
  coords.reserve(points.size());
  for (const Point& p : points) coords.push_back({p.x, p.y});
  return geos::Geometry::multi_line_string(std::vector<std::vector<geos::Coord>>{coords});
}

// With visual commands a symbol is placed beside the run. Otherwise the path gets the
// "<command>_after" attribute set to "true".
void add_instruction(host::Element path, const std::vector<Point>& points, const std::string& command,
                     bool visual_commands) {
  if (visual_commands) {
    geos::Geometry shape = point_list_shape(points);
    // The symbol goes around the run's convex hull: where the run is a
    // line that is the same place, and growing a long zig-zag run itself
    // costs more than all the rest of drawing a machine file.
    const Point position = get_command_pos(shape.convex_hull(), 0, 1, 10.0);
    add_commands(path, shape, {command}, position);
  } else {
    path.set(VELUNDA_ATTRIBS.at(command + "_after"), "true");
  }
}

// An absent property gives no value; otherwise the text is passed to parse_number.
std::optional<double> style_number(const host::Style& style, std::string_view name) {
  auto value = style.get(name);
  if (!value) return std::nullopt;
  return host::parse_number(*value);
}

}  // namespace

std::string shortest_number(double value) {
  // -0.0 also equals 0, so it prints as "0".
  if (value == 0) return "0";  // no "-0"
  return shortest_number_text(value);
}

// A trim ends the current run, and so does a jump when jumps are not rendered; the ending stitch
// adds no point. When jumps are rendered, a jump neither splits the run nor adds a point, so the
// line runs straight across it. A trim that arrives with an empty run falls through and starts the
// next run at its own position, unless it is also a jump, colour change or stop.
std::vector<std::vector<Point>> color_block_to_point_lists(const ColorBlock& color_block, bool render_jumps) {
  std::vector<std::vector<Point>> point_lists;
  std::vector<Point> current;
  auto end_run = [&] {
    if (!current.empty()) point_lists.push_back(std::move(current));
    current.clear();
  };
  for (const Stitch& stitch : color_block) {
    if (stitch.trim && !current.empty()) {
      end_run();
      continue;
    }
    if (!render_jumps && stitch.jump && !current.empty()) {
      end_run();
      continue;
    }
    if (stitch.jump || stitch.color_change || stitch.stop) continue;
    current.push_back(stitch.position());
  }
  // Flushes the last run; an empty run is never added.
  end_run();
  return point_lists;
}

std::string realistic_stitch(const Point& start, const Point& end) {
  Point direction = end - start;
  // The stitch is drawn 0.2 mm shorter than its span, and never below zero length.
  double length = std::max(0.0, direction.length() - 0.2 * PIXELS_PER_MM);
  double angle = std::atan2(direction.y, direction.x) * 180.0 / std::numbers::pi;
  Point center = (start + end).mul(0.5);

  host::Path path = host::Path::parse(format_template(STITCH_PATH_TEMPLATE, shortest_number(length)));
  double rotation_x = -length / 2.0;
  double rotation_y = STITCH_HEIGHT / 2.0;
  // Rotates the template about (-length/2, STITCH_HEIGHT/2), then moves that point onto the
  // stitch's centre.
  host::Transform placement = host::Transform::translate(center.x - rotation_x, center.y - rotation_y) *
                              host::Transform::rotate(angle, rotation_x, rotation_y);
  return path.transformed(placement).to_string();
}

void color_block_to_paths(const ColorBlock& color_block, host::Element svg, host::Element destination,
                          bool visual_commands, bool render_jumps, double line_width) {
  host::Document& document = svg.document();
  std::string color = block_color(color_block).visible_on_white().to_hex_str();
  std::string style = "stroke: " + color + "; stroke-width: " + shortest_number(line_width) +
                      "; fill: none;stroke-linejoin: round;stroke-linecap: round;";
  host::Transform transform = stitch_to_root_transform(svg);

  host::Element path;
  std::vector<Point> previous_points;
  for (std::vector<Point>& points : color_block_to_point_lists(color_block, render_jumps)) {
    // Each run after the first puts a trim on the path before it, so every run but the last ends
    // with a trim.
    if (path) add_instruction(path, previous_points, "trim", visual_commands);

    // A run of one stitch (a tack between two trims) is a line of no
    // length: drawn as a dot, and stitched again as that one stitch.
    if (points.size() == 1) points.push_back(points.front());
    // Coordinates after "M" are implicit linetos: "M0 0 5 0 5 5".
    std::string d = "M";
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i) d += ' ';
      d += shortest_number(points[i].x) + " " + shortest_number(points[i].y);
    }
    path = destination.add_child(SVG_PATH_TAG);
    path.set("id", document.unique_id("object"));
    path.set("style", style);
    path.set("d", d);
    // Paths sit under the root, so the viewBox mapping is undone here.
    path.set_transform(transform);
    path.set(VELUNDA_ATTRIBS.at("stroke_method"), "manual_stitch");
    previous_points = std::move(points);
  }
  if (path) {
    // The block's own trim and stop go on its last path, after the trims between runs.
    if (color_block.trim_after()) add_instruction(path, previous_points, "trim", visual_commands);
    if (color_block.stop_after()) add_instruction(path, previous_points, "stop", visual_commands);
  }
}

void color_block_to_realistic_stitches(const ColorBlock& color_block, host::Element svg,
                                       host::Element destination, bool render_jumps) {
  // Fills refer to the filter by id; render_stitch_plan adds that filter once every block is
  // drawn.
  std::string color = block_color(color_block).visible_on_white().darker().to_hex_str();
  std::string style = "fill: " + color + "; stroke: none; filter: url(#" + REALISTIC_FILTER_ID + ");";
  host::Transform transform = stitch_to_root_transform(svg);
  for (const std::vector<Point>& points : color_block_to_point_lists(color_block, render_jumps)) {
    // One path per stitch segment; a run of a single point draws nothing.
    for (std::size_t i = 1; i < points.size(); ++i) {
      host::Element path = destination.add_child(SVG_PATH_TAG);
      path.set("style", style);
      path.set("d", realistic_stitch(points[i - 1], points[i]));
      path.set_transform(transform);
    }
  }
}

host::Element add_realistic_filter(host::Element svg) {
  host::Document& document = svg.document();
  // Any earlier filter is removed first, so only one element holds the id.
  if (host::Element old = document.get_element_by_id(REALISTIC_FILTER_ID)) old.remove();
  // The blurred alpha is a height map: specular light on it gives each stitch
  // the rounded sheen of a twisted thread, kept inside the stitch's shape and
  // blended over its own colour.
  host::Element filter = document.defs().add_child("svg:filter");
  filter.set("id", REALISTIC_FILTER_ID);
  filter.set("style", "color-interpolation-filters:sRGB");
  // The filter region is exactly the shape's bounding box, so the blur does not spread past it.
  filter.set("x", "0");
  filter.set("width", "1");
  filter.set("y", "0");
  filter.set("height", "1");
  filter.set("inkscape:auto-region", "false");

  host::Element blur = filter.add_child("svg:feGaussianBlur");
  blur.set("edgeMode", "none");
  blur.set("stdDeviation", "0.9");
  blur.set("in", "SourceAlpha");

  host::Element lighting = filter.add_child("svg:feSpecularLighting");
  lighting.set("result", "result2");
  lighting.set("surfaceScale", "4.29");
  lighting.set("specularConstant", "0.65");
  lighting.set("specularExponent", "1.6");
  host::Element light = lighting.add_child("svg:feDistantLight");
  light.set("azimuth", "154");
  light.set("elevation", "112");

  // "atop" over SourceAlpha keeps the light only where the stitch itself is opaque.
  host::Element clip = filter.add_child("svg:feComposite");
  clip.set("in2", "SourceAlpha");
  clip.set("operator", "atop");

  host::Element blend = filter.add_child("svg:feComposite");
  blend.set("in2", "SourceGraphic");
  // Arithmetic mode gives k1·in·in2 + k2·in + k3·in2 + k4, here 0.8 × clipped light + 1.2 × the
  // stitch colour.
  blend.set("operator", "arithmetic");
  blend.set("result", "result3");
  blend.set("k1", "0");
  blend.set("k2", "0.8");
  blend.set("k3", "1.2");
  blend.set("k4", "0");
  return filter;
}

host::Element render_stitch_plan(host::Element svg, const StitchPlan& stitch_plan, bool realistic,
                                 bool visual_commands, bool render_jumps, double line_width) {
  host::Document& document = svg.document();
  // Rendering again replaces the earlier stitch plan layer.
  if (host::Element old = document.get_element_by_id(STITCH_PLAN_LAYER_ID)) old.remove();

  host::Element layer = svg.add_child(SVG_GROUP_TAG);
  layer.set("id", STITCH_PLAN_LAYER_ID);
  layer.set(INKSCAPE_LABEL, _("Stitch Plan"));
  layer.set(INKSCAPE_GROUPMODE, "layer");

  std::size_t index = 0;
  for (const ColorBlock& color_block : stitch_plan) {
    host::Element group = layer.add_child(SVG_GROUP_TAG);
    // Ids count from 0 and labels from 1.
    group.set("id", "__color_block_" + std::to_string(index) + "__");
    group.set(INKSCAPE_LABEL, "color block " + std::to_string(index + 1));
    if (realistic) {
      color_block_to_realistic_stitches(color_block, svg, group, render_jumps);
    } else {
      color_block_to_paths(color_block, svg, group, visual_commands, render_jumps, line_width);
    }
    ++index;
  }
  if (realistic) add_realistic_filter(svg);
  return layer;
}

void reset_stitch_plan(host::Element svg, bool delete_stitch_plan) {
  host::Element layer = svg.document().get_element_by_id(STITCH_PLAN_LAYER_ID);
  if (!layer) return;
  // Both values are read before the layer may be removed, since they are stored on it.
  std::string visibility = layer.get(LAYER_VISIBILITY_ATTRIBUTE, "unchanged");
  std::set<std::string> invisible_layers;
  {
    std::stringstream ids(layer.get(INVISIBLE_LAYERS_ATTRIBUTE, ""));
    // A comma-separated list; an empty attribute gives no ids.
    for (std::string id; std::getline(ids, id, ',');) invisible_layers.insert(id);
  }
  if (delete_stitch_plan) layer.remove();
  // "unchanged", which is also the value when the attribute is absent, means layer visibility is
  // left alone.
  if (visibility == "unchanged") return;

  for (host::Element group : svg.child_list()) {
    if (!group.is(host::Tag::Group)) continue;
    if (auto id = group.id(); id && invisible_layers.count(*id)) continue;
    host::Style cascaded = group.cascaded_style();
    // A missing or unparsable opacity never equals 0.4, so only a layer whose cascaded opacity is
    // exactly 0.4 counts as dimmed.
    bool dimmed = group.is_layer() && style_number(cascaded, "opacity") == 0.4;
    bool hidden = cascaded.get("display", "inline") == "none";
    if (!dimmed && !hidden) continue;
    host::Style style = group.style();
    // Top-level groups that are dimmed or hidden, and not listed as invisible, get opacity 1 and
    // display inline.
    style.set("opacity", "1");
    style.set("display", "inline");
    group.set_style(style);
  }
}

}  // namespace velunda
