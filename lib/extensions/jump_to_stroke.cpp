/*
 * Replaces long jumps between consecutive objects of the same thread colour with running stitch
 * paths, or, when merging, extends the neighbouring strokes until they meet. effect embroiders the
 * elements in order, remembering the previous element, the last stitch group and the nearest layer
 * and group. If the connect, trim, stop and lock stitch rules allow, it hands connect the gap from
 * that group's last stitch to the new group's first stitch. connect asks mergeable which neighbour
 * may take the line, and otherwise inserts a dashed path. With merge_subpaths, split_subpaths
 * first turns strokes into one object per subpath.
 */
#include "extensions/jump_to_stroke.hpp"

#include <cmath>

#include "elements/discovery.hpp"
#include "elements/stroke.hpp"
#include "host/drawn_subpaths.hpp"
#include "i18n.hpp"
#include "svg/document.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "svg/units.hpp"
#include "utils/string_utils.hpp"
#include "utils/svg_number.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// The search starts at the parent, so the node itself never counts; with layer set, plain groups
// are passed over. An empty element comes back when no group encloses the node.
host::Element nearest_group(host::Element node, bool layer) {
  for (host::Element parent = node.parent(); parent; parent = parent.parent()) {
    if (!parent.is(host::Tag::Group)) continue;
    if (!layer || parent.is_layer()) return parent;
  }
  return {};
}

std::string point_text(const host::Vector2d& p) { return svg_number_text(p.x) + "," + svg_number_text(p.y); }

}  // namespace

JumpToStroke::JumpToStroke() {
  arg_parser.add_decimal("minimum-jump-length", 3.0)
      .label("Minimum jump length")
      .unit("mm")
      .range(0, 1000)
      .precision(2)
      .description("Shorter jumps are left as they are.");
  arg_parser.add_decimal("maximum-jump-length", 0.0)
      .label("Maximum jump length")
      .unit("mm")
      .range(0, 10000)
      .precision(2)
      .description("Longer jumps are left as they are; 0 sets no maximum.");
  arg_parser.add_string("connect", "all")
      .label("Connect")
      .choices({{"all", "all"}, {"layer", "only within the same layer"}, {"group", "only within the same group"}})
      .open_choices()
      .description("Which neighbouring objects may be joined.");
  arg_parser.add_boolean("exclude-trim", true)
      .label("Exclude trim")
      .description("No connection after an object that trims the thread.");
  arg_parser.add_boolean("exclude-stop", true)
      .label("Exclude stop")
      .description("No connection after an object that stops the machine.");
  arg_parser.add_boolean("exclude-force-lock-stitch", true)
      .label("Exclude forced lock stitches")
      .description("No connection after an object with forced lock stitches.");
  arg_parser.add_boolean("merge", false)
      .label("Merge")
      .description("Join the connection into neighbouring strokes of the same stitch method.");
  arg_parser.add_boolean("merge_subpaths", false)
      .label("Connect subpaths")
      .description("Split strokes into one object per subpath first and connect those.");
  arg_parser.add_decimal("stitch-length", 2.5)
      .label("Running stitch length")
      .unit("mm")
      .range(0.1, 100)
      .precision(2)
      .description("The running stitch length of new connections.");
  arg_parser.add_decimal("tolerance", 2.0)
      .label("Running stitch tolerance")
      .unit("mm")
      .range(0.01, 100)
      .precision(2)
      .description("The running stitch tolerance of new connections.");
  arg_parser.ignore("tab");
}

