/*
 * Embroiders an svg:use by making a real, temporary copy of the object it points at and stitching
 * that copy. resolve copies the source beside itself, resolves clones nested inside it while
 * tracking the sources being copied and the number of copies in one shared Resolution, then moves
 * the copy under the clone's parent with the clone's x/y, transform and style applied and the fill
 * angles turned to match. NodeGuard removes everything made so far unless resolving reaches its
 * end. ClonedElements owns the finished nodes and removes them when it is destroyed, so stitching,
 * summaries and queries each build and drop their own copy; summary and shape are cached once
 * computed.
 */
#include "elements/clone.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "commands.hpp"
#include "elements/discovery.hpp"
#include "exceptions.hpp"
#include "geos/errors.hpp"
#include "host/document.hpp"
#include "host/numbers.hpp"
#include "svg/tags.hpp"
#include "svg/units.hpp"
#include "svg/transforms.hpp"
#include "utils/cache_key.hpp"
#include "utils/string_utils.hpp"

namespace velunda {

namespace {

// Missing, unparsable or non-finite values all give 0, so a use without "x" or "y" is shifted by
// nothing.
double length_attribute(host::Element node, const char* name) {
  auto text = node.get(name);
  if (!text) return 0.0;
  try {
    // Lengths in an element's own attributes are in its user space, where
    // a bare number is one user unit and units convert as CSS pixels.
    double value = convert_length(*text);
    return std::isfinite(value) ? value : 0.0;
  } catch (const std::exception&) {
    return 0.0;
  }
}

// A missing fill counts as black, so the node is filled; only "none", "None" or a fill-opacity of
// exactly the text "0" turn it off.
bool has_fill(host::Element node) {
  std::string fill = node.style_value("fill").value_or("black");
  return fill != "none" && fill != "None" && node.style_value("fill-opacity").value_or("") != "0";
}

bool is_embroiderable(host::Element node) {
  std::string tag = node.tag_name();
  return std::any_of(std::begin(EMBROIDERABLE_TAGS), std::end(EMBROIDERABLE_TAGS),
                     [&tag](const char* t) { return tag == t; });
}

// A copy of `source` (ids made unique, titles dropped) inserted right after
// it, with the connectors inside the copy pointing at the copied objects.
host::Element copy_with_fixup(host::Element source) {
  // Originals and copies are paired by position in their descendant lists, including the root
  // itself. Each original id gets a document-unique replacement on its copy, and "#old" is mapped
  // to "#new" so connectors can be redirected afterwards.
  host::OwnedElement owned = source.copy();
  host::Document& document = source.document();
  std::vector<host::Element> originals = source.descendants(true);
  std::vector<host::Element> copies = owned->descendants(true);
  std::unordered_map<std::string, std::string> references;
  // Only as many pairs as the shorter list holds are handled.
  for (std::size_t i = 0; i < copies.size() && i < originals.size(); ++i) {
    auto id = originals[i].id();
    if (!id) continue;
    std::string fresh = document.unique_id(*id);
    copies[i].set_id(fresh);
    references["#" + *id] = "#" + fresh;
  }
  // The copy is put into the document first, so unique_id and later lookups see it. Connectors
  // whose target lies outside the copy are not in the map and keep pointing at the original
  // object.
  host::Element copy = source.add_next(std::move(owned));
  for (host::Element node : copy.descendants(true)) {
    if (node.is(host::Tag::Title)) {
      node.remove();
      continue;
    }
    for (const char* attribute : {CONNECTION_START, CONNECTION_END}) {
      auto value = node.get(attribute);
      if (!value) continue;
      auto found = references.find(*value);
      if (found != references.end()) node.set(attribute, found->second);
    }
  }
  return copy;
}

// Removes nodes unless released; keeps the document clean when resolving
// fails half-way.
class NodeGuard {
 public:
  NodeGuard() = default;
  NodeGuard(const NodeGuard&) = delete;
  NodeGuard& operator=(const NodeGuard&) = delete;
  ~NodeGuard() {
    // Nodes are removed in the reverse of the order they were added; null handles and nodes that
    // no longer have a parent are skipped.
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
      if (*it && it->parent()) it->remove();
    }
  }
  void add(host::Element node) { nodes_.push_back(node); }
  // Used when the tracked copy is swapped for another node, so cleanup removes the node that is
  // really in the document.
  void replace(host::Element old_node, host::Element new_node) {
    std::replace(nodes_.begin(), nodes_.end(), old_node, new_node);
  }
  // After release the destructor removes nothing; the caller takes over the nodes.
  std::vector<host::Element> release() { return std::exchange(nodes_, {}); }

