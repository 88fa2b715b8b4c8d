// Document loading, lookup, ids, named view, units and serialisation.
#include "host/document.hpp"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "host/namespaces.hpp"
#include "host/numbers.hpp"
#include "host/units.hpp"
#include "host/xml_helpers.hpp"

namespace velunda::host {

using detail::chars;
using detail::xml_chars;

namespace detail {

void append_text(const xmlNode* first, std::string& out, bool recursive) {
  for (const xmlNode* n = first; n; n = n->next) {
    switch (n->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (n->content) out += chars(n->content);
        break;
      case XML_ENTITY_REF_NODE: {
        // The entity's literal text, not expanded further: nested entities
        // could otherwise grow without bound.
        const auto* entity = reinterpret_cast<const xmlEntity*>(n->children);
        if (entity && entity->content) out += chars(entity->content);
        break;
      }
      case XML_ELEMENT_NODE:
        if (recursive) append_text(n->children, out, true);
        break;
      default:
        break;
    }
  }
}

std::string attribute_value(const xmlAttr* attribute) {
  const xmlNode* child = attribute->children;
  if (child && !child->next && child->type == XML_TEXT_NODE && child->content) return chars(child->content);
  std::string out;
  append_text(child, out, false);
  return out;
}

xmlNs* ensure_namespace(xmlNode* node, const std::string& uri) {
  xmlDoc* doc = node->doc;
  if (xmlNs* ns = xmlSearchNsByHref(doc, node, xml_chars(uri.c_str()))) return ns;
  xmlNode* root = xmlDocGetRootElement(doc);
  if (root && root != node) {
    if (xmlNs* ns = xmlSearchNsByHref(doc, root, xml_chars(uri.c_str()))) return ns;
  }
  xmlNode* holder = root ? root : node;
  const std::string prefix = namespace_prefix(uri).value_or("ns");
  // A prefix already bound to another URI on the holder gets a number.
  for (int n = 0; n < 1000; ++n) {
    const std::string candidate = n == 0 ? prefix : prefix + std::to_string(n);
    if (xmlNs* ns = xmlNewNs(holder, xml_chars(uri.c_str()), xml_chars(candidate.c_str()))) return ns;
  }
  throw ValueError("cannot declare namespace " + uri);
}

void reconcile_namespaces(xmlNode* node) {
  // Option 1 of libxml2's reconciliation removes redundant declarations.
  xmlDOMWrapReconcileNamespaces(nullptr, node, 1);
}

}  // namespace detail

namespace {

struct ParserContextDeleter {
  void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

struct ErrorCollector {
  bool have = false;
  std::string message;
  int code = 0;
  int line = 0;
  int column = 0;
  // Whether the document declares entities of its own (only those can
  // expand into more text than the file holds).
  bool declares_entities = false;
  // The text that the entity references read so far stand for, against
  // the most the document may expand to.
  std::size_t expanded = 0;
  std::size_t max_expanded = 0;
  bool over_expansion_limit = false;
  // The full expansion of each internal entity met, worked out once.
  std::unordered_map<const xmlEntity*, std::size_t> expansion_of;
};

constexpr std::size_t UNBOUNDED_EXPANSION = std::numeric_limits<std::size_t>::max();

std::size_t saturating_add(std::size_t a, std::size_t b) {
  return a > UNBOUNDED_EXPANSION - b ? UNBOUNDED_EXPANSION : a + b;
}

std::size_t saturating_multiply(std::size_t a, std::size_t b) {
  return b != 0 && a > UNBOUNDED_EXPANSION / b ? UNBOUNDED_EXPANSION : a * b;
}

// The length of `entity`'s text with every general entity it refers to
// replaced, recursively (character references are already replaced in an
// entity's stored text). An entity that refers to itself, directly or not,
// has no finite expansion. Counting stops at `bound`: anything beyond is
// refused anyway.
std::size_t expansion_length(xmlDoc* doc, const xmlEntity* entity, ErrorCollector& collector,
                             std::vector<const xmlEntity*>& open, std::size_t bound) {
  if (!entity->content) return 0;
  if (entity->etype != XML_INTERNAL_GENERAL_ENTITY) return static_cast<std::size_t>(std::max(entity->length, 0));
  if (auto known = collector.expansion_of.find(entity); known != collector.expansion_of.end()) return known->second;
  if (std::find(open.begin(), open.end(), entity) != open.end()) return UNBOUNDED_EXPANSION;
  open.push_back(entity);
  const std::string_view text = chars(entity->content);
  std::size_t length = 0;
  std::size_t i = 0;
  while (i < text.size() && length <= bound) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      length = saturating_add(length, text.size() - i);
      break;
    }
    length = saturating_add(length, amp - i);
    const std::size_t semicolon = text.find(';', amp + 1);
    if (semicolon == std::string_view::npos || text[amp + 1] == '#') {
      length = saturating_add(length, semicolon == std::string_view::npos ? text.size() - amp : semicolon + 1 - amp);
      i = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
      continue;
    }
    const std::string name(text.substr(amp + 1, semicolon - amp - 1));
    const xmlEntity* inner = xmlGetPredefinedEntity(xml_chars(name.c_str()));
    if (!inner && doc) inner = xmlGetDocEntity(doc, xml_chars(name.c_str()));
    length = saturating_add(length, inner ? expansion_length(doc, inner, collector, open, bound)
                                          : semicolon + 1 - amp);
    i = semicolon + 1;
  }
  open.pop_back();
  collector.expansion_of[entity] = length;
  return length;
}

// Every entity reference the parser resolves passes here: its full
// expansion is added to the document's total, and the parse stops once the
// total passes the document's allowance. A reference inside an entity that
// the parser expands for its own checks is counted again, so the total is
// an upper bound of the text the document stands for.
xmlEntity* counted_entity(void* data, const xmlChar* name) {
  auto* ctxt = static_cast<xmlParserCtxt*>(data);
  auto* collector = static_cast<ErrorCollector*>(ctxt->_private);
  xmlEntity* entity = xmlSAX2GetEntity(data, name);
  if (!collector || !entity) return entity;
  if (collector->over_expansion_limit) return nullptr;
  // A declaration looks its name up to find an earlier one: no reference.
  if (ctxt->instate == XML_PARSER_ENTITY_DECL || ctxt->instate == XML_PARSER_ENTITY_VALUE) return entity;
  std::vector<const xmlEntity*> open;
  collector->expanded = saturating_add(
      collector->expanded, expansion_length(ctxt->myDoc, entity, *collector, open, collector->max_expanded));
  if (collector->expanded > collector->max_expanded) {
    collector->over_expansion_limit = true;
    xmlStopParser(ctxt);
    return nullptr;
  }
  return entity;
}

void collect_error(void* data, xmlError* error) {
  auto* ctxt = static_cast<xmlParserCtxt*>(data);
  auto* collector = static_cast<ErrorCollector*>(ctxt->_private);
  if (!collector || collector->have || error->level < XML_ERR_ERROR) return;
  collector->have = true;
  collector->message = error->message ? error->message : "XML syntax error";
  while (!collector->message.empty() && collector->message.back() == '\n') collector->message.pop_back();
  collector->code = error->code;
  collector->line = error->line;
  collector->column = error->int2;
}

void record_entity_declaration(void* data, const xmlChar* name, int type, const xmlChar* public_id,
                               const xmlChar* system_id, xmlChar* content) {
  auto* ctxt = static_cast<xmlParserCtxt*>(data);
  if (auto* collector = static_cast<ErrorCollector*>(ctxt->_private)) collector->declares_entities = true;
  xmlSAX2EntityDecl(data, name, type, public_id, system_id, content);
}

// Entities (<!ENTITY ...>) may stand for far more text than a document
// holds. Everything the references of a document stand for together may be
// at most ENTITY_EXPANSION_FACTOR times the document plus
// ENTITY_EXPANSION_ALLOWANCE bytes: real drawings use a few short entities
// (namespace names) a few times.
constexpr std::size_t ENTITY_EXPANSION_FACTOR = 20;
constexpr std::size_t ENTITY_EXPANSION_ALLOWANCE = 4 * 1024 * 1024;

std::size_t max_entity_expansion(std::size_t document_size) {
  return saturating_add(saturating_multiply(document_size, ENTITY_EXPANSION_FACTOR), ENTITY_EXPANSION_ALLOWANCE);
}

// One parse; the document, or null with `collector` holding the first error.
xmlDoc* parse_once(const char* data, std::size_t size, const std::string& url, bool huge, ErrorCollector& collector) {
  std::unique_ptr<xmlParserCtxt, ParserContextDeleter> ctxt(xmlNewParserCtxt());
  if (!ctxt) throw std::bad_alloc();
  ctxt->_private = &collector;
  ctxt->sax->serror = collect_error;
  ctxt->sax->entityDecl = record_entity_declaration;
  ctxt->sax->getEntity = counted_entity;
  collector.max_expanded = max_entity_expansion(size);
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | (huge ? XML_PARSE_HUGE : 0);
  xmlDoc* doc = xmlCtxtReadMemory(ctxt.get(), data, static_cast<int>(size),
                                  url.empty() ? nullptr : url.c_str(), nullptr, options);
  if (collector.over_expansion_limit) {
    // The parser may still report the document well-formed after the stop.
    if (doc) xmlFreeDoc(doc);
    return nullptr;
  }
  if (doc && ctxt->wellFormed && !collector.have) return doc;
  if (doc) xmlFreeDoc(doc);
  if (!collector.have) {
    const xmlError* last = xmlCtxtGetLastError(ctxt.get());
    collector.message = last && last->message ? last->message : "document is empty or not XML";
    while (!collector.message.empty() && collector.message.back() == '\n') collector.message.pop_back();
    collector.code = last ? last->code : 0;
    collector.line = last ? last->line : 0;
    collector.column = last ? last->int2 : 0;
  }
  return nullptr;
}

// libxml2's size limits (10 MB per text or attribute, bounded entity
// expansion) hold unless the huge-document option lifts them, and that
// option lifts the expansion bound too. So a document is first parsed
// within the limits; only a document that declares no entities of its own,
// where nothing can expand, is parsed again without them when it fails (a
// single path of more than 10 MB still loads).
xmlDoc* parse_xml(const char* data, std::size_t size, const std::string& url) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw DocumentLimitError(DocumentLimitError::Limit::size, "the document is larger than 2 GB");
  }
  ErrorCollector collector;
  xmlDoc* doc = parse_once(data, size, url, false, collector);
  if (!doc && !collector.declares_entities) {
    collector = ErrorCollector{};
    doc = parse_once(data, size, url, true, collector);
  }
  if (doc) return doc;
  if (collector.over_expansion_limit) {
    throw DocumentLimitError(DocumentLimitError::Limit::entity_expansion,
                             "the document's entities expand to more than " +
                                 std::to_string(max_entity_expansion(size)) + " bytes of text");
  }
  // With entities of its own, a text over the limit is the expansion's.
  const bool over_limit = collector.code == XML_ERR_ENTITY_LOOP ||
                          collector.message.find("too long") != std::string::npos ||
                          collector.message.find("huge") != std::string::npos;
  if (collector.declares_entities && over_limit) {
    throw DocumentLimitError(DocumentLimitError::Limit::entity_expansion,
                             "the document's entities expand to more text than allowed: " + collector.message,
                             collector.line, collector.column);
  }
  std::string text = collector.message;
  if (collector.line > 0)
    text += ", line " + std::to_string(collector.line) + ", column " + std::to_string(collector.column);
  throw XmlSyntaxError(text, collector.line, collector.column);
}

