/*
 * Finds the nodes of a document or selection that can be embroidered and turns each into element
 * objects. iterate_nodes first collects the targets of ignore_object commands with one query, then
 * walks the tree children-first with an explicit stack, leaving out whole subtrees that are
 * ignored, hidden, definitions, flowed-text frames or connectors. It keeps selected non-group
 * nodes whose tag is embroiderable or which are clones, and in troubleshoot mode also images, text
 * and marked nodes. node_to_elements chooses the element kinds from style and parameters, using a
 * placeholder when no factory is registered for a kind.
 */
#include "elements/discovery.hpp"

#include "commands.hpp"
#include "debug/config.hpp"
#include "elements/element_types.hpp"
#include "elements/placeholders.hpp"
#include "marker.hpp"
#include "svg/tags.hpp"

namespace velunda {

namespace {

bool is_embroiderable_tag(host::Element node) {
  std::string tag = node.tag_name();
  for (const char* t : EMBROIDERABLE_TAGS) {
    if (tag == t) return true;
  }
  return false;
}

bool is_layer(host::Element node) {
  // A layer is a group whose inkscape:groupmode is "layer".
  return node.is(host::Tag::Group) && node.get(INKSCAPE_GROUPMODE, "") == "layer";
}

bool display_none(host::Element node) { return node.cascaded_style().get("display", "") == "none"; }

// The objects that carry an ignore_object command, found with one query
// over the document instead of one per node.
std::unordered_set<host::Element> ignored_objects(host::Element root) {
  // If the query fails nothing is ignored; connectors that cannot be read as commands are skipped.
  std::unordered_set<host::Element> ignored;
  std::vector<host::Element> connectors;
  try {
    connectors = root.document().xpath("//*[@inkscape:connection-start or @inkscape:connection-end]");
  } catch (const std::exception&) {
    return ignored;
  }
  for (host::Element connector : connectors) {
    try {
      Command command(connector);
      if (command.command == "ignore_object") ignored.insert(command.target);
    } catch (const std::exception&) {
    }
  }
  return ignored;
}

bool is_connector(host::Element node) {
  // Any connection end or a connector type makes a node a connector, which is never walked.
  return node.has(CONNECTION_START) || node.has(CONNECTION_END) || node.has(CONNECTOR_TYPE);
}

// Whether the walk looks at `node` and below at all.
bool is_walked(host::Element node, const std::unordered_set<host::Element>& ignored) {
  // An ignored node is left out together with everything below it.
  if (ignored.count(node) != 0) return false;
  if (is_layer(node)) {
    try {
      // A layer with an ignore_layer command is skipped; if its commands cannot be read the layer
      // is still walked.
      if (!layer_commands(node, "ignore_layer").empty()) return false;
    } catch (const std::exception&) {
    }
  }
  bool group = node.is(host::Tag::Group);
  // Only embroiderable shapes and groups are dropped for display:none here; other tags are not
  // excluded by their display.
  if ((is_embroiderable_tag(node) || group) && display_none(node)) return false;
  auto tag = node.tag();
  // What SVG never draws in place: definitions, and the contents of flowed
  // text (its flowRegion shapes are the text's frame, not drawn).
  switch (tag) {
    case host::Tag::Defs:
    case host::Tag::Mask:
    case host::Tag::ClipPath:
    case host::Tag::Symbol:
    case host::Tag::Pattern:
    case host::Tag::Marker:
      return false;
    default:
      break;
  }
  // Children of a flowRoot are not walked.
  if (host::Element parent = node.parent(); parent && parent.is(host::Tag::FlowRoot)) return false;
  return !is_connector(node);
}

// Children first, then the node itself (document order of the objects).
// Iterative with its own stack: a document of very deeply nested groups
// must not exhaust the call stack.
void walk(host::Element root, const std::unordered_set<host::Element>* selection, bool troubleshoot,
          const std::unordered_set<host::Element>& ignored, std::vector<host::Element>& out) {
  // next_child is the next child still to enter; selected is inherited, so once a group is
  // selected all its descendants count.
  struct Frame {
    host::Element node;
    bool selected;
    host::Element next_child;
  };
  std::vector<Frame> stack;
  auto enter = [&](host::Element node, bool parent_selected) {
    if (!is_walked(node, ignored)) return;
    // Without a selection everything counts; with an empty selection nothing does.
    bool selected = parent_selected || selection == nullptr || selection->count(node) != 0;
    stack.push_back({node, selected, node.first_child()});
  };
  enter(root, false);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (host::Element child = top.next_child) {
      top.next_child = child.next_sibling();
      const bool selected = top.selected;
      enter(child, selected);  // may reallocate the stack: `top` is not used after this
      continue;
    }
    const host::Element node = top.node;
    const bool selected = top.selected;
    stack.pop_back();
    // Groups are never output themselves; unselected nodes are still walked so selected nodes
    // inside them are found.
    if (!selected || node.is(host::Tag::Group)) continue;
    bool marker = has_marker(node);
    auto tag = node.tag();
    // Nodes with markers are only output in troubleshoot mode, together with images, text and
    // flowed text.
    if ((is_embroiderable_tag(node) || is_clone(node)) && !marker) {
      out.push_back(node);
    } else if (troubleshoot &&
               (tag == host::Tag::Image || tag == host::Tag::Text || tag == host::Tag::FlowRoot || marker)) {
      out.push_back(node);
    }
  }
}

// An unreadable path counts as empty.
bool outline_is_empty(host::Element node) {
  try {
    return node.path().empty();
  } catch (const std::exception&) {
    return true;
  }
}

ElementPtr make_or_unavailable(const ElementFactory& factory, host::Element node, const char* kind) {
  // Without a registered factory the node becomes a placeholder named by `kind`.
  if (factory) return factory(node);
  return std::make_unique<UnavailableElement>(node, kind);
}

}  // namespace

