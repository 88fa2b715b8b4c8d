// Element kinds, attributes, ids and tree editing.
#include "host/element.hpp"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "host/document.hpp"
#include "host/errors.hpp"
#include "host/namespaces.hpp"
#include "host/xml_helpers.hpp"

namespace velunda::host {

using detail::chars;
using detail::xml_chars;

namespace {

// False for a null name; otherwise an exact, case-sensitive byte comparison.
bool same(const xmlChar* a, std::string_view b) {
  return a && std::string_view(chars(a)) == b;
}

Tag svg_tag(std::string_view name) {
  // Built once on first use; look-ups are case-sensitive, so "Path" or "RECT" falls through to
  // Unknown.
  static const std::unordered_map<std::string_view, Tag> table = {
      {"svg", Tag::Svg},
      {"g", Tag::Group},
      {"a", Tag::Link},
      {"switch", Tag::Switch},
      {"path", Tag::Path},
      {"rect", Tag::Rect},
      {"circle", Tag::Circle},
      {"ellipse", Tag::Ellipse},
      {"line", Tag::Line},
      {"polyline", Tag::Polyline},
      {"polygon", Tag::Polygon},
      {"use", Tag::Use},
      {"symbol", Tag::Symbol},
      {"text", Tag::Text},
      {"tspan", Tag::Tspan},
      {"textPath", Tag::TextPath},
      {"flowRoot", Tag::FlowRoot},
      {"image", Tag::Image},
      {"title", Tag::Title},
      {"desc", Tag::Desc},
      {"defs", Tag::Defs},
      {"metadata", Tag::Metadata},
      {"style", Tag::StyleSheet},
      {"linearGradient", Tag::LinearGradient},
      {"radialGradient", Tag::RadialGradient},
      {"stop", Tag::Stop},
      {"clipPath", Tag::ClipPath},
      {"mask", Tag::Mask},
      {"marker", Tag::Marker},
      {"pattern", Tag::Pattern},
      {"filter", Tag::Filter},
      {"foreignObject", Tag::ForeignObject},
      {"script", Tag::Script},
  };
  if (auto it = table.find(name); it != table.end()) return it->second;
  // Any "fe" name whose third character is an uppercase ASCII letter counts as a filter primitive:
  // "feGaussianBlur" and "feFlood" match, but "fe" and "feather" do not.
  if (name.size() > 2 && name[0] == 'f' && name[1] == 'e' && name[2] >= 'A' && name[2] <= 'Z')
    return Tag::FilterPrimitive;
  return Tag::Unknown;
}

// The attribute node named `name`, matched on local name and namespace URI.
xmlAttr* find_attribute(xmlNode* node, std::string_view name) {
  if (!node) return nullptr;
  // A plain name such as "width" matches only an attribute with no namespace, never a namespaced
  // attribute with the same local name.
  if (name.find(':') == std::string_view::npos && (name.empty() || name.front() != '{')) {
    for (xmlAttr* a = node->properties; a; a = a->next)
      if (!a->ns && same(a->name, name)) return a;
    return nullptr;
  }
  // An empty URI after resolving means only attributes without a namespace can match.
  const QualifiedName q = resolve_name(name);
  for (xmlAttr* a = node->properties; a; a = a->next) {
    if (!same(a->name, q.local)) continue;
    if (q.uri.empty() ? !a->ns : (a->ns && same(a->ns->href, q.uri))) return a;
  }
  return nullptr;
}

// The registered prefix takes precedence over the prefix the document declared. A
// default-namespace SVG name stays bare; an unregistered URI keeps the document's own prefix, or
// falls back to "{uri}local" when it has none.
std::string display_name(const xmlNs* ns, const xmlChar* local) {
  if (!ns || !ns->href) return chars(local);
  if (auto prefix = namespace_prefix(chars(ns->href))) {
    if (*prefix == "svg" && !ns->prefix) return chars(local);
    return *prefix + ":" + chars(local);
  }
  if (ns->prefix) return std::string(chars(ns->prefix)) + ":" + chars(local);
  return "{" + std::string(chars(ns->href)) + "}" + chars(local);
}

Document* document_of(xmlNode* node) {
  // The owning Document is read from the xmlDoc's _private slot; the result is null when the node
  // has no doc or that slot is empty.
  return node && node->doc ? static_cast<Document*>(node->doc->_private) : nullptr;
}

void check_insertable(xmlNode* target, xmlNode* node) {
  if (!target) throw std::logic_error("inserting into a null element");
  if (node->doc != target->doc)
    throw std::logic_error("element of another document: use Document::import_element");
  // Walking up from the target: if `node` is the target or any of its ancestors, inserting it
  // would create a cycle.
  for (xmlNode* p = target; p; p = p->parent)
    if (p == node) throw ValueError("an element cannot be inserted into itself or its descendants");
}

}  // namespace

// ------------------------------------------------------------------ kind

Tag Element::tag() const {
  if (!node_) return Tag::Unknown;
  const xmlNs* ns = node_->ns;
  const std::string_view name = chars(node_->name);
  // An element with no namespace is looked up as SVG too. SVG local names in any other namespace
  // give Unknown, except for the three sodipodi and inkscape kinds below.
  if (!ns || same(ns->href, SVG_NAMESPACE)) return svg_tag(name);
  if (same(ns->href, SODIPODI_NAMESPACE)) {
    if (name == "namedview") return Tag::NamedView;
    if (name == "guide") return Tag::Guide;
  } else if (same(ns->href, INKSCAPE_NAMESPACE) && name == "path-effect") {
    return Tag::PathEffect;
  }
  return Tag::Unknown;
}

bool Element::is_layer() const {
  // Comparing with an optional makes a missing groupmode count as not a layer.
  return is(Tag::Group) && get("inkscape:groupmode") == std::optional<std::string>("layer");
}

bool Element::is_shape() const {
  switch (tag()) {
    case Tag::Path:
    case Tag::Rect:
    case Tag::Circle:
    case Tag::Ellipse:
    case Tag::Line:
    case Tag::Polyline:
    case Tag::Polygon:
      return true;
    default:
      return false;
  }
}

std::string Element::local_name() const {
  return node_ ? chars(node_->name) : "";
}

std::string Element::namespace_uri() const {
  return node_ && node_->ns && node_->ns->href ? chars(node_->ns->href) : "";
}

std::string Element::tag_name() const {
  if (!node_) return "";
  // An element without a namespace is still reported with the "svg:" prefix.
  if (!node_->ns) return "svg:" + local_name();
  const std::string name = display_name(node_->ns, node_->name);
  // A display name with neither a colon nor a brace comes from the default SVG namespace, so it
  // also gets "svg:".
  return name.find(':') == std::string::npos && name.front() != '{' ? "svg:" + name : name;
}

// ------------------------------------------------------------------ attributes

std::optional<std::string> Element::get(std::string_view name) const {
  if (const xmlAttr* a = find_attribute(node_, name)) return detail::attribute_value(a);
  return std::nullopt;
}

std::string Element::get(std::string_view name, std::string_view fallback) const {
  if (const xmlAttr* a = find_attribute(node_, name)) return detail::attribute_value(a);
  return std::string(fallback);
}

bool Element::has(std::string_view name) const {
  return find_attribute(node_, name) != nullptr;
}

void Element::set(std::string_view name, std::string_view value) const {
  // Copied because a string_view need not be NUL-terminated, while libxml2 needs a C string.
  const std::string text(value);
  if (name == "id") {
    // Routed through set_id so the document's id index learns both the old id and the new one.
    set_id(value);
    return;
  }
  const QualifiedName q = resolve_name(name);
  xmlNs* ns = q.uri.empty() ? nullptr : detail::ensure_namespace(node_, q.uri);
  xmlSetNsProp(node_, ns, xml_chars(q.local.c_str()), xml_chars(text.c_str()));
  if (Document* d = document_of(node_)) {
    d->note_changed();
    // A change on a style element is also reported as a structure change.
    if (is(Tag::StyleSheet)) d->note_structure_changed();
  }
}

bool Element::remove_attribute(std::string_view name) const {
  xmlAttr* a = find_attribute(node_, name);
  if (!a) return false;
  // Only the exact name "id" counts. Removing it is reported as a structure change so the id index
  // drops the entry.
  const bool is_id = name == "id";
  xmlRemoveProp(a);
  if (Document* d = document_of(node_)) {
    d->note_changed();
    if (is_id) d->note_structure_changed();
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> Element::attributes() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (xmlAttr* a = node_ ? node_->properties : nullptr; a; a = a->next)
    out.emplace_back(display_name(a->ns, a->name), detail::attribute_value(a));
  return out;
}

// ------------------------------------------------------------------ ids and labels

std::optional<std::string> Element::id() const {
  return get("id");
}

std::string Element::get_id() const {
  if (auto current = id()) return *current;
  // An element without an id gets a fresh one prefixed by its local name and keeps it; for
  // example, a rect gets document().unique_id("rect").
  return set_unique_id(local_name());
}

void Element::set_id(std::string_view new_id) const {
  // The old id is read before the write, so the document can drop the old index entry. An element
  // with no id passes "".
  const std::string old_id = get("id", "");
  const std::string text(new_id);
  xmlSetNsProp(node_, nullptr, xml_chars("id"), xml_chars(text.c_str()));
  if (Document* d = document_of(node_)) d->note_id_set(*this, old_id, new_id);
}

std::string Element::set_unique_id(std::string_view prefix) const {
  const std::string fresh = document().unique_id(prefix);
  set_id(fresh);
  return fresh;
}

std::string Element::label() const {
  return get("inkscape:label", "");
}
void Element::set_label(std::string_view label) const {
  set("inkscape:label", label);
}

// ------------------------------------------------------------------ tree

Element Element::parent() const {
  // The root element's parent is the document node, not an element, so the root gets a null
  // Element.
  return node_ && node_->parent && node_->parent->type == XML_ELEMENT_NODE ? Element(node_->parent)
                                                                           : Element();
}

Element Element::root() const {
  xmlNode* n = node_;
  while (n && n->parent && n->parent->type == XML_ELEMENT_NODE) n = n->parent;
  return Element(n);
}

Document& Element::document() const {
  return Document::of(*this);
}

Element Element::first_child() const {
  return Element(node_ ? xmlFirstElementChild(node_) : nullptr);
}
Element Element::last_child() const {
  return Element(node_ ? xmlLastElementChild(node_) : nullptr);
}
Element Element::next_sibling() const {
  return Element(node_ ? xmlNextElementSibling(node_) : nullptr);
}
Element Element::previous_sibling() const {
  return Element(node_ ? xmlPreviousElementSibling(node_) : nullptr);
}

std::size_t Element::index() const {
  std::size_t i = 0;
  // Counts only preceding element siblings (text and comments are ignored), so the cost grows with
  // the position.
  for (Element e = previous_sibling(); e; e = e.previous_sibling()) ++i;
  return i;
}

std::vector<Element> Element::child_list() const {
  std::vector<Element> out;
  for (Element e : children()) out.push_back(e);
  return out;
}

void Element::walk(const std::function<bool(Element)>& visit, bool include_self) const {
  if (!node_) return;
  if (include_self && !visit(*this)) return;
  // Iterative pre-order traversal with no stack. When visit returns false, `next` stays null and
  // that element's children are never entered.
  xmlNode* current = xmlFirstElementChild(node_);
  while (current) {
    xmlNode* next = visit(Element(current)) ? xmlFirstElementChild(current) : nullptr;
    // With no child to enter, climb until an ancestor has a next sibling. Reaching the start node
    // ends the walk. Example: start A with children B (child C) and D gives the visits B, C, D,
    // then climbs back to A and stops.
    while (!next && current && current != node_) {
      next = xmlNextElementSibling(current);
      if (!next) current = current->parent;
    }
    current = next;
  }
}

std::vector<Element> Element::descendants(bool include_self) const {
  std::vector<Element> out;
  walk(
      [&out](Element e) {
        out.push_back(e);
        return true;
      },
      include_self);
  return out;
}

std::vector<Element> Element::ancestors() const {
  std::vector<Element> out;
  for (Element e = parent(); e; e = e.parent()) out.push_back(e);
  return out;
}

bool Element::is_ancestor_of(Element other) const {
  // Strict: starting from other's parent means an element is not its own ancestor.
  for (Element e = other.parent(); e; e = e.parent())
    if (e == *this) return true;
  return false;
}

// ------------------------------------------------------------------ editing

namespace {

Element inserted(xmlNode* node) {
  // Namespaces are reconciled before the ids are read, so the moved subtree's attributes resolve
  // in their new place.
  detail::reconcile_namespaces(node);
  Document* d = document_of(node);
  if (!d) return Element(node);
  // The id index takes the new ids in rather than being rebuilt from the
  // whole document at the next look-up: a command that adds an element and
  // asks for a fresh id, over and over, would otherwise take time growing
  // with the square of the document. A new style sheet, or an id that is
  // already taken, still rebuilds everything.
  Element element(node);
  bool style_sheet = false;
  std::vector<std::pair<Element, std::string>> ids;
  // include_self is true so the inserted element's own id and kind are counted, not just its
  // descendants'.
  element.walk(
      [&](Element e) {
        if (e.is(Tag::StyleSheet)) style_sheet = true;
        if (std::optional<std::string> id = e.id()) ids.emplace_back(e, std::move(*id));
        return true;
      },
      true);
  if (style_sheet) {
    d->note_structure_changed();
  } else {
    // Each id is reported as newly set, with "" as the old value.
    for (const auto& [e, id] : ids) d->note_id_set(e, "", id);
    // The tree changed all the same: indexes derived from it are stale.
    d->note_changed();
  }
  return element;
}

xmlNode* take(Element element, xmlNode* target) {
  if (!element) throw std::logic_error("inserting a null element");
  check_insertable(target, element.node());
  // Unlinked only after the checks pass, so a rejected move leaves the element where it was.
  xmlUnlinkNode(element.node());
  return element.node();
}

xmlNode* take(OwnedElement&& owned, xmlNode* target) {
  if (!owned) throw std::logic_error("inserting an empty OwnedElement");
  check_insertable(target, owned.get().node());
  // Releasing hands the node to the tree, so the OwnedElement's destructor no longer frees it.
  return owned.release().node();
}

template <typename Child>
Element insert_at(xmlNode* parent, std::size_t index, Child&& child) {
  // The child is taken out first. If it was already a child of `parent`, the index counts the
  // siblings without it: in [a,b,c], insert(2, a) gives [b,a,c].
  xmlNode* node = take(std::forward<Child>(child), parent);
  xmlNode* reference = xmlFirstElementChild(parent);
  for (std::size_t i = 0; reference && i < index; ++i) reference = xmlNextElementSibling(reference);
  // An index at or past the number of element children appends: with two children, index 5 adds
  // the node at the end.
  if (reference)
    xmlAddPrevSibling(reference, node);
  else
    xmlAddChild(parent, node);
  return inserted(node);
}

}  // namespace

Element Element::append(OwnedElement&& child) const {
  xmlNode* node = take(std::move(child), node_);
  xmlAddChild(node_, node);
  return inserted(node);
}

Element Element::append(Element child) const {
  xmlNode* node = take(child, node_);
  xmlAddChild(node_, node);
  return inserted(node);
}

Element Element::insert(std::size_t index, OwnedElement&& child) const {
  return insert_at(node_, index, std::move(child));
}
Element Element::insert(std::size_t index, Element child) const {
  return insert_at(node_, index, child);
}

Element Element::add_next(OwnedElement&& sibling) const {
  // Checked against the parent, because the new sibling lands under it and must not be one of its
  // ancestors.
  xmlNode* node = take(std::move(sibling), node_->parent);
  xmlAddNextSibling(node_, node);
  return inserted(node);
}

Element Element::add_next(Element sibling) const {
  xmlNode* node = take(sibling, node_->parent);
  xmlAddNextSibling(node_, node);
  return inserted(node);
}

Element Element::add_previous(OwnedElement&& sibling) const {
  xmlNode* node = take(std::move(sibling), node_->parent);
  xmlAddPrevSibling(node_, node);
  return inserted(node);
}

Element Element::add_previous(Element sibling) const {
  xmlNode* node = take(sibling, node_->parent);
  xmlAddPrevSibling(node_, node);
  return inserted(node);
}

Element Element::add_child(std::string_view name) const {
  return append(document().create_element(name));
}

void Element::remove() const {
  if (!node_) return;
  if (Document* d = document_of(node_)) {
    // The selection is filtered before the subtree is freed, because handles to freed nodes would
    // dangle. Descendants are dropped through is_ancestor_of.
    d->note_structure_changed();
    // Selected elements inside the removed subtree leave the selection.
    Selection& selection = d->selection();
    std::vector<Element> kept;
    for (Element e : selection)
      if (e != *this && !is_ancestor_of(e)) kept.push_back(e);
    if (kept.size() != selection.size()) {
      selection.clear();
      for (Element e : kept) selection.add(e);
    }
  }
  xmlUnlinkNode(node_);
  xmlFreeNode(node_);
}

OwnedElement Element::detach() const {
  xmlUnlinkNode(node_);
  Document& d = document();
  d.note_structure_changed();
  // The OwnedElement shares the document's XML, so the detached node stays valid. It is freed
  // unless it is inserted again.
  return OwnedElement(d.doc_, node_);
}

Element Element::replace_with(OwnedElement&& replacement) const {
  xmlNode* node = take(std::move(replacement), node_->parent);
  // Keep the selection pointing at the element that took this place.
  Selection& selection = document().selection();
  // The selection is copied before the swap; this element's handle is then replaced by the result.
  std::vector<Element> updated(selection.begin(), selection.end());
  xmlReplaceNode(node_, node);
  // inserted() records the replacement's ids before the structure change is reported for the
  // subtree that left.
  Element result = inserted(node);
  // The replaced subtree's ids leave the document.
  document().note_structure_changed();
  selection.clear();
  for (Element& e : updated) selection.add(e == *this ? result : e);
  // Freed last: the loop above only compares node pointers, so it never touches the old node's
  // contents.
  xmlFreeNode(node_);
  return result;
}

namespace {

bool in_tree(const xmlNode* node) {
  // True when the node lies under the document's root element; detached nodes and subtrees give
  // false.
  const xmlNode* root = node->doc ? xmlDocGetRootElement(node->doc) : nullptr;
  for (; node; node = node->parent)
    if (node == root) return true;
  return false;
}

// Makes the copy of a node that is outside the tree use the namespace
// declarations of the original where those lie outside the copied subtree
// (on the root). libxml2 finds no such declaration from a detached node: it
// declares the element's namespace again under a made-up prefix
// ("default:path") and drops an attribute's namespace ("satin_column").
void share_outside_namespaces(xmlNode* original, xmlNode* copy) {
  std::vector<const xmlNs*> inside;
  // The original and the copy have the same shape, so their elements are paired by position,
  // breadth-first. Declarations found inside the original subtree are gathered in `inside` along
  // the way.
  std::vector<std::pair<xmlNode*, xmlNode*>> pairs{{original, copy}};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    for (const xmlNs* ns = pairs[i].first->nsDef; ns; ns = ns->next) inside.push_back(ns);
    xmlNode* a = xmlFirstElementChild(pairs[i].first);
    xmlNode* b = xmlFirstElementChild(pairs[i].second);
    for (; a && b; a = xmlNextElementSibling(a), b = xmlNextElementSibling(b)) pairs.emplace_back(a, b);
  }
  auto outside = [&](const xmlNs* ns) { return ns && std::find(inside.begin(), inside.end(), ns) == inside.end(); };
  for (auto [a, b] : pairs) {
    if (outside(a->ns)) b->ns = a->ns;
    xmlAttr* attr_b = b->properties;
    // Attributes are paired by position as well. The copy's attributes point back to the
    // original's declaration objects, which live above the copied subtree.
    for (xmlAttr* attr_a = a->properties; attr_a && attr_b; attr_a = attr_a->next, attr_b = attr_b->next)
      if (outside(attr_a->ns)) attr_b->ns = attr_a->ns;
  }
  // The declarations libxml2 made up on the copy's top are now unused.
  std::vector<const xmlNs*> used;
  for (auto [a, b] : pairs) {
    used.push_back(b->ns);
    for (xmlAttr* attr = b->properties; attr; attr = attr->next) used.push_back(attr->ns);
  }
  // Pointer-to-pointer unlinking from the copy's top declaration list: a declaration is kept when
  // the original declares the same prefix and URI, or when some copied element or attribute still
  // uses it.
  xmlNs** link = &copy->nsDef;
  while (xmlNs* ns = *link) {
    bool declared_by_original = false;
    for (const xmlNs* own = original->nsDef; own; own = own->next)
      declared_by_original = declared_by_original ||
                             (xmlStrEqual(own->href, ns->href) && xmlStrEqual(own->prefix, ns->prefix));
    if (!declared_by_original && std::find(used.begin(), used.end(), ns) == used.end()) {
      *link = ns->next;
      ns->next = nullptr;
      xmlFreeNs(ns);
    } else {
      link = &ns->next;
    }
  }
}

}  // namespace

OwnedElement Element::copy() const {
  // The final 1 asks for a recursive copy. A null result is treated as an allocation failure.
  xmlNode* node = xmlDocCopyNode(node_, node_->doc, 1);
  if (!node) throw std::bad_alloc();
  // Only an original outside the tree goes through the namespace sharing.
  if (!in_tree(node_)) share_outside_namespaces(node_, node);
  return OwnedElement(document().doc_, node);
}

Element Element::duplicate() const {
  OwnedElement clone = copy();
  Document& d = document();
  clone->walk(
      [&d](Element e) {
        // New ids are given before insertion, so add_next() registers ids that are not yet taken
        // instead of forcing a full rebuild. Each new id is prefixed with its element's local
        // name.
        if (e.has("id")) e.set_id(d.unique_id(e.local_name()));
        return true;
      },
      true);
  return add_next(std::move(clone));
}

// ------------------------------------------------------------------ content

Element Element::href_target() const {
  auto href = get("href");
  // A plain href takes precedence over xlink:href. Only "#" references are followed, and the whole
  // string, "#" included, is passed to get_element_by_id.
  if (!href) href = get("xlink:href");
  if (!href || !href->starts_with("#")) return {};
  return document().get_element_by_id(*href);
}

std::optional<std::string> Element::text() const {
  std::optional<std::string> out;
  // Concatenates every direct text and CDATA child, not only the first. Text inside child elements
  // is not included; an empty text node yields "".
  for (xmlNode* n = node_ ? node_->children : nullptr; n; n = n->next) {
    if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content) {
      if (!out) out.emplace();
      *out += chars(n->content);
    }
  }
  return out;
}