// The depth of the deepest element below `root` (the root is level 1),
// counted without recursion.
std::size_t nesting_depth(xmlNode* root) {
  if (!root) return 0;
  std::size_t depth = 1, deepest = 1;
  xmlNode* current = root;
  while (true) {
    if (xmlNode* child = xmlFirstElementChild(current)) {
      current = child;
      deepest = std::max(deepest, ++depth);
      continue;
    }
    while (current != root && !xmlNextElementSibling(current)) {
      current = current->parent;
      --depth;
    }
    if (current == root) return deepest;
    current = xmlNextElementSibling(current);
  }
}

void check_nesting(xmlDoc* doc) {
  if (nesting_depth(xmlDocGetRootElement(doc)) > MAX_NESTING_DEPTH) {
    xmlFreeDoc(doc);
    throw NestingTooDeepError("elements are nested more than " + std::to_string(MAX_NESTING_DEPTH) + " levels deep",
                              MAX_NESTING_DEPTH);
  }
}

std::shared_ptr<xmlDoc> share(xmlDoc* doc) {
  return {doc, [](xmlDoc* d) { xmlFreeDoc(d); }};
}

}  // namespace

// ------------------------------------------------------------------ creation

Document::Document(std::shared_ptr<xmlDoc> doc, std::filesystem::path path)
    : doc_(std::move(doc)), path_(std::move(path)), selection_(*this) {
  doc_->_private = this;
}

