/*
 * Writes routed results back into the document. A set of shared helpers removes source objects
 * together with their attached commands, inserts labelled groups, returns new objects to their
 * source groups and bakes transforms into path data. autorun builds a routing graph from every
 * stroke's line pieces, adds jumps and finds a covering path. It marks the last pass over each
 * edge as visible and earlier passes as underpath. It then writes consecutive steps of one kind
 * into new path elements through AutoRunWriter, adds trims after long jumps and removes the
 * sources. Nothing in the document changes before the path exists.
 */
#include "elements/auto_route.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "commands.hpp"
#include "exceptions.hpp"
#include "stitches/utils/autoroute.hpp"
#include "stitches/utils/line_segments.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "utils/string_utils.hpp"
#include "utils/svg_number.hpp"
#include "utils/units.hpp"

namespace velunda {

// ------------------------------------------------------------ shared helpers

void remove_original_elements(const std::vector<host::Element>& nodes, bool commands_only) {
  // Nodes are keyed by their underlying node, so a node listed twice is handled once. A node
  // without a parent is skipped, because it has already left the tree, for example inside a
  // removed group.
  std::set<host::Element::Node> done;
  for (host::Element node : nodes) {
    check_stop_flag();
    if (!node || !done.insert(node.node()).second || !node.parent()) continue;
    for (const Command& command : find_commands(node)) {
      // When a symbol sits in a group whose id starts with "command_group", the whole group goes,
      // connector included. Otherwise the connector and the symbol are each removed only while
      // they are still in the tree.
      host::Element group = command.use ? command.use.parent() : host::Element();
      if (group && group.is(host::Tag::Group) && group.get("id", "").starts_with("command_group")) {
        group.remove();
        continue;
      }
      if (command.connector && command.connector.parent()) command.connector.remove();
      if (command.use && command.use.parent()) command.use.remove();
    }
    if (commands_only) continue;
    // A shape that is filled too keeps its fill: only its stroke was routed.
    std::string fill = node.style_value("fill").value_or("black");
    if (fill != "none" && fill != "None" && node.style_value("fill-opacity").value_or("") != "0" &&
        node.is_shape()) {
      host::Style style = node.style();
      style.set("stroke", "none");
      node.set_style(style);
      continue;
    }
    node.remove();
  }
}

host::Element create_new_group(host::Element parent, std::size_t index, const std::string& label, bool correction) {
  host::OwnedElement owned = parent.document().create_element(SVG_GROUP_TAG);
  // The index is clamped to the child count, so an index past the end appends the group.
  host::Element group = parent.insert(std::min(index, parent.child_list().size()), std::move(owned));
  group.set_id(parent.document().unique_id("group"));
  group.set_label(label);
  if (correction) group.set_transform(correction_transform(parent, true));
  return group;
}

void apply_transform_to_path(host::Element node, const host::Transform& extra) {
  // A non-path shape is converted to a path element first. The identity check leaves d and its
  // number formatting alone when nothing moves, but the transform attribute is dropped in every
  // case.
  host::Element shape = node.is(host::Tag::Path) ? node : node.to_path_element();
  const host::Transform transform = extra * shape.transform();
  if (!transform.is_identity()) {
    shape.set("d", shape.path().transformed(transform).to_string(SVG_NUMBER_DIGITS));
  }
  shape.remove_attribute("transform");
}

void preserve_original_groups(const std::vector<host::Element>& nodes,
                              const std::vector<host::Element>& original_parents, bool with_transform) {
  // Nodes and parents are paired by position, and the shorter list bounds the loop. The correction
  // transform is set first and then baked into d by apply_transform_to_path, so each node ends up
  // with no transform attribute and its path in the parent's coordinates.
  for (std::size_t i = 0; i < nodes.size() && i < original_parents.size(); ++i) {
    host::Element parent = original_parents[i];
    if (!parent || !nodes[i]) continue;
    parent.append(nodes[i]);
    nodes[i].set_transform(with_transform ? correction_transform(parent, true) : host::Transform());
    apply_transform_to_path(nodes[i]);
  }
}

// Group transforms accumulate from the outside in, so a path two groups deep gets outer * inner *
// own. Children that are neither groups nor shapes keep their own transform and receive nothing
// inherited.
void apply_transform_recursivley(host::Element node, const host::Transform& inherited) {
  if (node.is(host::Tag::Group)) {
    const host::Transform transform = inherited * node.transform();
    node.remove_attribute("transform");
    for (host::Element child : node.child_list()) apply_transform_recursivley(child, transform);
    return;
  }
  if (node.is_shape()) apply_transform_to_path(node, inherited);
}

// ------------------------------------------------------------ auto-run

namespace {

constexpr const char* VISIBLE = "autorun";
constexpr const char* UNDERPATH = "underpath";

std::uint64_t step_key(const RoutingGraph& graph, const RouteStep& step) {
  // The two node ids are sorted and packed into one 64-bit value, smaller id in the high half, so
  // A→B and B→A share a key.
  auto a = graph.id_of(step.first), b = graph.id_of(step.second);
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(a) << 32) | b;
}

std::string coordinate_text(const Point& p) {
  return svg_number_text(p.x) + " " + svg_number_text(p.y);
}

// The source's repeats made odd, so that a visible pass ends where the
// route goes on.
std::string odd_repeats(host::Element source) {
  // A missing or unparsable repeat count counts as 1. An even count drops by one (4 → 3), and
  // anything below 1 ends as 1 (0 → -1 → 1).
  long long repeats = 1;
  if (auto text = source.get("velunda:repeats")) {
    try {
      repeats = std::stoll(*text);
    } catch (const std::exception&) {
      repeats = 1;
    }
  }
  if (repeats % 2 == 0) repeats -= 1;
  return std::to_string(std::max(1LL, repeats));
}

class AutoRunWriter {
 public:
  // Only a reference to `strokes` is kept, so that vector must outlive the writer.
  AutoRunWriter(const std::vector<const Stroke*>& strokes, host::Element destination)
      : strokes_(strokes), destination_(destination) {}