void Element::set_text(std::string_view text) const {
  // Only direct text and CDATA children are removed; child elements and comments stay where they
  // are.
  for (xmlNode* n = node_->children; n;) {
    xmlNode* next = n->next;
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      xmlUnlinkNode(n);
      xmlFreeNode(n);
    }
    n = next;
  }
  const std::string copy(text);
  xmlNode* node = xmlNewDocText(node_->doc, xml_chars(copy.c_str()));
  // The new text is placed before all remaining children.
  if (node_->children)
    xmlAddPrevSibling(node_->children, node);
  else
    xmlAddChild(node_, node);
  if (Document* d = document_of(node_)) {
    d->note_changed();
    if (is(Tag::StyleSheet)) d->note_structure_changed();
  }
}

std::string Element::text_content() const {
  std::string out;
  if (node_) detail::append_text(node_->children, out, true);
  return out;
}

// ------------------------------------------------------------------ OwnedElement

OwnedElement& OwnedElement::operator=(OwnedElement&& o) noexcept {
  // The self-move check keeps reset() from freeing the node this object would then take back.
  if (this != &o) {
    reset();
    doc_ = std::move(o.doc_);
    element_ = std::exchange(o.element_, {});
  }
  return *this;
}

OwnedElement::~OwnedElement() {
  reset();
}

void OwnedElement::reset() {
  // The node is freed only while it has no parent. An inserted node belongs to the tree even if
  // release() was never called.
  if (element_ && !element_.node()->parent) xmlFreeNode(element_.node());
  element_ = {};
}

}  // namespace velunda::host