Document::~Document() {
  // Owned elements may keep the XML alive for a moment; they must not find
  // a dangling Document.
  if (doc_) doc_->_private = nullptr;
}

std::unique_ptr<Document> Document::adopt(xmlDoc* doc, std::filesystem::path path) {
  check_nesting(doc);
  return std::unique_ptr<Document>(new Document(share(doc), std::move(path)));
}

namespace {

// The largest document the parser takes (2 GB).
constexpr std::uintmax_t MAX_DOCUMENT_SIZE = 2147483647;

// The whole of a regular file of at most `max_size` bytes. A FIFO or device
// in a drawing's place would block the reader or feed it without end: the
// file is opened without waiting and checked before anything is read.
std::string read_document_file(const std::filesystem::path& path, std::uintmax_t max_size) {
#ifdef _WIN32
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) throw HostError(path.string() + " is not a regular file");
  if (std::filesystem::file_size(path, error) > max_size) {
    throw DocumentLimitError(DocumentLimitError::Limit::size,
                             path.string() + " is larger than " + std::to_string(max_size) + " bytes");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw HostError("cannot open " + path.string());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return std::move(buffer).str();
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw HostError("cannot open " + path.string() + ": " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw HostError("cannot read " + path.string() + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) throw HostError(path.string() + " is not a regular file");
  const auto too_large = [&] {
    return DocumentLimitError(DocumentLimitError::Limit::size,
                              path.string() + " is larger than " + std::to_string(max_size) + " bytes");
  };
  if (static_cast<std::uintmax_t>(info.st_size) > max_size) throw too_large();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::string data;
  data.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw HostError("cannot read " + path.string() + ": " + std::strerror(errno));
    }
    data.append(buffer, static_cast<std::size_t>(n));
    // A file that grows while it is read stays within the bound.
    if (data.size() > max_size) throw too_large();
  }
  return data;
#endif
}

}  // namespace