 private:
  std::vector<host::Element> nodes_;
};

// The mapping of a viewBox (x, y, width, height) onto a viewport of the
// given size at the origin, following a preserveAspectRatio value ("none",
// or an alignment such as "xMidYMid" with "meet" or "slice"; the default
// "xMidYMid meet" for empty or unreadable text). Identity for a viewBox or
// viewport without area.
host::Transform viewbox_to_viewport(const std::array<double, 4>& viewbox, double width, double height,
                                    std::string_view preserve_aspect_ratio) {
  const auto [vx, vy, vw, vh] = viewbox;
  // Any non-positive or non-finite size returns the identity, so a broken viewBox draws the
  // content unscaled.
  if (!(vw > 0) || !(vh > 0) || !(width > 0) || !(height > 0) || !std::isfinite(vw + vh + vx + vy + width + height))
    return host::Transform();
  std::string text(host::trim(preserve_aspect_ratio));
  // A leading "defer" keyword is dropped before the rest is read.
  if (text.rfind("defer", 0) == 0) text = std::string(host::trim(std::string_view(text).substr(5)));
  double sx = width / vw, sy = height / vh;
  double align_x = 0.5, align_y = 0.5;
  // With "none" the two scales stay separate and fill the viewport exactly, so the alignment terms
  // below become zero.
  if (text.rfind("none", 0) != 0) {
    const std::string align = text.substr(0, text.find(' '));
    // Only an eight-character token shaped like xMinYMax is read; any other token, or an unknown
    // part such as "Foo", keeps the centre (0.5). Example: viewBox 0 0 10 20 into 100x100 with
    // "xMidYMid meet" gives sx 10, sy 5, so s = 5, tx = 0.5·(100−50) = 25 and ty = 0.
    if (align.size() == 8 && align[0] == 'x' && align[4] == 'Y') {
      const std::string ax = align.substr(1, 3), ay = align.substr(5, 3);
      align_x = ax == "Min" ? 0.0 : ax == "Max" ? 1.0 : 0.5;
      align_y = ay == "Min" ? 0.0 : ay == "Max" ? 1.0 : 0.5;
    }
    // "slice" anywhere in the text picks the larger scale, filling the viewport and overflowing
    // it; with the example above s becomes 10 and ty = 0.5·(100−200) = −50.
    const double s = text.find("slice") != std::string::npos ? std::max(sx, sy) : std::min(sx, sy);
    sx = sy = s;
  }
  const double tx = -vx * sx + align_x * (width - vw * sx);
  const double ty = -vy * sy + align_y * (height - vh * sy);
  return host::Transform::translate(tx, ty) * host::Transform::scale(sx, sy);
}

// The mapping of a symbol's viewBox onto the viewport that the clone gives
// it: the clone's width and height, else the symbol's, else the whole page
// (SVG's 100 %).
host::Transform symbol_viewport(host::Element symbol, host::Element clone) {
  // A symbol without a viewBox keeps its own user units: no mapping at all.
  if (!symbol.get("viewBox")) return host::Transform();
  const std::array<double, 4> viewbox = get_viewbox(symbol);
  const auto [page_width, page_height] = get_doc_size(symbol.document().root());
  const std::array<double, 4> root_viewbox = get_viewbox(symbol.document().root());
  const double root_vw = root_viewbox[2], root_vh = root_viewbox[3];
  // The clone's attribute wins over the symbol's; empty and "auto" values fall through to the
  // next. Example: a clone width of "50%" on a page whose viewBox is 200 wide gives 100. An
  // unreadable percentage falls through too, but an unreadable plain length gives 0 rather than
  // the fallback.
  auto size = [&](const char* name, double full) {
    for (host::Element e : {clone, symbol}) {
      const std::optional<std::string> text = e.get(name);
      if (!text || host::trim(*text).empty() || host::trim(*text) == "auto") continue;
      if (text->back() == '%') {
        const std::optional<double> percent = host::parse_number(host::trim(text->substr(0, text->size() - 1)));
        if (percent && std::isfinite(*percent)) return full * *percent / 100.0;
        continue;
      }
      return length_attribute(e, name);
    }
    return full;
  };
  // 100 % is the root viewBox size when it has one, else the document size.
  const double width = size("width", root_vw > 0 ? root_vw : page_width);
  const double height = size("height", root_vh > 0 ? root_vh : page_height);
  return viewbox_to_viewport(viewbox, width, height, symbol.get("preserveAspectRatio", ""));
}

}  // namespace

