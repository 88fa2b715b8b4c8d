/*
 * Attaches the chosen command symbols to the objects that would become embroidery. collect_nodes
 * walks the whole document tree and keeps the candidates, honouring the selection and the ignore
 * commands. command_objects turns each candidate into a CommandObject whose shape is the fill area
 * or the stroke lines, in transformed coordinates. effect checks the selection and the chosen
 * commands, lists clones by id without touching them, and calls add_commands on every other object
 * with a non-empty shape.
 */
#include "extensions/object_commands.hpp"

#include <algorithm>
#include <iostream>
#include <unordered_set>

#include "commands.hpp"
#include "geos/geometry.hpp"
#include "host/path.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"

namespace velunda {

namespace {

// What this command needs to know of an embroiderable object: whether it
// is a clone and the shape that symbols are placed around. Until the
// element model serves command code, this follows the discovery rules of
// the elements closely enough for placing symbols.
struct CommandObject {
  host::Element node;
  // Clones get an empty shape and are only reported, never given symbols.
  bool is_clone = false;
  // Empty when the outline is empty or GEOS cannot read it; effect skips such objects.
  geos::Geometry shape;
};

// Exact string match of the tag name against each entry of EMBROIDERABLE_TAGS.
bool is_embroiderable(host::Element node) {
  std::string tag = node.tag_name();
  return std::any_of(EMBROIDERABLE_TAGS.begin(), EMBROIDERABLE_TAGS.end(),
                     [&](const char* t) { return tag == t; });
}

// Command symbols are also use elements with an href, so they are excluded here.
bool is_clone(host::Element node) {
  return node.is(host::Tag::Use) && node.href_target() && !is_command_symbol(node);
}

bool has_marker(host::Element node) {
  std::string style = node.get("style", "");
  for (const char* kind : {"anchor-line", "pattern", "guide-line"}) {
    // A plain substring search of the style text, so "marker-start:url(#velunda-pattern-marker)"
    // matches the "pattern" kind.
    if (style.find(std::string("marker-start:url(#velunda-") + kind + "-marker") != std::string::npos) return true;
  }
  return false;
}

bool has_ignore_command(host::Element node) {
  auto commands = find_commands(node);
  return std::any_of(commands.begin(), commands.end(), [](const Command& c) { return c.command == "ignore_object"; });
}

// Depth-first and post-order, so children land in `out` before their parent; groups are only
// walked and never added.
void collect_nodes(host::Element node, bool selected, const std::unordered_set<host::Element>& selection,
                   std::vector<host::Element>& out) {
  if (has_ignore_command(node)) return;
  if (node.is_layer() && !layer_commands(node, "ignore_layer").empty()) return;
  bool group = node.is(host::Tag::Group);
  if ((group || is_embroiderable(node)) && node.cascaded_style().get("display", "inline") == "none") return;
  if (node.is(host::Tag::Defs) || node.is(host::Tag::Mask) || node.is(host::Tag::ClipPath)) return;
  if (is_command(node) || node.has(CONNECTOR_TYPE)) return;
  // Selection is inherited: once an ancestor is selected, or nothing is selected at all, every
  // descendant counts as selected.
  if (!selected) selected = selection.empty() || selection.contains(node);
  for (host::Element child : node.children()) collect_nodes(child, selected, selection, out);
  if (selected && !group && (is_embroiderable(node) || is_clone(node)) && !has_marker(node)) out.push_back(node);
}

// The outline as point lists in stitch coordinates, curves flattened.
std::vector<std::vector<geos::Coord>> flattened_subpaths(host::Element node) {
  std::vector<std::vector<geos::Coord>> lines;
  // Transforms are applied first, so every point is in document coordinates.
  for (const host::CspSubpath& sub : apply_transforms(node.path(), node).to_superpath()) {
    std::vector<geos::Coord> line;
    for (std::size_t i = 0; i < sub.size(); ++i) {
      if (i > 0) {
        const host::CspNode& a = sub[i - 1];
        const host::CspNode& b = sub[i];
        // A segment whose two handles sit on their end points is straight and gets no intermediate
        // points.
        bool straight = a.handle_out == a.point && b.handle_in == b.point;
        // A curve is sampled at t = 1/16 … 15/16, which gives 15 interior points; the segment's
        // end point is added below.
        for (int step = 1; !straight && step < 16; ++step) {
          double t = step / 16.0, u = 1.0 - t;
          host::Vector2d p = a.point * (u * u * u) + a.handle_out * (3 * u * u * t) + b.handle_in * (3 * u * t * t) +
                             b.point * (t * t * t);
          line.push_back({p.x, p.y});
        }
      }
      line.push_back({sub[i].point.x, sub[i].point.y});
    }
    // This removes only consecutive repeats, such as a closing point equal to the point before it.
    line.erase(std::unique(line.begin(), line.end()), line.end());
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// The fallback stands in for an absent property: fill defaults to black and stroke to none.
bool paint_present(const host::Style& style, const char* property, const char* fallback) {
  std::string value = style.get(property, fallback);
  return !value.empty() && value != "none";
}

// The fill area (even-odd) or, for objects without fill, the stroke's lines.
geos::Geometry command_shape(host::Element node) {
  host::Style style = node.specified_style();
  auto lines = flattened_subpaths(node);
  try {
    if (paint_present(style, "fill", "black") && style.get("fill-opacity", "1") != "0") {
      geos::Geometry area = geos::Geometry::empty(geos::GeometryType::Polygon);
      for (const auto& ring : lines) {
        // A ring with fewer than three points cannot form a polygon.
        if (ring.size() < 3) continue;
        geos::Geometry polygon = geos::Geometry::polygon(ring).make_valid();
        // XOR-ing the rings gives even-odd filling: a ring that lies inside another one cuts a
        // hole in it.
        area = area.symmetric_difference(polygon);
      }
      if (!area.is_empty()) return area;
    }
    if (paint_present(style, "stroke", "none")) {
      // A line needs at least two points.
      std::erase_if(lines, [](const auto& line) { return line.size() < 2; });
      if (!lines.empty()) return geos::Geometry::multi_line_string(lines);
    }
  } catch (const std::exception&) {
    // An outline GEOS cannot read offers no place for symbols.
  }
  return geos::Geometry::empty(geos::GeometryType::GeometryCollection);
}

// The selected objects (the whole document without a selection) that
// would become embroidery elements.
std::vector<CommandObject> command_objects(host::Document& document) {
  std::unordered_set<host::Element> selection(document.selection().begin(), document.selection().end());
  std::vector<host::Element> nodes;
  collect_nodes(document.root(), false, selection, nodes);
  std::vector<CommandObject> objects;
  for (host::Element node : nodes) {
    // This checks only the node's own style; collect_nodes has already dropped what is hidden
    // through cascading.
    if (node.style().get("display", "") == "none") continue;
    if (is_clone(node)) {
      objects.push_back({node, true, geos::Geometry::empty(geos::GeometryType::GeometryCollection)});
      continue;
    }
    host::Style style = node.specified_style();
    bool fill = paint_present(style, "fill", "black") && style.get("fill-opacity", "1") != "0";
    bool empty_outline = node.path().empty();
    // A path that has neither fill nor stroke leaves no shape to place symbols around.
    if (!empty_outline && !fill && !paint_present(style, "stroke", "none")) continue;
    objects.push_back({node, false, empty_outline ? geos::Geometry::empty(geos::GeometryType::GeometryCollection)
                                                  : command_shape(node)});
  }
  return objects;
}

}  // namespace

ObjectCommands::ObjectCommands() : CommandsExtension(OBJECT_COMMANDS) {}

void ObjectCommands::effect() {
  std::vector<CommandObject> objects = command_objects(*document);
  if (objects.empty()) {
    no_elements_error();
    return;
  }
  // An empty selection made command_objects take the whole document, so this check comes after the
  // "no elements" error.
  if (document->selection().empty()) {
    std::cerr << _("Please select one or more objects to which to attach commands.") << "\n";
    return;
  }
  std::vector<std::string> chosen = chosen_commands();
  if (chosen.empty()) {
    std::cerr << _("Please choose one or more commands to attach.") << "\n";
    return;
  }

  std::string clones;
  for (const CommandObject& object : objects) {
    if (!object.is_clone) continue;
    if (!clones.empty()) clones += ", ";
    clones += object.node.get_id();
  }
  if (!clones.empty()) {
    std::string message = _("Cannot attach commands to Clone element(s) {clones}. They must be unlinked to add "
                            "commands.");
    // 8 is the length of "{clones}"; the other objects still get their commands afterwards.
    if (auto at = message.find("{clones}"); at != std::string::npos) message.replace(at, 8, clones);
    std::cerr << message << "\n"
              << _("* Select the clone(s)") << "\n"
              << _("* Run: Extensions > Velunda > Edit > Unlink Clone") << "\n";
  }

  for (const CommandObject& object : objects) {
    if (object.is_clone || object.shape.is_empty()) continue;
    add_commands(object.node, object.shape, chosen);
  }
}

}  // namespace velunda
