// Element transforms, shape outlines as path data, bounding boxes and the
// conversion of shapes to path elements.
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "host/document.hpp"
#include "host/drawn_subpaths.hpp"
#include "host/element.hpp"
#include "host/numbers.hpp"
#include "host/units.hpp"

namespace velunda::host {

namespace {

// A length attribute in user units; absent or unreadable values (and
// percentages, which need a viewport) give `fallback`.
double length(const Element& e, std::string_view name, double fallback = 0.0) {
  auto text = e.get(name);
  if (!text) return fallback;
  try {
    // Unreadable text makes parse_length_with_units throw ValueError, caught below. The number is
    // then scaled by the unit's pixel factor.
    auto [value, unit] = parse_length_with_units(*text);
    if (unit == "%") return fallback;
    return value * *pixels_per_unit(unit);
  } catch (const ValueError&) {
    return fallback;
  }
}

std::optional<double> optional_length(const Element& e, std::string_view name) {
  // NaN is the fallback, so absent, percentage and unreadable values all come out as nullopt,
  // while an explicit "0" stays 0.
  const double value = length(e, name, std::nan(""));
  if (std::isnan(value)) return std::nullopt;
  return value;
}

// An SVG elliptical arc with rotation 0, large-arc flag 0 and sweep flag 1. Every shape below
// joins such arcs, each covering at most a quarter turn.
PathCommand arc(double rx, double ry, Vector2d to) {
  return {'A', {rx, ry, 0, 0, 1, to.x, to.y}};
}

Path rect_path(const Element& e) {
  const double x = length(e, "x"), y = length(e, "y");
  const double w = length(e, "width"), h = length(e, "height");
  // A zero or negative width or height gives an empty path, so nothing is drawn.
  if (w <= 0 || h <= 0) return {};
  // Missing or negative radii take the other one; both are limited to half
  // the side.
  auto rx = optional_length(e, "rx"), ry = optional_length(e, "ry");
  if (rx && *rx < 0) rx.reset();
  if (ry && *ry < 0) ry.reset();
  // For example, rx="5" with no ry gives 5 and 5. Both radii negative gives 0, which means square
  // corners.
  double rxv = rx ? *rx : (ry ? *ry : 0.0);
  double ryv = ry ? *ry : rxv;
  // Clamping example: w=10 with rx=8 gives rxv=5.
  rxv = std::min(rxv, w / 2), ryv = std::min(ryv, h / 2);
  Path p;
  if (rxv <= 0 || ryv <= 0) {
    // Square corners: the outline runs clockwise from the top-left corner.
    p.move_to({x, y}).line_to({x + w, y}).line_to({x + w, y + h}).line_to({x, y + h}).close();
    return p;
  }
  // The arcs are appended straight to the command list, between builder calls that return the same
  // path.
  auto& c = p.commands();
  // Straight sides vanish when the radius takes the whole side.
  p.move_to({x + rxv, y});
  // When the radius is exactly half the side, this line would have zero length and is skipped.
  // Trace: x=y=0, w=h=10, rx=5 starts at (5,0) and arcs through (10,5), (5,10) and (0,5) back to
  // (5,0), which is a circle.
  if (w > 2 * rxv) p.line_to({x + w - rxv, y});
  c.push_back(arc(rxv, ryv, {x + w, y + ryv}));
  if (h > 2 * ryv) p.line_to({x + w, y + h - ryv});
  c.push_back(arc(rxv, ryv, {x + w - rxv, y + h}));
  if (w > 2 * rxv) p.line_to({x + rxv, y + h});
  c.push_back(arc(rxv, ryv, {x, y + h - ryv}));
  if (h > 2 * ryv) p.line_to({x, y + ryv});
  c.push_back(arc(rxv, ryv, {x + rxv, y}));
  p.close();
  return p;
}

// Four quarter arcs from the rightmost point, through the bottom, left and top points (y grows
// downwards). A non-positive radius gives an empty path.
Path ellipse_path(double cx, double cy, double rx, double ry) {
  if (rx <= 0 || ry <= 0) return {};
  Path p;
  p.move_to({cx + rx, cy});
  auto& c = p.commands();
  c.push_back(arc(rx, ry, {cx, cy + ry}));
  c.push_back(arc(rx, ry, {cx - rx, cy}));
  c.push_back(arc(rx, ry, {cx, cy - ry}));
  c.push_back(arc(rx, ry, {cx + rx, cy}));
  p.close();
  return p;
}

Path points_path(const Element& e, bool closed) {
  // An odd count drops the last number, as renderers do.
  const std::string text = e.get("points", "");
  std::vector<Vector2d> points;
  std::size_t pos = 0;
  std::string_view view = text;
  // Any run of white space and commas separates numbers. Reading stops at the first token that is
  // not a number, keeping the pairs read before it. For example, "0,0 10,0 10" gives two points
  // and "0 0 a 5 5" gives one.
  while (true) {
    while (pos < view.size() && (is_svg_space(view[pos]) || view[pos] == ',')) ++pos;
    auto x = read_number(view, pos);
    if (!x) break;
    while (pos < view.size() && (is_svg_space(view[pos]) || view[pos] == ',')) ++pos;
    auto y = read_number(view, pos);
    if (!y) break;
    points.push_back({*x, *y});
  }
  // Polygons pass closed=true and polylines pass false.
  return Path::from_points(points, closed);
}

// Children that are drawn (and so count for the bounding box of a group).
bool is_rendered(Tag tag) {
  // Symbol and every tag not listed here count as not drawn. A symbol adds to a box only through a
  // use that refers to it.
  switch (tag) {
    case Tag::Group:
    case Tag::Link:
    case Tag::Switch:
    case Tag::Svg:
    case Tag::Path:
    case Tag::Rect:
    case Tag::Circle:
    case Tag::Ellipse:
    case Tag::Line:
    case Tag::Polyline:
    case Tag::Polygon:
    case Tag::Use:
    case Tag::Text:
    case Tag::Image:
    case Tag::FlowRoot:
      return true;
    default:
      return false;
  }
}

// Declared ahead because box_of and children_box call each other.
BoundingBox box_of(const Element& e, const Transform& to_document, int depth);

// m is e's full transform to the document, which becomes each child's parent transform. Depth is
// passed on unchanged, since only use references deepen it.
BoundingBox children_box(const Element& e, const Transform& m, int depth) {
  BoundingBox box;
  for (Element child : e.children())
    if (is_rendered(child.tag())) box |= box_of(child, m, depth);
  return box;
}

// Glyphs are not measured. Only the first x and first y of the text element and of each nested
// tspan or textPath add a point, so the box spans anchor points and may be a single point. An
// element with only one of x and y adds nothing.
void include_text_anchors(const Element& e, const Transform& m, BoundingBox& box) {
  if (auto x = e.get("x"), y = e.get("y"); x && y) {
    auto xs = parse_number_list(*x), ys = parse_number_list(*y);
    if (xs && ys && !xs->empty() && !ys->empty()) box.include(m.apply(xs->front(), ys->front()));
  }
  for (Element child : e.children())
    if (child.is(Tag::Tspan) || child.is(Tag::TextPath))
      include_text_anchors(child, m * child.transform(), box);
}

BoundingBox box_of(const Element& e, const Transform& to_document, int depth) {
  // A use chain deeper than this is a reference cycle.
  if (depth > 32) return {};
  // to_document maps the parent's coordinates. Composing e's own transform gives the map from e's
  // coordinates to the document.
  const Transform m = to_document * e.transform();
  // The outline is transformed before it is measured, so a rotated shape gets the box of its
  // rotated outline.
  if (e.is_shape()) return e.path().transformed(m).bounding_box();
  switch (e.tag()) {
    case Tag::Group:
    case Tag::Link:
    case Tag::Switch:
    case Tag::Svg:
    case Tag::Symbol:
      return children_box(e, m, depth);
    case Tag::Use: {
      Element target = e.href_target();
      // A use that points at itself or at one of its ancestors would measure itself without end,
      // so it gives an empty box.
      if (!target || target.is_ancestor_of(e) || target == e) return {};
      // The use's x and y act inside the use's own transform.
      const Transform placed = m * Transform::translate(length(e, "x"), length(e, "y"));
      // children_box does not apply the container's own transform, so the symbol's transform is
      // composed here. Other targets get theirs inside box_of.
      if (target.is(Tag::Symbol)) return children_box(target, placed * target.transform(), depth + 1);
      return box_of(target, placed, depth + 1);
    }
    case Tag::Image: {
      const double w = length(e, "width"), h = length(e, "height");
      if (w <= 0 || h <= 0) return {};
      const double x = length(e, "x"), y = length(e, "y");
      BoundingBox box;
      // All four corners are transformed, so a rotated image gets the box of the rotated
      // rectangle.
      for (Vector2d p : {Vector2d{x, y}, Vector2d{x + w, y}, Vector2d{x, y + h}, Vector2d{x + w, y + h}})
        box.include(m.apply(p));
      return box;
    }
    case Tag::Text: {
      BoundingBox box;
      include_text_anchors(e, m, box);
      return box;
    }
    default:
      return {};
  }
}

}  // namespace

Transform Element::transform() const {
  auto text = get("transform");
  // No transform attribute means identity.
  return text ? Transform::parse_lenient(*text) : Transform();
}

void Element::set_transform(const Transform& transform) const {
  // An identity transform removes the attribute rather than writing one.
  if (transform.is_identity(0))
    remove_attribute("transform");
  else
    set("transform", transform.to_string());
}

Transform Element::parent_transform() const {
  Transform result;
  std::vector<Element> chain = ancestors();
  // ancestors() lists the nearest ancestor first, as specified_style also assumes, so walking it
  // backwards composes from the root: root * ... * parent.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) result *= it->transform();
  return result;
}

Transform Element::composed_transform() const {
  return parent_transform() * transform();
}

// The outline is in the element's own coordinates, and the element's transform is not applied.
Path Element::path() const {
  switch (tag()) {
    case Tag::Path:
      // Subpaths that draw nothing (a lone or trailing moveto) would become
      // points that every reader of the outline has to step around.
      return drawn_subpaths(Path::parse_lenient(get("d", "")));
    case Tag::Rect:
      return rect_path(*this);
    case Tag::Circle: {
      // A zero or negative r gives an empty path through ellipse_path.
      const double r = length(*this, "r");
      return ellipse_path(length(*this, "cx"), length(*this, "cy"), r, r);
    }
    case Tag::Ellipse: {
      // SVG 2: a missing radius takes the other one ("auto").
      auto rx = optional_length(*this, "rx"), ry = optional_length(*this, "ry");
      // rx="4" with no ry gives 4 and 4. Unlike rect, negative radii are not dropped here; they
      // reach ellipse_path, which returns an empty path.
      const double rxv = rx ? *rx : ry.value_or(0), ryv = ry ? *ry : rxv;
      return ellipse_path(length(*this, "cx"), length(*this, "cy"), rxv, ryv);
    }
    case Tag::Line: {
      Path p;
      // A missing coordinate counts as 0.
      p.move_to({length(*this, "x1"), length(*this, "y1")})
          .line_to({length(*this, "x2"), length(*this, "y2")});
      return p;
    }
    case Tag::Polyline:
      return points_path(*this, false);
    case Tag::Polygon:
      return points_path(*this, true);
    default:
      return {};
  }
}

BoundingBox Element::bounding_box(const Transform& to_document) const {
  // The caller supplies the transform of the parent's coordinate system.
  return box_of(*this, to_document, 0);
}

BoundingBox Element::bounding_box() const {
  // The ancestors' composed transform places the box in document coordinates.
  return box_of(*this, parent_transform(), 0);
}

Element Element::to_path_element() const {
  if (is(Tag::Path)) return *this;
  // ValueError tells the caller that the element has no outline to convert.
  if (!is_shape()) throw ValueError("<" + local_name() + "> is not a shape and has no path");
  static const std::array<std::string_view, 14> geometric = {
      "x", "y", "width", "height", "rx", "ry", "cx", "cy", "r", "x1", "y1", "x2", "y2", "points"};
  // d is built before the node changes, because path() reads the geometric attributes that are
  // removed below.
  const std::string d = path().to_string(8);
  // Option 2 copies attributes and namespaces but no children; children
  // (title, desc ...) move over below.
  xmlNode* node = xmlDocCopyNode(node_, node_->doc, 2);
  if (!node) throw std::bad_alloc();
  // The copy is wrapped as an element of the same document so that replace_with can take it over.
  OwnedElement replacement(document().doc_, node);
  xmlNodeSetName(node, reinterpret_cast<const xmlChar*>("path"));
  // Only geometric attributes go. id, style and transform stay, and a kept transform still places
  // d, which is in the element's own coordinates.
  for (std::string_view name : geometric) replacement->remove_attribute(name);
  replacement->set("d", d);
  // Each pass moves the first remaining child, in document order, until the old element has none.
  while (xmlNode* child = node_->children) {
    xmlUnlinkNode(child);
    xmlAddChild(node, child);
  }
  return replace_with(std::move(replacement));
}

}  // namespace velunda::host