Clone::Clone(host::Element node) : EmbroideryElement(node) {}

std::vector<Param> Clone::clone_params() {
  std::vector<Param> p;
  p.push_back({.name = "clone", .description = _("Clone"), .type = "toggle", .default_value = "true",
               .sort_index = 0});
  p.push_back({.name = "angle", .description = _("Custom fill angle"), .unit = "deg", .type = "float",
               .tooltip = _("This setting will apply a custom fill angle for the clone."), .sort_index = 0});
  p.push_back({.name = "flip_angle", .description = _("Flip angle"), .type = "boolean", .default_value = "false",
               .tooltip = _("Flip automatically calculated angle if it appears to be wrong."), .sort_index = 0});
  return p;
}

// The clone's own parameters come first, followed by the common ones.
std::vector<Param> Clone::get_params() const {
  std::vector<Param> p = clone_params();
  for (auto& param : base_params()) p.push_back(std::move(param));
  return p;
}

// A missing or unreadable value counts as enabled.
bool Clone::clone_enabled() const { return get_boolean_param("clone", true).value_or(true); }

std::optional<double> Clone::clone_fill_angle() const {
  auto angle = get_float_param("angle");
  // A non-finite angle counts as not set, so the turned source angle is used instead.
  if (angle && !std::isfinite(*angle)) return std::nullopt;
  return angle;
}

bool Clone::flip_angle() const { return get_boolean_param("flip_angle", false).value_or(false); }

// ------------------------------------------------------------ the copy

Clone::ClonedElements::ClonedElements(std::vector<host::Element> nodes) : nodes_(std::move(nodes)) {}

// The moved-from object is left with no nodes, so its destructor removes nothing.
Clone::ClonedElements::ClonedElements(ClonedElements&& other) noexcept
    : elements(std::move(other.elements)), nodes_(std::exchange(other.nodes_, {})) {}

Clone::ClonedElements& Clone::ClonedElements::operator=(ClonedElements&& other) noexcept {
  if (this != &other) {
    // The nodes this object held are removed from the document before it takes over the other's.
    release();
    elements = std::move(other.elements);
    nodes_ = std::exchange(other.nodes_, {});
  }
  return *this;
}

Clone::ClonedElements::~ClonedElements() { release(); }

void Clone::ClonedElements::release() {
  // Elements refer to the nodes: drop them first.
  elements.clear();
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
    if (*it && it->parent()) it->remove();
  }
  nodes_.clear();
}

bool Clone::refers_to_itself() const {
  host::Element source = node.href_target();
  return source && (source == node || source.is_ancestor_of(node));
}

// Each top-level call starts a fresh Resolution, so the depth and the copy count start at zero.
std::vector<host::Element> Clone::resolve_clone(bool recursive) const {
  Resolution state;
  return resolve(recursive, state, *this);
}