std::unique_ptr<Document> Document::load_file(const std::filesystem::path& path) {
  const std::string data = read_document_file(path, MAX_DOCUMENT_SIZE);
  return adopt(parse_xml(data.data(), data.size(), path.string()), path);
}

std::unique_ptr<Document> Document::load_string(std::string_view xml) {
  return adopt(parse_xml(xml.data(), xml.size(), ""), {});
}

std::unique_ptr<Document> Document::create() {
  return load_string(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" "
      "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
      "xmlns:sodipodi=\"http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd\"/>");
}

Document& Document::of(Element element) {
  if (!element) throw std::logic_error("null element has no document");
  auto* document =
      element.node() && element.node()->doc ? static_cast<Document*>(element.node()->doc->_private) : nullptr;
  if (!document) throw std::logic_error("element does not belong to a live Document");
  return *document;
}

Element Document::root() const {
  return Element(xmlDocGetRootElement(doc_.get()));
}

// ------------------------------------------------------------------ ids

void Document::ensure_index() const {
  if (index_valid_) return;
  id_index_.clear();
  if (Element r = root()) {
    r.walk(
        [this](Element e) {
          if (xmlAttr* a = xmlHasNsProp(e.node(), xml_chars("id"), nullptr))
            id_index_.try_emplace(detail::attribute_value(a), e.node());
          return true;
        },
        true);
  }
  index_valid_ = true;
}

void Document::note_structure_changed() {
  index_valid_ = false;
  style_sheet_.reset();
  ++generation_;
}