  host::Element create_element(const std::string& path_text, int position, const std::string& direction,
                               int source_index) {
    host::Element source = strokes_[static_cast<std::size_t>(source_index)]->node;
    // Without a destination group, which is the preserve-order case, each new node is appended to
    // the parent of the stroke it came from.
    host::Element parent = destination_ ? destination_ : source.parent();
    host::Document& document = source.document();
    host::Element node = parent.append(document.create_element(SVG_PATH_TAG));
    node.set_id(document.unique_id(direction + "_" + std::to_string(position) + "_"));
    const bool visible = direction == VISIBLE;
    // Labels count from 1, so position 0 is labelled "AutoRun 1". The id prefix joins direction
    // and position, for example "autorun_0_".
    node.set_label(format_text(visible ? _("AutoRun %s") : _("AutoRun Underpath %s"),
                               {std::to_string(position + 1)}));
    host::Style style = source.style();
    style.set("fill", "none");
    style.set("stroke-dasharray", visible ? "none" : "2 1.1");
    node.set_style(style);
    // Visible strokes copy every velunda: attribute of the source, with repeats forced odd.
    // Underpath strokes copy only the two running-stitch settings, so they carry no repeats.
    if (visible) {
      for (const auto& [name, value] : source.attributes()) {
        if (name.starts_with("velunda:")) node.set(name, value);
      }
      node.set("velunda:repeats", odd_repeats(source));
    } else {
      for (const char* name : {"velunda:running_stitch_length_mm", "velunda:running_stitch_tolerance_mm"}) {
        if (auto value = source.get(name)) node.set(name, *value);
      }
    }
    node.set("velunda:path_type", visible ? "autorun-top" : "autorun-underpath");
    const host::Path path = host::Path::parse_lenient(path_text);
    // The path text is in document coordinates, and the parent's correction transform maps it into
    // the parent's space.
    node.set("d", path.transformed(correction_transform(parent, true)).to_string(SVG_NUMBER_DIGITS));
    return node;
  }

 private:
  const std::vector<const Stroke*>& strokes_;
  host::Element destination_;
};

}  // namespace