// All checks run before any node is made, so a refusal leaves nothing to clean up.
std::vector<host::Element> Clone::resolve(bool recursive, Resolution& state, const Clone& reporter) const {
  auto& active_sources = state.active_sources;
  host::Element parent = node.parent();
  host::Element source = node.href_target();
  if (!source) reporter.fatal(_("The object this clone refers to does not exist."));
  host::Element source_parent = source.parent();
  if (!parent || !source_parent) reporter.fatal(_("This clone or the object it refers to is not part of the drawing."));
  // A source already being copied further up the recursion means a loop through nested clones,
  // even when no single clone refers to itself.
  if (refers_to_itself() || std::find(active_sources.begin(), active_sources.end(), source) != active_sources.end()) {
    reporter.fatal(_("This clone refers to itself or to a group that contains it, so it would never end."));
  }
  // The count covers every resolve call of the whole recursion, nested ones included, so a group
  // of clones cloned repeatedly hits the limit even at shallow depth.
  if (++state.copies > MAX_CLONE_COPIES) {
    reporter.fatal(format_text(_("This clone would make more than %s copies."), {std::to_string(MAX_CLONE_COPIES)}));
  }
  // Depth is the number of sources being copied at the same time.
  if (static_cast<int>(active_sources.size()) >= MAX_CLONE_DEPTH) {
    reporter.fatal(format_text(_("Clones are nested more than %s levels deep."), {std::to_string(MAX_CLONE_DEPTH)}));
  }

  NodeGuard guard;
  host::Element copy = copy_with_fixup(source);  // beside the source, so nested clones resolve there
  guard.add(copy);
  // The nested clones are collected before any is resolved, because resolving changes the tree
  // being looked at. When the copy is itself a clone, only it is resolved; its descendants come
  // with its own resolution.
  if (recursive) {
    active_sources.push_back(source);
    std::vector<host::Element> nested;
    if (is_clone(copy)) {
      nested.push_back(copy);
    } else {
      for (host::Element descendant : copy.descendants()) {
        if (is_clone(descendant)) nested.push_back(descendant);
      }
    }
    for (host::Element inner : nested) {
      // A clone below another resolved clone has gone with it already.
      if (!inner.parent()) continue;
      Clone inner_clone(inner);
      // The recursion shares the state and keeps the outer reporter, so limits add up and every
      // message names the clone the user sees.
      std::vector<host::Element> resolved = inner_clone.resolve(true, state, reporter);
      // The resolved copy takes the place of the inner clone; its command
      // copies stay beside it.
      host::Element resolved_copy = resolved.front();
      // The inner resolution appended its copy to the inner clone's parent; this moves it to the
      // inner clone's own place so sibling order is kept.
      host::Element placed = inner.add_previous(resolved_copy);
      // When the copy itself was the clone, the resolved copy becomes the tracked node; the old
      // one is dropped from the guard because it is removed just below.
      if (inner == copy) {
        guard.release();
        guard.add(placed);
        copy = placed;
      }
      // Command copies from the nested resolution are tracked here so a later failure removes them
      // too.
      for (std::size_t i = 1; i < resolved.size(); ++i) guard.add(resolved[i]);
      inner.remove();
    }
    active_sources.pop_back();
  }
  // The copy moves from beside its source to the end of the clone's parent, where the clone's
  // transforms apply to it.
  host::Element placed = parent.append(copy);
  copy = placed;

  // As in SVG, a use draws its target under its own transform followed by a shift by x and y.
  host::Transform placement =
      node.transform() * host::Transform::translate(length_attribute(node, "x"), length_attribute(node, "y"));
  const bool symbol = copy.is(host::Tag::Symbol);
  if (symbol) {
    // A symbol is drawn as a group through its viewBox, fitted into the
    // clone's width and height. The copy becomes that group: a symbol
    // itself is never drawn in place.
    placement = placement * symbol_viewport(copy, node);
    // The group is made in the clone's parent and takes the symbol's style, label and children;
    // its transform includes the viewBox mapping. The guard now tracks the group, as the symbol
    // node is removed.
    host::Element group = parent.add_child("svg:g");
    if (auto style = copy.get("style")) group.set("style", *style);
    if (auto label = copy.get("inkscape:label")) group.set("inkscape:label", *label);
    for (host::Element child : copy.child_list()) group.append(child);
    group.set_transform(placement);
    guard.replace(copy, group);
    copy.remove();
    copy = group;
  } else {
    // The placement is put in front of the copy's own transform, so the copy keeps its shape and
    // only moves with the clone.
    copy.set_transform(placement * copy.transform());
  }

  // The copy's own declarations override the clone's, so the clone's style only fills what the
  // source leaves unset.
  host::Style style = node.style();
  style.update(copy.style());
  copy.set_style(style);

  // The angle transform is what the clone adds on top of where the source sits; for a symbol the
  // frame is the clone's parent, and the viewBox mapping is left out.
  host::Transform source_transform = symbol ? parent.composed_transform() : source_parent.composed_transform();
  apply_angles(copy, node.composed_transform() * source_transform.inverse());

  point_command_symbols_up(copy);
  std::vector<host::Element> result{copy};
  // Each command attached to the source is cloned onto the copy and returned after it, in the
  // order find_commands gives.
  for (const Command& command : find_commands(source)) {
    host::Element group = command.clone(copy);
    guard.add(group);
    result.push_back(group);
  }
  // Success: the nodes stay in the document and belong to the caller.
  guard.release();
  return result;
}