// Each stroke with two or more paths, other than ripple stitch, becomes one copy of its node per
// drawn subpath of its d attribute. Other elements move over unchanged, and the order is kept.
void JumpToStroke::split_subpaths() {
  ElementList split;
  for (auto& element : elements) {
    const auto* stroke = dynamic_cast<const Stroke*>(element.get());
    if (!stroke || stroke->paths().size() < 2 || stroke->stroke_method() == "ripple_stitch") {
      split.push_back(std::move(element));
      continue;
    }
    host::Element node = stroke->node;
    const std::string id = node.get_id();
    std::set<std::string> made;
    // Copies in subpath order, so that the document order is the sewing order.
    host::Element after = node;
    for (const host::Path& subpath : host::drawn_subpaths(host::Path::parse_lenient(node.get("d", ""))).subpaths()) {
      host::OwnedElement copy = node.copy();
      // made carries the ids already given to earlier copies of this stroke, so no two copies
      // share one.
      std::string new_id = generate_unique_id(node, id + "_", made);
      made.insert(new_id);
      copy->set("d", subpath.to_string(SVG_NUMBER_DIGITS));
      host::Element inserted = after.add_next(std::move(copy));
      inserted.set_id(new_id);
      after = inserted;
      split.push_back(std::make_unique<Stroke>(inserted));
    }
    // The original is removed only after the copies are placed, because it anchors the first
    // insertion.
    node.remove();
  }
  elements = std::move(split);
}

// Decides whether element's own path may take the joining line. Under merge_subpaths, any stroke
// outside the user's selection qualifies, including the subpath copies with their new ids,
// whatever the merge option or stitch method. Otherwise merge must be on, the node must be a path,
// and both nodes must carry the same stroke_method, other than ripple stitch. Both lacking a
// stroke_method counts as the same.
bool JumpToStroke::mergeable(const EmbroideryElement& element, const EmbroideryElement& other) const {
  if (!dynamic_cast<const Stroke*>(&element)) return false;
  if (options.boolean("merge_subpaths") && !selected_ids_.count(element.node.get_id()) &&
      !selected_ids_.count(other.node.get_id())) {
    return true;
  }
  if (!options.boolean("merge") || !element.node.is(host::Tag::Path)) return false;
  const auto method = element.node.get("velunda:stroke_method");
  return method == other.node.get("velunda:stroke_method") && method.value_or("") != "ripple_stitch";
}

void JumpToStroke::connect(const EmbroideryElement& previous, const EmbroideryElement& element, const Point& s,
                           const Point& e, const std::optional<ThreadColor>& color) {
  const double length = s.distance(e);
  // Lengths are in user units; with the default of 3 mm, a gap of 2.9 mm stays a jump.
  if (length < options.decimal("minimum-jump-length") * PIXELS_PER_MM) return;
  const double maximum = options.decimal("maximum-jump-length") * PIXELS_PER_MM;
  if (maximum > 0 && length > maximum) return;

  const bool previous_merges = mergeable(previous, element);
  const bool element_merges = mergeable(element, previous);
  // The joined way in document coordinates.
  host::Path joined;
  // The previous path is brought into document coordinates, extended by a line to e, and written
  // back in its own coordinates.
  if (previous_merges) {
    host::Element p = previous.node;
    joined = host::Path::parse_lenient(p.get("d", "")).transformed(correction_transform(p, true).inverse());
    joined.line_to({e.x, e.y});
    p.set("d", joined.transformed(correction_transform(p, true)).to_string(SVG_NUMBER_DIGITS));
  }
  if (element_merges) {
    host::Element node = element.node;
    // If the previous path was not merged, the join starts as the bare line from s to e.
    if (!previous_merges) joined = host::Path().move_to({s.x, s.y}).line_to({e.x, e.y});
    host::Path own = host::Path::parse_lenient(node.get("d", "")).transformed(correction_transform(node, true).inverse());
    // Copying from index 1 drops only the element's opening move, so the line runs straight into
    // its first segment.
    for (std::size_t i = 1; i < own.commands().size(); ++i) joined.commands().push_back(own.commands()[i]);
    node.set("d", joined.transformed(correction_transform(node, true)).to_string(SVG_NUMBER_DIGITS));
    // When both merge, joined already holds the whole previous path, so the element now carries
    // both. The previous node is removed, along with a group it leaves empty, unless that group is
    // the root.
    if (previous_merges) {
      host::Element p = previous.node;
      host::Element parent = p.parent();
      if (parent) p.remove();
      if (parent && parent.is(host::Tag::Group) && parent.child_list().empty() && parent.parent()) parent.remove();
    }
    return;
  }
  if (previous_merges) return;

  // The new path becomes the element's sibling, so the points are mapped into the parent's
  // coordinates. Its stroke width is one over the x scale of the root's viewBox, and its colour
  // falls back to black.
  const host::Transform to_parent = correction_transform(element.node);
  const double px = 1.0 / get_viewbox_transform(document->root()).a;
  host::OwnedElement path = document->create_element(SVG_PATH_TAG);
  path->set("d", "M " + point_text(to_parent.apply(s.x, s.y)) + " L " + point_text(to_parent.apply(e.x, e.y)));
  path->set("style", "stroke:" + (color ? color->to_hex_str() : std::string("#000000")) +
                         ";stroke-width:" + shortest_number_text(px) + ";stroke-dasharray:3, 1;fill:none;");
  path->set("velunda:running_stitch_length_mm", shortest_number_text(options.decimal("stitch-length")));
  path->set("velunda:running_stitch_tolerance_mm", shortest_number_text(options.decimal("tolerance")));
  host::Element inserted = element.node.add_previous(std::move(path));
  inserted.set_id(generate_unique_id(inserted, "path"));
}