bool is_clone(host::Element node) {
  // A use counts as a clone only when it is not a command symbol and its href points at an
  // existing node.
  if (!node.is(host::Tag::Use)) return false;
  if (is_command_symbol(node)) return false;
  return static_cast<bool>(node.href_target());
}

std::vector<host::Element> iterate_nodes(host::Element node, const std::optional<std::vector<host::Element>>& selection,
                                         bool troubleshoot) {
  std::vector<host::Element> out;
  std::unordered_set<host::Element> selected;
  if (selection) selected.insert(selection->begin(), selection->end());
  walk(node, selection ? &selected : nullptr, troubleshoot, ignored_objects(node), out);
  return out;
}

ElementList node_to_elements(host::Element node, bool clone_to_element) {
  ElementList elements;
  // Only the node's own style is checked here, not the cascaded one.
  if (node.style().get("display", "") == "none") return elements;
  bool clone = is_clone(node);
  // With clone_to_element a clone is treated like a shape and gets fill and stroke elements from
  // its own style.
  if (clone && !clone_to_element) {
    elements.push_back(make_or_unavailable(element_types().clone, node, "Clone"));
    return elements;
  }
  bool embroiderable = is_embroiderable_tag(node);
  // An embroiderable node without an outline yields only an empty-object element.
  if (embroiderable && outline_is_empty(node)) {
    elements.push_back(std::make_unique<EmptyDObject>(node));
    return elements;
  }
  if (has_marker(node)) {
    elements.push_back(std::make_unique<MarkerObject>(node));
    return elements;
  }
  if (embroiderable || clone) {
    MarkerObject probe(node);  // reads parameters the way every element does
    // sew_stack_only yields no elements at all.
    if (probe.get_boolean_param("sew_stack_only", false).value_or(false)) return elements;
    std::string fill = node.style_value("fill").value_or("black");
    // The same fill rule as for clones: a missing fill counts as black. A stroke needs an explicit
    // value other than none.
    bool has_fill = fill != "none" && fill != "None" && node.style_value("fill-opacity").value_or("") != "0";
    auto stroke = node.style_value("stroke");
    bool has_stroke = stroke && *stroke != "none" && *stroke != "None";
    ElementPtr fill_element, stroke_element;
    if (has_fill) fill_element = make_or_unavailable(element_types().fill, node, "FillStitch");
    if (has_stroke) {
      bool satin = probe.get_boolean_param("satin_column", false).value_or(false);
      std::size_t subpaths = 0;
      try {
        subpaths = node.path().subpaths().size();
      } catch (const std::exception&) {
      }
      // A satin needs satin_column and more than one subpath; with one subpath the node becomes a
      // Stroke, and connectors get no stroke element.
      if (satin && subpaths > 1) {
        stroke_element = make_or_unavailable(element_types().satin, node, "SatinColumn");
      } else if (!is_connector(node)) {
        stroke_element = make_or_unavailable(element_types().stroke, node, "Stroke");
      }
    }
    bool stroke_first = probe.get_boolean_param("stroke_first", false).value_or(false);
    // Swapping puts the stroke before the fill; when only one exists the order does not matter.
    if (stroke_first) std::swap(fill_element, stroke_element);
    if (fill_element) elements.push_back(std::move(fill_element));
    if (stroke_element) elements.push_back(std::move(stroke_element));
    return elements;
  }
  // Images and text only produce elements here; any other tag produces none.
  if (node.is(host::Tag::Image)) {
    elements.push_back(std::make_unique<ImageObject>(node));
  } else if (node.is(host::Tag::Text)) {
    elements.push_back(std::make_unique<TextObject>(node));
  }
  return elements;
}

// Elements are concatenated in node order, with each node's elements in their own order.
ElementList nodes_to_elements(const std::vector<host::Element>& nodes) {
  ElementList out;
  for (host::Element node : nodes) {
    for (auto& e : node_to_elements(node)) out.push_back(std::move(e));
  }
  return out;
}

}  // namespace velunda