void Clone::apply_angles(host::Element copy, const host::Transform& transform) const {
  // A custom angle replaces every angle as is; otherwise each node's own angle is carried through
  // the linear part of the transform.
  const std::optional<double> custom = clone_fill_angle();
  const bool flip = flip_angle();
  for (host::Element target : copy.descendants(true)) {
    // Only embroiderable nodes with a fill get an angle.
    if (!is_embroiderable(target) || !has_fill(target)) continue;
    double angle = 0.0;
    if (custom) {
      angle = *custom;
    } else {
      double own = 0.0;
      // The first number of velunda:angle is used; missing or unreadable text counts as 0.
      if (auto text = target.get("velunda:angle")) {
        auto values = string_to_floats(*text);
        if (!values.empty() && std::isfinite(values.front())) own = values.front();
      }
      const double radians = -own * std::numbers::pi / 180.0;
      // Angles are turned as direction vectors so mirroring works. Example: own 30° under
      // scale(−1, 1) gives the vector (0.866, −0.5) turned to (−0.866, −0.5), atan2 of which is
      // −150°, so the angle becomes 150°.
      host::Vector2d direction = transform.apply_linear({std::cos(radians), std::sin(radians)});
      // A transform that squashes the direction to nothing leaves the angle at 0.
      if (std::hypot(direction.x, direction.y) > 1e-12) {
        angle = -std::atan2(direction.y, direction.x) * 180.0 / std::numbers::pi;
      }
    }
    if (flip) angle = -angle;
    // Rounded to six decimals so tiny floating errors do not show in the attribute.
    angle = std::round(angle * 1e6) / 1e6;
    if (angle == 0.0) angle = 0.0;  // no "-0"
    target.set("velunda:angle", shortest_number_text(angle));
  }
}

Clone::ClonedElements Clone::clone_elements() const {
  // The copy is always the first resolved node; the others are command copies.
  std::vector<host::Element> resolved = resolve_clone(true);
  host::Element copy = resolved.front();
  // The scope owns the nodes before any element is made, so an exception while making elements
  // still removes them.
  ClonedElements scope(std::move(resolved));
  // Only the copy holds objects; the command groups hold symbols.
  for (host::Element found : iterate_nodes(copy)) {
    for (auto& element : node_to_elements(found)) scope.elements.push_back(std::move(element));
  }
  return scope;
}

// ------------------------------------------------------------ geometry

Point Clone::center() const {
  // An empty or unreadable bounding box gives the origin.
  try {
    host::BoundingBox box = node.bounding_box();
    if (!box.empty()) return {box.center().x, box.center().y};
  } catch (const std::exception&) {
  }
  return {0.0, 0.0};
}

const geos::Geometry& Clone::shape() const {
  // Built once and kept for the life of this object; later changes to the clone are not seen.
  if (!shape_) {
    try {
      host::BoundingBox box = node.bounding_box();
      if (box.empty()) {
        shape_ = geos::Geometry::empty(geos::GeometryType::LineString);
      } else {
        shape_ = geos::Geometry::line_string({{box.left(), box.top()},
                                              {box.right(), box.top()},
                                              {box.right(), box.bottom()},
                                              {box.left(), box.bottom()},
                                              {box.left(), box.top()}});
      }
    } catch (const std::exception&) {
      shape_ = geos::Geometry::empty(geos::GeometryType::LineString);
    }
  }
  return *shape_;
}

