// Document: an SVG document parsed by libxml2, with its selection, id index,
// named view, layers, units, XPath and serialisation.
#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "host/element.hpp"
#include "host/errors.hpp"
#include "host/style.hpp"

namespace velunda::host {

class Document;

// The selected elements in the order the user selected them.
class Selection {
 public:
  explicit Selection(Document& document) : document_(&document) {}

  // Replaces the selection by the elements with these ids; ids that match
  // no element are skipped and listed by missing_ids().
  void set(const std::vector<std::string>& ids);
  void add(Element element);
  void clear();
  bool empty() const { return elements_.empty(); }
  std::size_t size() const { return elements_.size(); }
  const std::vector<Element>& elements() const { return elements_; }
  auto begin() const { return elements_.begin(); }
  auto end() const { return elements_.end(); }
  // The first selected element; null when the selection is empty.
  Element first() const;
  std::vector<Element> filter(std::initializer_list<Tag> tags) const;
  // The selected elements in document (painting) order.
  std::vector<Element> rendering_order() const;
  std::vector<std::string> ids() const;
  const std::vector<std::string>& missing_ids() const { return missing_; }

 private:
  Document* document_;
  std::vector<Element> elements_;
  std::vector<std::string> missing_;
};

// The deepest nesting of elements that loading accepts. Real drawings stay
// within a few dozen levels; a generated document of a hundred thousand
// nested groups would otherwise overflow the stack of recursive walks.
inline constexpr std::size_t MAX_NESTING_DEPTH = 10'000;

class Document {
 public:
  // Parsing never touches the network and never expands external
  // entities; very large documents are allowed. Text that is not
  // well-formed throws XmlSyntaxError with the parser's first message;
  // elements nested deeper than MAX_NESTING_DEPTH throw
  // NestingTooDeepError.
  static std::unique_ptr<Document> load_file(const std::filesystem::path& path);
  static std::unique_ptr<Document> load_string(std::string_view xml);
  // A new document with an empty <svg> root (svg namespace as default,
  // inkscape and sodipodi declared).
  static std::unique_ptr<Document> create();

  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document();

  Element root() const;
  _xmlDoc* xml() const { return doc_.get(); }
  const std::filesystem::path& path() const { return path_; }

  Selection& selection() { return selection_; }
  const Selection& selection() const { return selection_; }

  // Accepts "id", "#id" and "url(#id)"; null when there is no such element.
  Element get_element_by_id(std::string_view id) const;
  // Elements that `expression` selects (prefixes of the namespace map are
  // bound), evaluated at `context` (the root when null). ValueError for an
  // invalid expression.
  std::vector<Element> xpath(std::string_view expression, Element context = {}) const;

  // An id "<prefix><digits>" that no element has and that is not in
  // `blocklist`; successive calls give different ids.
  std::string unique_id(std::string_view prefix, const std::set<std::string>& blocklist = {});

  // sodipodi:namedview under the root; created when `create` is set.
  Element named_view(bool create = false);
  // The layer named by the named view's inkscape:current-layer; the root
  // when there is none or it names no element.
  Element current_layer() const;
  // svg:metadata and svg:defs under the root, created on demand.
  Element metadata();
  Element defs();

  // New elements not yet in the tree. `name` as for attributes ("svg:path").
  OwnedElement create_element(std::string_view name);
  // A deep copy of an element of another document (or this one).
  OwnedElement import_element(Element element);

  // ------------------------------------------------------------ units and page
  // The four numbers of the root's viewBox; nullopt when absent, malformed
  // or with a zero or negative width or height.
  std::optional<std::array<double, 4>> viewbox() const;
  // Page width and height in pixels from the root's width and height
  // (percentages and missing values fall back to the viewBox size).
  double width() const;
  double height() const;
  // Pixels per user unit (viewport width / viewBox width); 1 without a
  // usable viewBox or width.
  double scale() const;
  // The named view's inkscape:document-units when it is a known unit, else
  // the unit whose size in pixels equals one user unit (as Inkscape derives
  // it from width and viewBox), else "px".
  std::string document_unit() const;
  // A length with unit ("5mm") in user units, and back.
  double to_user_units(std::string_view length) const;
  double from_user_units(double value, std::string_view unit) const;
  // Document-unit values in user units (e.g. 1 mm in a mm document is 1).
  double document_unit_to_user_units(double value) const;
  // The page rectangle in user units (the viewBox, else 0 0 width height).
  BoundingBox page_box() const;

  // ------------------------------------------------------------ output
  // The whole document as written by libxml2 without reformatting: unknown
  // elements, comments, CDATA, processing instructions and attribute order
  // are kept.
  std::string to_string() const;
  void write(std::ostream& out) const;
  void save(const std::filesystem::path& path) const;

  // ------------------------------------------------------------ bookkeeping
  // The rules of all <style> elements, re-read after structural changes.
  const StyleSheet& style_sheet() const;
  // Elements call these after editing the tree.
  void note_structure_changed();
  // Any edit but setting an id: attributes, text, the tree.
  void note_changed() { ++generation_; }
  // Counts the edits of note_changed and note_structure_changed: data
  // derived from the whole document is current while it stays the same.
  // Ids are left out so that naming elements while reading the document
  // does not throw away indexes that do not depend on them.
  std::uint64_t generation() const { return generation_; }

  // Data that higher layers derive from the whole document (indexes),
  // kept with it under a key: null when there is none for the current
  // generation. Safe to call from several threads.
  std::shared_ptr<const void> derived_data(std::type_index key) const;
  void keep_derived_data(std::type_index key, std::shared_ptr<const void> data) const;
  void note_id_set(Element element, std::string_view old_id, std::string_view new_id);
  // The Document of a node's XML document.
  static Document& of(Element element);

 private:
  explicit Document(std::shared_ptr<_xmlDoc> doc, std::filesystem::path path = {});
  static std::unique_ptr<Document> adopt(_xmlDoc* doc, std::filesystem::path path);
  void ensure_index() const;

  std::shared_ptr<_xmlDoc> doc_;
  std::filesystem::path path_;
  Selection selection_;
  mutable bool index_valid_ = false;
  mutable std::unordered_map<std::string, Element::Node> id_index_;
  std::map<std::string, unsigned long, std::less<>> id_counters_;
  mutable std::optional<StyleSheet> style_sheet_;
  std::uint64_t generation_ = 0;
  struct Derived {
    std::uint64_t generation;
    std::shared_ptr<const void> data;
  };
  mutable std::mutex derived_mutex_;
  mutable std::map<std::type_index, Derived> derived_;

  friend class Element;
  friend class OwnedElement;
};

}  // namespace velunda::host