void JumpToStroke::effect() {
  if (!get_elements()) return;
  // Collected before split_subpaths gives the copies new ids, so that mergeable can tell copies
  // from selected strokes.
  for (host::Element node : document->selection().elements()) selected_ids_.insert(node.get_id());
  const bool merge_subpaths = options.boolean("merge_subpaths");
  if (merge_subpaths) split_subpaths();

  const std::string connect_mode = options.string("connect");
  const EmbroideryElement* previous = nullptr;
  std::optional<StitchGroup> previous_group;
  host::Element previous_layer, previous_parent;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    check_stop_flag();
    EmbroideryElement& element = *elements[i];
    const EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : nullptr;
    std::vector<StitchGroup> groups =
        element.embroider(previous_group ? &*previous_group : nullptr, next);
    host::Element layer = nearest_group(element.node, true);
    host::Element parent = nearest_group(element.node, false);

    // previous is the element just before, even one without stitches; its settings decide whether
    // the gap may be joined.
    bool skip = groups.empty() || !previous;
    if (!skip && connect_mode == "layer" && layer != previous_layer) skip = true;
    if (!skip && connect_mode == "group" && parent != previous_parent) skip = true;
    if (!skip && options.boolean("exclude-trim") &&
        (previous->has_command("trim") || previous->get_boolean_param("trim_after").value_or(false))) {
      skip = true;
    }
    if (!skip && options.boolean("exclude-stop") &&
        (previous->has_command("stop") || previous->get_boolean_param("stop_after").value_or(false))) {
      skip = true;
    }
    if (!skip && options.boolean("exclude-force-lock-stitch") &&
        previous->get_boolean_param("force_lock_stitches").value_or(false)) {
      skip = true;
    }

    if (!skip) {
      // With merge_subpaths, each group is joined from the one before it, and previous_group
      // advances group by group.
      std::vector<const StitchGroup*> considered;
      if (merge_subpaths) {
        for (const StitchGroup& group : groups) considered.push_back(&group);
      } else {
        considered.push_back(&groups.front());
      }
      for (const StitchGroup* group : considered) {
        if (group->stitches.empty()) continue;
        if (previous_group && !previous_group->stitches.empty() && same_color(previous_group->color, group->color)) {
          connect(*previous, element, previous_group->stitches.back(), group->stitches.front(), group->color);
        }
        previous_group = *group;
      }
    }
    // This runs whether or not a join was made, so the next element measures from this one's last
    // group.
    if (!groups.empty()) previous_group = groups.back();
    previous = &element;
    previous_layer = layer;
    previous_parent = parent;
  }
}

}  // namespace velunda
