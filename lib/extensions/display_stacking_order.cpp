/*
 * Builds a separate layer that shows each node's stitching order. effect removes any earlier
 * version of the layer, collects the nodes and numbers them in order. It writes each number as a
 * centred text at the point start_point finds. Nodes without a start point still take a number, so
 * the numbers always match their order. An empty result removes the layer again, and the finished
 * layer gets the ignore_layer command.
 */
#include "extensions/display_stacking_order.hpp"

#include <iostream>
#include <optional>

#include "commands.hpp"
#include "host/numbers.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"

namespace velunda {

namespace {

// Where the node's stitching starts as the user sees it: the first point of
// its outline in document coordinates. A clone has no outline of its own:
// its source's first point is taken through the clone's placement.
std::optional<host::Vector2d> start_point(host::Element node) {
  // For a clone, the transform is built outward to inward: the clone's composed placement, then
  // its x/y offset, then the target's own transform. A clone with x=5 referencing a path with
  // transform R maps a source point p to T·translate(5,0)·R·p.
  host::Transform transform = node.composed_transform();
  host::Element shape = node;
  // The walk stops after 32 nested clones, so a chain of uses cannot keep it going forever.
  for (int depth = 0; shape.is(host::Tag::Use) && depth < 32; ++depth) {
    host::Element target = shape.href_target();
    if (!target) return std::nullopt;
    const double x = host::parse_number(shape.get("x", "0")).value_or(0.0);
    const double y = host::parse_number(shape.get("y", "0")).value_or(0.0);
    transform = transform * host::Transform::translate(x, y) * target.transform();
    shape = target;
  }
  // Returns the first end point of the first subpath that has one; subpaths with no points are
  // passed over.
  for (const host::Path& subpath : shape.path().subpaths()) {
    for (const host::Vector2d& p : subpath.end_points()) return transform.apply(p.x, p.y);
  }
  return std::nullopt;
}

}  // namespace

DisplayStackingOrder::DisplayStackingOrder() {
  arg_parser.add_integer("font_size", 4)
      .label("Font size")
      .unit("px")
      .description("The size of the numbers, in the document's user units.")
      .range(1, 1000);
}

void DisplayStackingOrder::effect() {
  const long long font_size = options.integer("font_size");
  // The option also declares a range of 1 to 1000, but the value is checked here again before any
  // use.
  if (font_size < 1) {
    std::cerr << _("The font size must be at least 1.") << "\n";
    skip_output();
    return;
  }
  bool changed = false;
  // Taking out the old layer already changes the document, and `changed` records that so the
  // removal is still saved when nothing new is drawn.
  if (host::Element earlier = document->get_element_by_id(STACKING_ORDER_LAYER_ID)) {
    earlier.remove();
    changed = true;
  }
  // The nodes are found before the new layer is there.
  const std::vector<host::Element> nodes = get_nodes();

  host::Element layer = svg().add_child("svg:g");
  layer.set_id(STACKING_ORDER_LAYER_ID);
  layer.set(INKSCAPE_LABEL, _("Stacking Order"));
  layer.set(INKSCAPE_GROUPMODE, "layer");
  const std::string style = "text-anchor: middle;text-align: center;dominant-baseline: middle;font-size: " +
                            std::to_string(font_size);
  std::size_t number = 0;
  for (host::Element node : nodes) {
    const std::optional<host::Vector2d> point = start_point(node);
    // The number advances before the skip, so a node without a point leaves a gap instead of
    // shifting the later numbers.
    ++number;
    if (!point) continue;
    host::Element text = layer.add_child("svg:text");
    text.set("x", host::format_number(point->x));
    text.set("y", host::format_number(point->y));
    text.set("style", style);
    host::Element span = text.add_child("svg:tspan");
    span.set_text(std::to_string(number));
  }
  // When no text was written, the empty layer is taken out again; output is skipped only if no
  // earlier layer was removed either.
  if (!layer.first_child()) {
    layer.remove();
    no_elements_error();
    if (!changed) skip_output();
    return;
  }
  add_layer_commands(layer, {"ignore_layer"});
}

}  // namespace velunda