const Clone::Summary& Clone::summary() const {
  if (!summary_) {
    Summary summary;
    // Building the summary makes and drops a full copy. A disabled or self-referring clone answers
    // with the defaults: no first stitch and neither flag set.
    if (clone_enabled() && !refers_to_itself()) {
      try {
        ClonedElements scope = clone_elements();
        if (!scope.elements.empty()) {
          // The first cloned element decides how the clone starts and the last decides how it
          // ends.
          summary.first_stitch = scope.elements.front()->first_stitch();
          summary.uses_previous_stitch = scope.elements.front()->uses_previous_stitch();
          summary.uses_next_element = scope.elements.back()->uses_next_element();
        }
      } catch (const VelundaException&) {
        // Stitching reports the problem; a query has no answer.
      }
    }
    // Stored even when empty, so a failing clone is not resolved again on every query.
    summary_ = summary;
  }
  return *summary_;
}

std::optional<Point> Clone::first_stitch() const { return summary().first_stitch; }
bool Clone::uses_previous_stitch() const { return summary().uses_previous_stitch; }
bool Clone::uses_next_element() const { return summary().uses_next_element; }

// ------------------------------------------------------------ stitching

std::vector<StitchGroup> Clone::to_stitch_groups(const StitchGroup* last_stitch_group,
                                                 const EmbroideryElement* next_element) {
  // A disabled clone produces no stitches.
  if (!clone_enabled()) return {};
  ClonedElements scope = clone_elements();
  std::vector<StitchGroup> groups;
  // Only groups with stitches become the previous group, so an empty group does not hide where the
  // last stitch was.
  std::optional<StitchGroup> last;
  if (last_stitch_group != nullptr) last = *last_stitch_group;
  auto& elements = scope.elements;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    check_stop_flag();
    // Inside the clone each element sees the next cloned element; the last one sees the caller's
    // next element.
    const EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : next_element;
    std::vector<StitchGroup> produced = elements[i]->embroider(last ? &*last : nullptr, next);
    for (auto& group : produced) {
      if (!group.stitches.empty()) last = group;
      groups.push_back(std::move(group));
    }
  }
  return groups;
}

void Clone::add_cache_key_data(CacheKeyGenerator& key, const std::optional<Point>& previous_stitch,
                               const EmbroideryElement* next_element) const {
  // A use has no path: its placement must be part of the key, or a moved
  // clone would get the stitches of its old place.
  host::Transform placement = node.composed_transform() *
                              host::Transform::translate(length_attribute(node, "x"), length_attribute(node, "y"));
  // All six matrix entries go into the key.
  key.update(std::vector<double>{placement.a, placement.b, placement.c, placement.d, placement.e, placement.f});
  std::vector<std::string> keys;
  host::Element source = node.href_target();
  // The source's own elements are keyed with clones turned into their shapes, so editing the
  // source changes the clone's key; a missing or self-referring source adds an empty list.
  if (source && !refers_to_itself()) {
    std::vector<host::Element> nodes = is_embroiderable(source) ? std::vector<host::Element>{source}
                                                                : source.descendants();
    for (host::Element n : nodes) {
      try {
        // A node whose elements cannot be made adds no keys, and the others still count.
        for (const auto& element : node_to_elements(n, true)) {
          keys.push_back(element->get_cache_key(previous_stitch, next_element));
        }
      } catch (const std::exception&) {
      }
    }
  }
  key.update(keys);
}

// ------------------------------------------------------------ validation

ValidationMessages Clone::validation_errors() const {
  // Only a reference to itself is reported here; other resolve problems show up when stitching.
  ValidationMessages errors;
  if (refers_to_itself()) errors.push_back(std::make_unique<RecursiveCloneError>(center()));
  return errors;
}

ValidationMessages Clone::validation_warnings() const {
  ValidationMessages warnings;
  // Every clone adds one warning at its centre.
  warnings.push_back(std::make_unique<CloneWarning>(center()));
  return warnings;
}

}  // namespace velunda
