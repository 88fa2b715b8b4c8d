// Element: a non-owning, copyable handle on one element node of a Document,
// with typed tests, attributes, ids, tree navigation and editing, styles,
// transforms and geometry. Handles must not outlive their document, and a
// handle on a removed element must not be used again.
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/bounding_box.hpp"
#include "host/path.hpp"
#include "host/style.hpp"
#include "host/transform.hpp"

struct _xmlNode;
struct _xmlDoc;

namespace velunda::host {

class Document;
class OwnedElement;
struct ChildRange;

// What an element is. SVG elements are recognised by local name in the SVG
// namespace (or without namespace, as some hand-written files have).
enum class Tag {
  Unknown,
  Svg,
  Group,
  Link,
  Switch,
  Path,
  Rect,
  Circle,
  Ellipse,
  Line,
  Polyline,
  Polygon,
  Use,
  Symbol,
  Text,
  Tspan,
  TextPath,
  FlowRoot,
  Image,
  Title,
  Desc,
  Defs,
  Metadata,
  StyleSheet,  // svg:style
  LinearGradient,
  RadialGradient,
  Stop,
  ClipPath,
  Mask,
  Marker,
  Pattern,
  Filter,
  FilterPrimitive,  // every svg:fe* element
  ForeignObject,
  Script,
  NamedView,  // sodipodi:namedview
  Guide,      // sodipodi:guide
  PathEffect  // inkscape:path-effect
};

class Element {
 public:
  using Node = _xmlNode*;

  Element() = default;
  // `node` must be an element node (or null).
  explicit Element(Node node) : node_(node) {}

  Node node() const { return node_; }
  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const Element& o) const { return node_ == o.node_; }

  // ------------------------------------------------------------ kind
  Tag tag() const;
  bool is(Tag tag) const { return this->tag() == tag; }
  // A group whose inkscape:groupmode is "layer".
  bool is_layer() const;
  // path, rect, circle, ellipse, line, polyline, polygon.
  bool is_shape() const;
  std::string local_name() const;
  std::string namespace_uri() const;
  // "svg:path", "inkscape:path-effect", "{uri}name" for unregistered URIs.
  std::string tag_name() const;

  // ------------------------------------------------------------ attributes
  // Names are "local", "prefix:local" (prefixes of the namespace map) or
  // "{uri}local".
  std::optional<std::string> get(std::string_view name) const;
  std::string get(std::string_view name, std::string_view fallback) const;
  bool has(std::string_view name) const;
  // Declares the namespace on the root (with its registered prefix) when it
  // is not yet in scope.
  void set(std::string_view name, std::string_view value) const;
  bool remove_attribute(std::string_view name) const;
  // All attributes in document order as ("prefix:local" or "local", value).
  std::vector<std::pair<std::string, std::string>> attributes() const;

  // ------------------------------------------------------------ ids and labels
  std::optional<std::string> id() const;
  // The id, assigning a fresh unique one (prefixed by the local name) when
  // the element has none.
  std::string get_id() const;
  void set_id(std::string_view id) const;
  // Gives the element a fresh unique id starting with `prefix`; returns it.
  std::string set_unique_id(std::string_view prefix) const;
  // inkscape:label, empty when absent.
  std::string label() const;
  void set_label(std::string_view label) const;

  // ------------------------------------------------------------ tree
  Element parent() const;
  Element root() const;
  Document& document() const;
  Element first_child() const;
  Element last_child() const;
  Element next_sibling() const;
  Element previous_sibling() const;
  // Position among the parent's element children.
  std::size_t index() const;

  // Element children in document order (text and comments skipped).
  ChildRange children() const;
  std::vector<Element> child_list() const;
  // All elements below this one in document order (pre-order).
  std::vector<Element> descendants(bool include_self = false) const;
  // Visits every element below this one in document order; the visitor
  // returns false to skip an element's subtree.
  void walk(const std::function<bool(Element)>& visit, bool include_self = false) const;
  // Parent first, up to the root.
  std::vector<Element> ancestors() const;
  bool is_ancestor_of(Element other) const;

  // ------------------------------------------------------------ editing
  // Moving an attached element detaches it from its old place first.
  Element append(OwnedElement&& child) const;
  Element append(Element child) const;
  Element insert(std::size_t index, OwnedElement&& child) const;
  Element insert(std::size_t index, Element child) const;
  Element add_next(OwnedElement&& sibling) const;
  Element add_next(Element sibling) const;
  Element add_previous(OwnedElement&& sibling) const;
  Element add_previous(Element sibling) const;
  // Creates and appends a new child element named `name` ("svg:path").
  Element add_child(std::string_view name) const;
  // Deletes the element and its subtree.
  void remove() const;
  // Takes the element out of the tree without freeing it.
  OwnedElement detach() const;
  // Puts `replacement` in this element's place and deletes this element.
  Element replace_with(OwnedElement&& replacement) const;
  // A deep copy, not in the tree yet (ids copied as they are).
  OwnedElement copy() const;
  // A deep copy inserted right after this element, with fresh ids on the
  // copy and its descendants that had an id.
  Element duplicate() const;