std::shared_ptr<const void> Document::derived_data(std::type_index key) const {
  std::lock_guard lock(derived_mutex_);
  auto it = derived_.find(key);
  if (it == derived_.end() || it->second.generation != generation_) return nullptr;
  return it->second.data;
}

void Document::keep_derived_data(std::type_index key, std::shared_ptr<const void> data) const {
  std::lock_guard lock(derived_mutex_);
  derived_[key] = Derived{generation_, std::move(data)};
}

void Document::note_id_set(Element element, std::string_view old_id, std::string_view new_id) {
  if (!index_valid_) return;
  if (!old_id.empty()) {
    auto it = id_index_.find(std::string(old_id));
    if (it != id_index_.end() && it->second == element.node()) {
      // Another element may carry the same id: only a rebuild knows.
      index_valid_ = false;
      return;
    }
  }
  // Only elements in the tree are indexed.
  if (element.root() != root()) return;
  if (!id_index_.try_emplace(std::string(new_id), element.node()).second) index_valid_ = false;
}

Element Document::get_element_by_id(std::string_view id) const {
  id = trim(id);
  if (id.starts_with("url(") && id.ends_with(")")) id = trim(id.substr(4, id.size() - 5));
  if (id.starts_with("#")) id.remove_prefix(1);
  if (id.empty()) return {};
  ensure_index();
  auto it = id_index_.find(std::string(id));
  return it == id_index_.end() ? Element() : Element(it->second);
}

namespace {

// The prefix as the start of an XML name without a colon (an NCName, which
// ids and CSS selectors can use): a qualified name ("svg:path") gives its
// local part, other characters become "_", and a prefix that cannot start a
// name is led by "id".
std::string id_prefix(std::string_view prefix) {
  if (auto colon = prefix.rfind(':'); colon != std::string_view::npos) prefix.remove_prefix(colon + 1);
  std::string out;
  for (unsigned char c : prefix) {
    const bool name_char = std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80;
    out += name_char ? static_cast<char>(c) : '_';
  }
  const unsigned char first = out.empty() ? 0 : static_cast<unsigned char>(out.front());
  if (!(std::isalpha(first) || first == '_' || first >= 0x80)) out.insert(0, "id");
  return out;
}

}  // namespace

std::string Document::unique_id(std::string_view requested_prefix, const std::set<std::string>& blocklist) {
  ensure_index();
  const std::string prefix = id_prefix(requested_prefix);
  auto counter = id_counters_.find(prefix);
  if (counter == id_counters_.end()) counter = id_counters_.emplace(prefix, 0).first;
  while (true) {
    std::string candidate = std::string(prefix) + std::to_string(++counter->second);
    if (!id_index_.contains(candidate) && !blocklist.contains(candidate)) return candidate;
  }
}

// ------------------------------------------------------------------ queries

namespace {

void silent_xpath_error(void*, xmlError*) {}

struct XPathContextDeleter {
  void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct XPathObjectDeleter {
  void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};

}  // namespace

std::vector<Element> Document::xpath(std::string_view expression, Element context) const {
  std::unique_ptr<xmlXPathContext, XPathContextDeleter> ctxt(xmlXPathNewContext(doc_.get()));
  if (!ctxt) throw std::bad_alloc();
  ctxt->error = silent_xpath_error;
  for (const auto& [prefix, uri] : namespace_map()) {
    if (prefix == "xml") continue;  // always bound by libxml2
    xmlXPathRegisterNs(ctxt.get(), xml_chars(prefix.c_str()), xml_chars(uri.c_str()));
  }
  ctxt->node = context ? context.node() : xmlDocGetRootElement(doc_.get());
  const std::string text(expression);
  std::unique_ptr<xmlXPathObject, XPathObjectDeleter> result(
      xmlXPathEvalExpression(xml_chars(text.c_str()), ctxt.get()));
  if (!result) throw ValueError("invalid XPath expression: " + text);
  std::vector<Element> out;
  if (result->type == XPATH_NODESET && result->nodesetval) {
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlNode* node = result->nodesetval->nodeTab[i];
      if (node && node->type == XML_ELEMENT_NODE) out.emplace_back(node);
    }
  }
  return out;
}

// ------------------------------------------------------------------ well-known elements