std::vector<host::Element> autorun(const std::vector<const Stroke*>& strokes, const AutoRunOptions& options) {
  // 1. The graph.
  std::vector<ElementLine> lines;
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    check_stop_flag();
    // Each path of stroke i becomes a line tagged with i. This lets graph edges and the written
    // elements find their source stroke.
    for (const auto& path : strokes[i]->paths()) lines.push_back({path, static_cast<int>(i)});
  }
  if (options.break_up) lines = split_lines_at_crossings(lines);
  RoutingGraph graph;
  // Every stroke starts with an engaged, empty list. Each line's points, taken after any
  // splitting, are collected under its stroke for add_jumps, and the edge payload is the line's
  // index.
  std::vector<std::optional<std::vector<std::vector<Point>>>> element_lines(strokes.size(),
                                                                            std::vector<std::vector<Point>>{});
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const auto& line = lines[l];
    for (std::size_t k = 1; k < line.points.size(); ++k) {
      add_geometry_edge(graph, line.points[k - 1], line.points[k],
                        RouteEdge{.element = line.element, .jump = false, .payload = static_cast<int>(l)});
    }
    (*element_lines[static_cast<std::size_t>(line.element)]).push_back(line.points);
  }
  // When there are no edges, for example when every path is a single point, the function returns
  // before touching the document.
  if (graph.empty()) return {};

  // 2. Jumps, start and end, the covering path.
  add_jumps(graph, strokes.size(), options.preserve_order, element_lines);
  auto [start, end] =
      get_starting_and_ending_nodes(graph, strokes.size(), options.preserve_order, options.start, options.end);
  std::vector<RouteStep> path = find_path(graph, start, end);

  // 3. The last pass over a line is the visible one.
  std::vector<std::string> marks(path.size());
  std::set<std::uint64_t> seen;
  // Walking backwards, the first time an undirected edge is met is its last pass in sewing order.
  // For steps A-B, B-C, C-B, B-D, only B-C is underpath; C-B, the later pass over the same line,
  // is visible.
  for (std::size_t i = path.size(); i-- > 0;) {
    marks[i] = seen.insert(step_key(graph, path[i])).second ? VISIBLE : UNDERPATH;
  }

  // 4. The new elements.
  host::Element first_node = strokes.front()->node;
  host::Element destination;
  // Without preserve_order, all new strokes go into one "Auto-Route" group inserted at the first
  // stroke's position.
  if (!options.preserve_order) {
    host::Element parent = first_node.parent();
    destination = create_new_group(parent, first_node.index(), _("Auto-Route"), false);
  }
  AutoRunWriter writer(strokes, destination);
  std::vector<host::Element> created;
  std::set<std::size_t> trims;
  std::string text;
  std::string direction = VISIBLE;
  int position = 0;
  int current = -1;
  bool skip_underpath = false;
  // flush writes the pending text as one element in the current direction, numbered by position,
  // with the settings of stroke `current`.
  auto flush = [&]() {
    created.push_back(writer.create_element(text, position, direction, std::max(current, 0)));
    text.clear();
    ++position;
  };
  // A jump longer than 0.75 mm gets a trim on the element just written, which is created.size() -
  // 1.
  const double trim_length = 0.75 * PIXELS_PER_MM;
  for (std::size_t i = 0; i < path.size(); ++i) {
    check_stop_flag();
    const RouteStep& step = path[i];
    std::optional<RouteEdge> edge = step_edge(graph, step);
    if (!edge) continue;
    if (edge->jump) {
      // A jump always closes the pending element, and a jump with nothing pending adds nothing.
      if (text.empty()) continue;
      flush();
      if (options.trim && step.first.distance(step.second) > trim_length) {
        trims.insert(created.size() - 1);
        // After a trimmed jump, underpath steps are dropped until a visible step arrives.
        skip_underpath = true;
      }
      continue;
    }
    const std::string& mark = marks[i];
    // A visible step on another stroke closes the pending element. An underpath step does not
    // close it when the stroke changes.
    if (edge->element != current && !text.empty() && mark != UNDERPATH) flush();
    current = edge->element;
    if (mark == UNDERPATH && skip_underpath) continue;
    skip_underpath = false;
    if (mark != direction) {
      if (!text.empty()) flush();
      direction = mark;
    }
    if (text.empty()) {
      // The first step writes a move to both of its ends. Later steps append only their end point,
      // because consecutive steps share a node, giving text such as "M 1 2, 3 4, 5 6".
      text = "M " + coordinate_text(step.first) + ", " + coordinate_text(step.second);
    } else {
      text += ", " + coordinate_text(step.second);
    }
  }
  if (!text.empty()) flush();

  // 5-7. Placement, trims, removal of the sources.
  if (options.trim) {
    for (std::size_t index : trims) {
      // Each trimmed element is read back as a Stroke. Its paths with at least two points form the
      // multi line string that add_commands receives.
      Stroke stroke(created[index]);
      std::vector<std::vector<geos::Coord>> coords;
      for (const auto& p : stroke.paths()) {
        if (p.size() < 2) continue;
        std::vector<geos::Coord> c;
        for (const Point& q : p) c.push_back({q.x, q.y});
        coords.push_back(std::move(c));
      }
      if (coords.empty()) continue;
      add_commands(created[index], geos::Geometry::multi_line_string(coords), {"trim"});
    }
  }
  std::vector<host::Element> sources;
  for (const Stroke* stroke : strokes) sources.push_back(stroke->node);
  // The sources go last, together with their commands. A filled shape keeps its node, with only
  // its stroke set to none.
  remove_original_elements(sources);
  return created;
}

}  // namespace velunda