  // ------------------------------------------------------------ content
  // The element that href or xlink:href ("#id") points to; null when none.
  Element href_target() const;
  // The text of the element's own first text node(s), nullopt when none.
  std::optional<std::string> text() const;
  // Replaces the element's text and child text nodes (elements are kept).
  void set_text(std::string_view text) const;
  // All text below the element in document order (tspans included).
  std::string text_content() const;

  // ------------------------------------------------------------ styles
  // The style attribute.
  Style style() const;
  // Writes the style attribute (removed when the style is empty).
  void set_style(const Style& style) const;
  // The element's own cascade: presentation attributes, then matching sheet
  // rules by specificity and order, then the style attribute; !important
  // declarations of sheets and the style attribute win over normal ones.
  Style cascaded_style() const;
  // The cascade with inheritance: inherited properties (fill, stroke, ...)
  // come from the parent when the element has none; "inherit" takes the
  // parent's value for any property.
  Style specified_style() const;
  std::optional<std::string> style_value(std::string_view property) const;
  // False when this element or an ancestor has display:none.
  bool is_displayed() const;
  // is_displayed() and the specified visibility is not hidden/collapse.
  bool is_visible() const;

  // ------------------------------------------------------------ transforms and geometry
  // The transform attribute (Transform::parse_lenient: garbage is identity).
  Transform transform() const;
  // Writes the transform attribute (removed for the identity).
  void set_transform(const Transform& transform) const;
  // Own transform composed with those of all ancestors: element to document.
  Transform composed_transform() const;
  // The ancestors' transforms only: parent's coordinates to document.
  Transform parent_transform() const;
  // The outline of a shape in its own coordinates (rect with rounded
  // corners, circle, ellipse, line, polyline, polygon, path); empty for
  // other elements. Broken path data keeps its part before the fault.
  Path path() const;
  // The geometric bounding box (stroke not included) in document
  // coordinates. Groups unite their rendered children, a use its target,
  // images their rectangle; text gives only its anchor points.
  BoundingBox bounding_box() const;
  // The same with `to_document` mapping the parent's coordinates.
  BoundingBox bounding_box(const Transform& to_document) const;
  // Replaces a shape by an svg:path with the same outline and the other
  // attributes; a path returns itself. ValueError for other elements.
  Element to_path_element() const;

 private:
  Node node_ = nullptr;
};

// Iterates the element children of an element.
class ChildIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Element;
  using difference_type = std::ptrdiff_t;
  using pointer = const Element*;
  using reference = Element;
  ChildIterator() = default;
  explicit ChildIterator(Element e) : current_(e) {}
  Element operator*() const { return current_; }
  ChildIterator& operator++() {
    current_ = current_.next_sibling();
    return *this;
  }
  ChildIterator operator++(int) {
    auto copy = *this;
    ++*this;
    return copy;
  }
  bool operator==(const ChildIterator& o) const { return current_ == o.current_; }

 private:
  Element current_;
};

struct ChildRange {
  Element first;
  ChildIterator begin() const { return ChildIterator(first); }
  ChildIterator end() const { return ChildIterator(); }
};

inline ChildRange Element::children() const {
  return {first_child()};
}

// An element node that is not (yet) in the tree, freed with this object
// unless it is inserted. Keeps its document's XML alive.
class OwnedElement {
 public:
  OwnedElement() = default;
  OwnedElement(std::shared_ptr<_xmlDoc> doc, Element::Node node) : doc_(std::move(doc)), element_(node) {}
  OwnedElement(OwnedElement&& o) noexcept
      : doc_(std::move(o.doc_)), element_(std::exchange(o.element_, {})) {}
  OwnedElement& operator=(OwnedElement&& o) noexcept;
  ~OwnedElement();

  Element get() const { return element_; }
  const Element* operator->() const { return &element_; }
  explicit operator bool() const { return static_cast<bool>(element_); }
  // Gives up ownership (the caller put the node somewhere).
  Element release() { return std::exchange(element_, {}); }

 private:
  void reset();
  std::shared_ptr<_xmlDoc> doc_;
  Element element_;
};

}  // namespace velunda::host

template <>
struct std::hash<velunda::host::Element> {
  std::size_t operator()(const velunda::host::Element& e) const noexcept {
    return std::hash<const void*>()(e.node());
  }
};