Element Document::named_view(bool create) {
  for (Element child : root().children())
    if (child.is(Tag::NamedView)) return child;
  if (!create) return {};
  return root().insert(0, create_element("sodipodi:namedview"));
}

Element Document::current_layer() const {
  Element view;
  for (Element child : root().children())
    if (child.is(Tag::NamedView)) {
      view = child;
      break;
    }
  if (view) {
    if (auto id = view.get("inkscape:current-layer"))
      if (Element layer = get_element_by_id(*id)) return layer;
  }
  return root();
}

Element Document::metadata() {
  for (Element child : root().children())
    if (child.is(Tag::Metadata)) return child;
  return root().insert(0, create_element("svg:metadata"));
}

Element Document::defs() {
  for (Element child : root().children())
    if (child.is(Tag::Defs)) return child;
  return root().insert(0, create_element("svg:defs"));
}

OwnedElement Document::create_element(std::string_view name) {
  const QualifiedName q = resolve_name(name);
  xmlNode* node = xmlNewDocNode(doc_.get(), nullptr, xml_chars(q.local.c_str()), nullptr);
  if (!node) throw std::bad_alloc();
  OwnedElement owned(doc_, node);
  if (!q.uri.empty()) xmlSetNs(node, detail::ensure_namespace(node, q.uri));
  return owned;
}

OwnedElement Document::import_element(Element element) {
  xmlNode* copy = xmlDocCopyNode(element.node(), doc_.get(), 1);
  if (!copy) throw std::bad_alloc();
  return OwnedElement(doc_, copy);
}

// ------------------------------------------------------------------ units

