// Command symbols: vocabulary, parsing of attached and free-standing
// commands, and adding them to objects, layers and the document.
#include "commands.hpp"

#include <algorithm>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <utility>

#include "document_index.hpp"
#include "exceptions.hpp"
#include "host/numbers.hpp"
#include "host/path.hpp"
#include "i18n.hpp"
#include "svg/document.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "utils/geometry.hpp"
#include "utils/paths.hpp"

namespace velunda {

// Names here are the symbol ids without SYMBOL_ID_PREFIX. get_command_description and
// is_command_symbol search this table in order, so a name missing here gets an empty description
// and its uses are not command symbols. Descriptions are only marked with N_ and are translated
// where they are shown.
const std::vector<CommandDefinition> COMMANDS = {
    {"starting_point", N_("Starting position")},
    {"ending_point", N_("Ending position")},
    {"target_point", N_("Target position")},
    {"autoroute_start", N_("Auto-route starting position")},
    {"autoroute_end", N_("Auto-route ending position")},
    {"stop", N_("Stop (pause machine) after sewing this object")},
    {"trim", N_("Trim thread after sewing this object")},
    {"ignore_object", N_("Ignore this object (do not stitch)")},
    {"satin_cut_point", N_("Satin cut point (use with Cut Satin Column)")},
    {"ignore_layer", N_("Ignore layer (do not stitch any objects in this layer)")},
    {"origin", N_("Origin for exported embroidery files")},
    {"stop_position", N_("Jump destination for Stop commands (a.k.a. \"Frame Out position\").")},
};

// Each list below holds names from COMMANDS and is tested with exact string matches, so a spelling
// that differs from the table never matches.
const std::vector<std::string> OBJECT_COMMANDS = {"starting_point", "ending_point",   "target_point",
                                                  "autoroute_start", "autoroute_end", "stop",
                                                  "trim",           "ignore_object",  "satin_cut_point"};
// add_connector appends display:none to the connector style for these names, and add_commands
// places their symbols 0.1 outside the shape instead of 10.
const std::vector<std::string> HIDDEN_CONNECTOR_COMMANDS = {"starting_point", "ending_point", "autoroute_start",
                                                            "autoroute_end", "satin_cut_point"};
// Only these connectors are left without the polyline connector type; add_connector sets that type
// on every other connector.
const std::vector<std::string> FREE_MOVEMENT_OBJECT_COMMANDS = {"autoroute_start", "autoroute_end"};
const std::vector<std::string> LAYER_COMMANDS = {"ignore_layer"};
const std::vector<std::string> GLOBAL_COMMANDS = {"origin", "stop_position"};

namespace {

// A command's definition id is the prefix plus its name, and a use refers to it by the href form:
// "trim" gives id "velunda_trim" and href "#velunda_trim".
constexpr std::string_view SYMBOL_ID_PREFIX = "velunda_";
constexpr std::string_view SYMBOL_HREF_PREFIX = "#velunda_";
// Half-opaque hairline whose width stays fixed whatever transform the group carries
// (non-scaling-stroke).
constexpr const char* CONNECTOR_STYLE =
    "fill:none;stroke:#000000;stroke-width:1;stroke-opacity:0.5;vector-effect: non-scaling-stroke;"
    "-inkscape-stroke: hairline;";

bool contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// substr clamps to the text's length, so text shorter than the prefix compares unequal instead of
// throwing.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "velunda_trim-3" names the command "trim": copies of a symbol carry a suffix.
std::string command_name_from_symbol_id(std::string_view id) {
  // Precondition: id begins with SYMBOL_ID_PREFIX. When there is no '-', find gives npos and the
  // whole rest is kept, so "velunda_trim" also gives "trim".
  std::string_view rest = id.substr(SYMBOL_ID_PREFIX.size());
  return std::string(rest.substr(0, rest.find('-')));
}

// The command symbol a use refers to, and the command's name.
std::pair<host::Element, std::string> parse_symbol_use(host::Element use) {
  // Three checks in order, each with its own CommandParseError: the href is a local "#id", the id
  // resolves to an svg:symbol, and that symbol's id carries the command prefix.
  auto href = use.get(XLINK_HREF);
  if (!href || !starts_with(*href, "#")) throw CommandParseError("the symbol reference is not an id");
  host::Element symbol = use.document().get_element_by_id(href->substr(1));
  if (!symbol || !symbol.is(host::Tag::Symbol)) throw CommandParseError("the reference names no symbol");
  std::string id = symbol.id().value_or("");
  if (!starts_with(id, SYMBOL_ID_PREFIX)) throw CommandParseError("the symbol is not a command symbol");
  return {symbol, command_name_from_symbol_id(id)};
}

// The position of a use's x, y in stitch coordinates.
Point use_position(host::Element use) {
  // A missing or unparsable x or y counts as 0. The node's transform then maps the point into the
  // coordinates used for stitching.
  double x = host::parse_number(use.get("x", "0")).value_or(0.0);
  double y = host::parse_number(use.get("y", "0")).value_or(0.0);
  host::Vector2d p = get_node_transform(use).apply(x, y);
  return {p.x, p.y};
}

// Resolves a connector's "#id" attribute. A missing attribute, a value without '#', or an id that
// names no element each throw CommandParseError.
host::Element referenced_element(host::Element connector, const char* attribute) {
  auto reference = connector.get(attribute);
  if (!reference || !starts_with(*reference, "#")) throw CommandParseError("the connection is not an id reference");
  host::Element element = connector.document().get_element_by_id(reference->substr(1));
  if (!element) throw CommandParseError("the connection names no element");
  return element;
}

// Replaces "%(key)s" placeholders of a translated message.
std::string substitute(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  // The search resumes after the inserted value, so a value that itself contains a placeholder is
  // not expanded again. With command=trim, "%(command)s: %(description)s" becomes "trim:
  // %(description)s" before the next pair is applied.
  for (const auto& [key, value] : values) {
    const std::string placeholder = "%(" + key + ")s";
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

// Both parts are translated. An unknown name has an empty description, so the label ends after ":
// ".
std::string command_label(std::string_view name) {
  return _("Velunda Command") + ": " + _(get_command_description(name));
}

std::string point_text(const Point& p) { return host::format_number(p.x) + "," + host::format_number(p.y); }

// The first coordinate of a geometry of any type; nullopt when empty.
std::optional<geos::Coord> first_coordinate(const geos::GeometryView& g) {
  // Collections recurse into their members and return the first member that has any coordinate. A
  // polygon gives the start of its exterior ring.
  if (g.is_empty()) return std::nullopt;
  switch (g.type()) {
    case geos::GeometryType::Point:
      return g.coord();
    case geos::GeometryType::LineString:
    case geos::GeometryType::LinearRing:
      return g.coords().front();
    case geos::GeometryType::Polygon:
      return g.exterior().coords().front();
    default:
      for (const geos::GeometryView& member : g.members()) {
        if (auto c = first_coordinate(member)) return c;
      }
      return std::nullopt;
  }
}

// The crossing of the segment from `from` to `to` with a polyline that is
// nearest to `from`; nullopt when they do not meet. A direct scan: a GEOS
// overlay of the segment with a stitch run of half a million points nodes
// the whole run for every symbol drawn on it.
std::optional<Point> nearest_crossing(const Point& from, const Point& to, const std::vector<geos::Coord>& line) {
  // t is the position along from→to and u the position along the current segment, both in [0,1] on
  // a hit. best_t starts at 2, so the first hit always wins. Example: from (0,0) to (10,0) against
  // the segment (4,-1)–(4,1) gives denominator 20, t = 8/20 = 0.4 and u = 10/20 = 0.5, so the
  // crossing is (4,0).
  std::optional<Point> best;
  double best_t = 2;
  const double rx = to.x - from.x, ry = to.y - from.y;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const double ax = line[i - 1].x, ay = line[i - 1].y;
    const double sx = line[i].x - ax, sy = line[i].y - ay;
    const double denominator = rx * sy - ry * sx;
    const double qx = ax - from.x, qy = ay - from.y;
    if (denominator == 0) {
      // parallel: a collinear overlap meets first at its nearest end
      if (qx * ry - qy * rx != 0) continue;
      // For a collinear segment, each of its ends is projected onto from→to, and the in-range end
      // with the smallest t is kept.
      const double length = rx * rx + ry * ry;
      for (const geos::Coord& end : {line[i - 1], line[i]}) {
        const double t = ((end.x - from.x) * rx + (end.y - from.y) * ry) / length;
        if (t >= 0 && t <= 1 && t < best_t) {
          best_t = t;
          best = Point{end.x, end.y};
        }
      }
      continue;
    }
    const double t = (qx * sy - qy * sx) / denominator;
    const double u = (qx * ry - qy * rx) / denominator;
    // Ties are rejected (t >= best_t), so among crossings at equal distance the earliest segment
    // wins.
    if (t < 0 || t > 1 || u < 0 || u > 1 || t >= best_t) continue;
    best_t = t;
    best = Point{from.x + t * rx, from.y + t * ry};
  }
  return best;
}

// Where the connector meets the object: the crossing of the line from the
// symbol towards the centre of the object with the object's shape, else
// the centre itself.
Point connector_end_point(host::Element node, const geos::GeometryView& shape, const Point& symbol_pos) {
  // The centre is that of the node's bounding box in its parent's transform. It is the fallback
  // whenever no crossing can be found, including when the symbol sits on the centre and the line
  // would have no length.
  host::Element parent = node.parent();
  host::Transform parent_transform = parent ? get_node_transform(parent) : host::Transform();
  host::BoundingBox box = node.bounding_box(parent_transform);
  host::Vector2d c = box.center();
  Point centre{c.x, c.y};
  if (box.empty() || shape.is_null() || shape.is_empty() || centre.distance(symbol_pos) < 1e-9) return centre;
  // Line shapes are scanned directly, member by member, and the crossing closest to the symbol is
  // kept.
  if (shape.type() == geos::GeometryType::LineString || shape.type() == geos::GeometryType::MultiLineString) {
    std::optional<Point> nearest;
    for (const geos::GeometryView& member :
         shape.type() == geos::GeometryType::LineString ? std::vector<geos::GeometryView>{shape} : shape.members()) {
      const std::optional<Point> crossing = nearest_crossing(symbol_pos, centre, member.coords());
      if (crossing && (!nearest || crossing->distance(symbol_pos) < nearest->distance(symbol_pos))) nearest = crossing;
    }
    return nearest ? *nearest : centre;
  }
  try {
    // Other shapes go through a GEOS intersection, and the first coordinate of its result is
    // taken, whatever type the result has.
    geos::Geometry line = geos::Geometry::line_string({{symbol_pos.x, symbol_pos.y}, {centre.x, centre.y}});
    geos::Geometry crossing = line.intersection(shape);
    if (auto first = first_coordinate(crossing)) return {first->x, first->y};
  } catch (const std::exception&) {
    // A shape GEOS cannot intersect (e.g. self-crossing) still gets a
    // connector: to its centre.
  }
  return centre;
}

host::Element symbol_definition(const std::string& id) {
  // A single function-level lock serializes every lookup in the shared definitions document across
  // threads.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  return command_symbol_definitions().get_element_by_id(id);
}

host::Element add_group(host::Element node, host::Element after, std::string_view name) {
  host::Document& document = node.document();
  host::OwnedElement owned = document.create_element(SVG_GROUP_TAG);
  // The group becomes the next sibling of `after` and carries the correction transform of `node`.
  host::Element group = after.add_next(std::move(owned));
  group.set_id(generate_unique_id(document, "command_group"));
  group.set(INKSCAPE_LABEL, command_label(name));
  group.set("transform", get_correction_transform(node));
  return group;
}

host::Element add_symbol(host::Element group, std::string_view name, const Point& pos) {
  // The use is created as a child of the group, so its x and y are read in the group's
  // coordinates.
  host::Element use = group.add_child(SVG_USE_TAG);
  use.set_id(generate_unique_id(group.document(), "command_use"));
  use.set(XLINK_HREF, std::string(SYMBOL_HREF_PREFIX) + std::string(name));
  use.set("height", "100%");
  use.set("width", "100%");
  use.set("x", host::format_number(pos.x));
  use.set("y", host::format_number(pos.y));
  use.set(INKSCAPE_LABEL, _("command marker"));
  return use;
}

void add_connector(host::Element group, host::Element use, std::string_view name, host::Element node,
                   const geos::GeometryView& shape, const Point& pos) {
  Point end = connector_end_point(node, shape, pos);
  // Index 0 puts the connector before the symbol in the group, so it is drawn beneath it.
  host::Element connector = group.insert(0, group.document().create_element(SVG_PATH_TAG));
  connector.set_id(generate_unique_id(group.document(), "command_connector"));
  connector.set("d", "M " + point_text(pos) + " " + point_text(end));
  std::string style = CONNECTOR_STYLE;
  if (contains(HIDDEN_CONNECTOR_COMMANDS, name)) style += "display:none";
  connector.set("style", style);
  // The symbol is always the connection start here, which Command reads back with symbol_is_end
  // false.
  connector.set(CONNECTION_START, "#" + use.get_id());
  connector.set(CONNECTION_END, "#" + node.get_id());
  connector.set(INKSCAPE_LABEL, _("connector"));
  if (!contains(FREE_MOVEMENT_OBJECT_COMMANDS, name)) connector.set(CONNECTOR_TYPE, "polyline");
}

double unseeded_fraction() {
  // One engine per thread, seeded once from random_device, so no lock is needed and placements
  // differ from run to run.
  thread_local std::mt19937 engine{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

}  // namespace

std::string get_command_description(std::string_view name) {
  // Returns the first matching definition; an unknown name gives an empty string.
  for (const auto& definition : COMMANDS) {
    if (definition.name == name) return definition.description;
  }
  return {};
}

// ------------------------------------------------------------ Command

Command::Command(host::Element connector_) : connector(connector_) {
  // The path is used only to reject a connector whose d parses to nothing.
  host::Path path = apply_transforms(host::Path::parse_lenient(connector.get("d", "")), connector);
  if (path.empty()) throw CommandParseError("the connector has no path");
  host::Element start = referenced_element(connector, CONNECTION_START);
  host::Element end = referenced_element(connector, CONNECTION_END);
  // A connector may point either way. Its ends are swapped when the start is not a use, and
  // symbol_is_end records this so that clone can keep the orientation.
  if (!start.is(host::Tag::Use)) {
    std::swap(start, end);
    symbol_is_end = true;
  }
  if (!start.is(host::Tag::Use)) throw CommandParseError("neither end of the connector is a symbol");
  use = start;
  target = end;
  std::tie(symbol, command) = parse_symbol_use(use);
  // This is the symbol's own position, not the point where the connector meets the target.
  target_point = use_position(use);
  description = get_command_description(command);
}

host::Element Command::clone(host::Element new_target) const {
  host::Element old_group = connector.parent();
  host::Transform relative;
  try {
    // relative is the old group's frame expressed in the old target's frame. Example: a target
    // composed as translate(5,0) with a group composed as identity gives translate(-5,0), and a
    // new target with transform translate(20,0) then places its group at translate(15,0).
    relative = target.composed_transform().inverse() * old_group.composed_transform();
  } catch (const std::exception&) {
    // A collapsed target has no frame to carry over; keep the group as is.
    relative = old_group.transform();
  }
  host::Document& document = new_target.document();
  // The new connector refers to the target by id, so the target needs one.
  if (!new_target.id()) new_target.set_unique_id("object");

  // The new group is appended at the end of the new target's parent, not directly after the
  // target.
  host::Element group = new_target.parent().append(copy_no_children(old_group));
  group.set_id(generate_unique_id(document, "command_group"));
  group.set_transform(new_target.transform() * relative);

  host::Element new_use = group.append(copy_no_children(use));
  new_use.set_id(generate_unique_id(document, "command_use"));
  point_upwards(new_use);

  // The connector again goes first in the group, and each end keeps the role it had in the
  // original.
  host::Element new_connector = group.insert(0, copy_no_children(connector));
  new_connector.set_id(generate_unique_id(document, "command_connector"));
  const char* symbol_end = symbol_is_end ? CONNECTION_END : CONNECTION_START;
  const char* target_end = symbol_is_end ? CONNECTION_START : CONNECTION_END;
  new_connector.set(symbol_end, "#" + new_use.get_id());
  new_connector.set(target_end, "#" + *new_target.id());
  return group;
}

// Throws CommandParseError through parse_symbol_use before any field but node is set.
StandaloneCommand::StandaloneCommand(host::Element use) : node(use) {
  std::tie(symbol, command) = parse_symbol_use(use);
  description = get_command_description(command);
  point = use_position(use);
}

// ------------------------------------------------------------ finding

std::vector<Command> find_commands(host::Element node) {
  std::vector<Command> commands;
  auto id = node.id();
  // An element without an id cannot be referenced by a connector, so it has no commands.
  if (!id) return commands;
  // One index of the document's connectors instead of one query over the
  // whole document per object.
  auto index = DocumentIndex::of(node.document());
  for (host::Element connector : index->connectors_to("#" + *id)) {
    try {
      // Connectors that do not parse are dropped silently, so one broken connector does not hide
      // the object's other commands.
      commands.emplace_back(connector);
    } catch (const CommandParseError&) {
    }
  }
  return commands;
}

std::vector<StandaloneCommand> global_commands(host::Element svg, std::string_view name) {
  std::vector<StandaloneCommand> found;
  auto index = DocumentIndex::of(svg.document());
  // Every command-symbol use counts, including those inside attached command groups.
  for (host::Element use : index->command_symbol_uses()) {
    try {
      StandaloneCommand command(use);
      if (command.command == name) found.push_back(std::move(command));
    } catch (const CommandParseError&) {
    }
  }
  return found;
}

std::vector<StandaloneCommand> layer_commands(host::Element layer, std::string_view name) {
  // Searches the whole document and then keeps only symbols below `layer`.
  std::vector<StandaloneCommand> found = global_commands(layer.root(), name);
  std::erase_if(found, [&](const StandaloneCommand& c) { return !layer.is_ancestor_of(c.node); });
  return found;
}

std::optional<StandaloneCommand> global_command(host::Element svg, std::string_view name) {
  std::vector<StandaloneCommand> found = global_commands(svg, name);
  if (found.empty()) return std::nullopt;
  // Both messages go to stderr before the process ends with SystemExit(1).
  if (found.size() > 1) {
    std::string command(name);
    std::cerr << substitute(_("Error: there is more than one %(command)s command in the document, but there can "
                              "only be one.  Please remove all but one."),
                            {{"command", command}})
              << "\n"
              << substitute(_("%(command)s: %(description)s"),
                            {{"command", command}, {"description", _(get_command_description(name))}})
              << "\n";
    throw SystemExit(1);
  }
  return std::move(found.front());
}

bool is_command(host::Element node) { return node.has(CONNECTION_START) || node.has(CONNECTION_END); }

bool is_command_symbol(host::Element node) {
  auto href = node.get(XLINK_HREF);
  if (!href || !starts_with(*href, SYMBOL_HREF_PREFIX)) return false;
  // The rest of the href must match a vocabulary name exactly, so a suffixed reference such as
  // "#velunda_trim-3" returns false here, unlike in command_name_from_symbol_id.
  std::string_view name = std::string_view(*href).substr(SYMBOL_HREF_PREFIX.size());
  return std::any_of(COMMANDS.begin(), COMMANDS.end(), [&](const auto& c) { return c.name == name; });
}

// ------------------------------------------------------------ adding

const host::Document& command_symbol_definitions() {
  // A function-level static: the file is loaded on the first call and shared for the rest of the
  // process.
  static const std::unique_ptr<host::Document> definitions =
      host::Document::load_file(get_bundled_dir("symbols") / "velunda.svg");
  return *definitions;
}

void ensure_symbol(host::Element svg, std::string_view name) {
  const std::string id = std::string(SYMBOL_ID_PREFIX) + std::string(name);
  host::Document& document = svg.document();
  host::Element defs = document.defs();
  // Only direct children of defs are checked for the id, so a definition placed deeper is imported
  // again.
  for (host::Element child : defs.children()) {
    if (child.id() == id) return;
  }
  host::Element definition = symbol_definition(id);
  // A name with no bundled definition throws std::invalid_argument and leaves defs unchanged.
  if (!definition) throw std::invalid_argument("no symbol is defined for the command " + std::string(name));
  host::Element symbol = defs.append(document.import_element(definition));
  // The quarter scale and 0.7 opacity apply only to a newly imported copy; a definition already in
  // defs is left as it is.
  symbol.set("transform", "scale(0.25)");
  host::Style style = symbol.style();
  style.set("opacity", "0.7");
  symbol.set_style(style);
}

void ensure_command_symbols(host::Element group) {
  std::set<std::string> names;
  for (host::Element e : group.descendants(true)) {
    if (!e.is(host::Tag::Use)) continue;
    auto href = e.get(XLINK_HREF);
    if (!href || !starts_with(*href, SYMBOL_HREF_PREFIX)) continue;
    // substr(1) drops the '#', and the helper strips the prefix and any copy suffix. The set
    // removes duplicates, and names with an empty description are skipped.
    std::string name = command_name_from_symbol_id(std::string_view(*href).substr(1));
    if (!get_command_description(name).empty()) names.insert(name);
  }
  for (const std::string& name : names) ensure_symbol(group.root(), name);
}

Point get_command_pos(const geos::GeometryView& shape, std::size_t index, std::size_t total, double distance) {
  // The shape is buffered by `distance` and made a multipolygon. Only the exterior ring of its
  // last member is used, and an empty result throws.
  geos::Geometry grown = ensure_multi_polygon(shape.buffer(distance));
  if (grown.is_empty()) throw std::invalid_argument("an empty shape has no place for command symbols");
  geos::GeometryView last = grown.member(grown.num_geometries() - 1);
  geos::GeometryView ring = last.exterior();
  // Example: index 1 of total 4 gives 0.25, and the random step of up to 0.05 lands the symbol
  // between 25% and 30% of the ring's length.
  double fraction = total > 0 ? static_cast<double>(index) / static_cast<double>(total) : 0.0;
  fraction += 0.05 * unseeded_fraction();
  geos::Geometry point = ring.interpolate(fraction * ring.length());
  return {point.x(), point.y()};
}

std::vector<host::Element> add_commands(host::Element node, const geos::GeometryView& shape,
                                        const std::vector<std::string>& names, std::optional<Point> pos) {
  std::vector<host::Element> groups;
  host::Element svg = node.root();
  // The connector's end refers to the node by id, so the node needs one.
  if (!node.id()) node.set_unique_id("object");
  // Each new group follows the previous one, so the groups keep the order of `names` right after
  // the node.
  host::Element after = node;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    ensure_symbol(svg, name);
    host::Element group = add_group(node, after, name);
    double distance = contains(HIDDEN_CONNECTOR_COMMANDS, name) ? 0.1 : 10.0;
    // An explicit pos puts every symbol at that same point.
    Point symbol_pos = pos ? *pos : get_command_pos(shape, i, names.size(), distance);
    host::Element use = add_symbol(group, name, symbol_pos);
    add_connector(group, use, name, node, shape, symbol_pos);
    groups.push_back(group);
    after = group;
  }
  return groups;
}

std::vector<host::Element> add_layer_commands(host::Element layer, const std::vector<std::string>& names) {
  std::vector<host::Element> added;
  host::Element svg = layer.root();
  bool is_root = layer == svg;
  // Only the first name is checked against LAYER_COMMANDS.
  if (is_root && !names.empty() && contains(LAYER_COMMANDS, names.front())) {
    std::cerr << _("Please select a layer to include layer commands.") << "\n";
    throw SystemExit(1);
  }
  // The root gets no correction transform, and its uses carry none.
  std::string transform = is_root ? std::string() : get_correction_transform(layer, true);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    ensure_symbol(svg, name);
    host::Element use = layer.add_child(SVG_USE_TAG);
    use.set_id(generate_unique_id(layer.document(), "use"));
    use.set(INKSCAPE_LABEL, command_label(name));
    use.set(XLINK_HREF, std::string(SYMBOL_HREF_PREFIX) + name);
    use.set("height", "100%");
    use.set("width", "100%");
    // Symbols form a row above the origin, 20 apart: the third command sits at x 40, y -10.
    use.set("x", host::format_number(20.0 * static_cast<double>(i)));
    use.set("y", "-10");
    if (!transform.empty()) use.set("transform", transform);
    added.push_back(use);
  }
  return added;
}

void point_command_symbols_up(host::Element node) {
  // Any use whose referenced element's id carries the command prefix is turned upright, whatever
  // command it names.
  for (host::Element e : node.descendants()) {
    if (!e.is(host::Tag::Use)) continue;
    host::Element referenced = e.href_target();
    if (referenced && starts_with(referenced.id().value_or(""), SYMBOL_ID_PREFIX)) point_upwards(e);
  }
}

}  // namespace velunda