std::optional<std::array<double, 4>> Document::viewbox() const {
  auto text = root().get("viewBox");
  if (!text) return std::nullopt;
  auto numbers = parse_number_list(*text);
  if (!numbers || numbers->size() != 4 || (*numbers)[2] <= 0 || (*numbers)[3] <= 0) return std::nullopt;
  return std::array<double, 4>{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
}

namespace {

std::optional<double> absolute_length(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  try {
    auto [value, unit] = parse_length_with_units(*text);
    if (unit == "%") return std::nullopt;
    return value * *pixels_per_unit(unit);
  } catch (const ValueError&) {
    return std::nullopt;
  }
}

}  // namespace

double Document::width() const {
  if (auto w = absolute_length(root().get("width"))) return *w;
  if (auto vb = viewbox()) return (*vb)[2];
  return 0.0;
}

double Document::height() const {
  if (auto h = absolute_length(root().get("height"))) return *h;
  if (auto vb = viewbox()) return (*vb)[3];
  return 0.0;
}

double Document::scale() const {
  const auto vb = viewbox();
  const auto w = absolute_length(root().get("width"));
  if (!vb || !w || *w <= 0) return 1.0;
  return *w / (*vb)[2];
}

std::string Document::document_unit() const {
  for (Element child : root().children()) {
    if (!child.is(Tag::NamedView)) continue;
    if (auto unit = child.get("inkscape:document-units"); unit && !unit->empty() && pixels_per_unit(*unit))
      return *unit;
    break;
  }
  const double ratio = scale();
  for (const char* unit : {"px", "mm", "cm", "in", "pt", "pc", "Q"}) {
    const double size = *pixels_per_unit(unit);
    if (std::abs(ratio - size) / size < 1e-3) return unit;
  }
  return "px";
}

double Document::to_user_units(std::string_view length) const {
  return convert_length(length) / scale();
}

double Document::from_user_units(double value, std::string_view unit) const {
  return convert_units(value * scale(), "px", unit);
}

double Document::document_unit_to_user_units(double value) const {
  return convert_units(value, document_unit(), "px") / scale();
}

BoundingBox Document::page_box() const {
  if (auto vb = viewbox()) return BoundingBox::from_size((*vb)[0], (*vb)[1], (*vb)[2], (*vb)[3]);
  return BoundingBox::from_size(0, 0, width(), height());
}

// ------------------------------------------------------------------ output

namespace {

// libxml2 prints its own line ("I/O error : flush error") when a write
// fails; the caller reports the failure in its own words instead.
void ignore_libxml_error(void*, const char*, ...) {}

class QuietLibxmlErrors {
 public:
  QuietLibxmlErrors() : context_(xmlGenericErrorContext), handler_(xmlGenericError) {
    xmlSetGenericErrorFunc(nullptr, ignore_libxml_error);
  }
  ~QuietLibxmlErrors() { xmlSetGenericErrorFunc(context_, handler_); }
  QuietLibxmlErrors(const QuietLibxmlErrors&) = delete;
  QuietLibxmlErrors& operator=(const QuietLibxmlErrors&) = delete;

 private:
  void* context_;
  xmlGenericErrorFunc handler_;
};

// libxml2 hands the serialised document over in pieces; writing them
// straight to the destination avoids holding (and copying) the whole text.
template <class Sink>
void write_document(xmlDoc* doc, Sink& sink) {
  QuietLibxmlErrors quiet;
  auto write = [](void* context, const char* buffer, int length) -> int {
    return static_cast<Sink*>(context)->put(buffer, length) ? length : -1;
  };
  // As xmlDocDumpMemory: the XML declaration, no added indentation.
  xmlSaveCtxt* save = xmlSaveToIO(write, nullptr, &sink, "UTF-8", XML_SAVE_AS_XML);
  if (!save) throw std::bad_alloc();
  const long written = xmlSaveDoc(save, doc);
  const int closed = xmlSaveClose(save);
  if (written < 0 || closed < 0) throw HostError("cannot serialise the document");
}

struct StringSink {
  std::string& text;
  bool put(const char* buffer, int length) {
    text.append(buffer, static_cast<std::size_t>(length));
    return true;
  }
};

struct StreamSink {
  std::ostream& out;
  bool put(const char* buffer, int length) {
    out.write(buffer, length);
    return static_cast<bool>(out);
  }
};

}  // namespace

std::string Document::to_string() const {
  std::string text;
  StringSink sink{text};
  write_document(doc_.get(), sink);
  return text;
}

void Document::write(std::ostream& out) const {
  StreamSink sink{out};
  write_document(doc_.get(), sink);
}

void Document::save(const std::filesystem::path& path) const {
  std::ofstream out(path, std::ios::binary);
  if (!out) throw HostError("cannot write " + path.string());
  try {
    write(out);
    out.flush();
  } catch (const HostError&) {
    throw HostError("cannot write " + path.string());
  }
  if (!out) throw HostError("cannot write " + path.string());
}

const StyleSheet& Document::style_sheet() const {
  if (!style_sheet_) {
    style_sheet_.emplace();
    for (Element e : root().descendants(true))
      if (e.is(Tag::StyleSheet)) style_sheet_->add(e.text_content());
  }
  return *style_sheet_;
}

// ------------------------------------------------------------------ selection

void Selection::set(const std::vector<std::string>& ids) {
  elements_.clear();
  missing_.clear();
  for (const std::string& id : ids) {
    if (Element e = document_->get_element_by_id(id))
      add(e);
    else
      missing_.push_back(id);
  }
}

void Selection::add(Element element) {
  if (element && std::find(elements_.begin(), elements_.end(), element) == elements_.end())
    elements_.push_back(element);
}

void Selection::clear() {
  elements_.clear();
  missing_.clear();
}

Element Selection::first() const {
  return elements_.empty() ? Element() : elements_.front();
}

std::vector<Element> Selection::filter(std::initializer_list<Tag> tags) const {
  std::vector<Element> out;
  for (Element e : elements_)
    if (std::find(tags.begin(), tags.end(), e.tag()) != tags.end()) out.push_back(e);
  return out;
}

std::vector<Element> Selection::rendering_order() const {
  std::unordered_map<Element, std::size_t> position;
  std::size_t counter = 0;
  document_->root().walk(
      [&](Element e) {
        position.emplace(e, counter++);
        return true;
      },
      true);
  std::vector<Element> out = elements_;
  std::stable_sort(out.begin(), out.end(), [&](Element a, Element b) { return position[a] < position[b]; });
  return out;
}

std::vector<std::string> Selection::ids() const {
  std::vector<std::string> out;
  for (Element e : elements_) out.push_back(e.get_id());
  return out;
}

}  // namespace velunda::host
