/*
 * Builds, once per document, an index of elements found in a single tree walk and caches it on the
 * document as derived data keyed by the DocumentIndex type. It records connector elements under
 * each reference they name, use elements whose link starts with "#velunda_", and elements whose
 * style sets a start marker with a "#velunda-" URL, grouped by their parent. Lookups return either
 * the stored list or a shared empty one, so callers always get a reference.
 */
#include "document_index.hpp"

#include <typeindex>

#include "svg/tags.hpp"

namespace velunda {

namespace {

// Returned by reference on a miss, so it lives at namespace scope and outlives every caller.
const std::vector<host::Element> NONE;

// "marker-start:url(#velunda-" with any blanks in between.
bool sets_our_start_marker(const std::string& style) {
  static constexpr std::string_view WANTED = "marker-start:url(#velunda-";
  std::size_t from = 0;
  // Blanks are skipped while matching, so "marker-start: url( #velunda-a)" matches.
  while ((from = style.find("marker-start", from)) != std::string::npos) {
    std::size_t matched = 0, i = from;
    for (; i < style.size() && matched < WANTED.size(); ++i) {
      char c = style[i];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
      if (c != WANTED[matched]) break;
      ++matched;
    }
    if (matched == WANTED.size()) return true;
    // After a mismatch, the search restarts one character later for the next occurrence.
    ++from;
  }
  return false;
}

}  // namespace

std::shared_ptr<const DocumentIndex> DocumentIndex::of(const host::Document& document) {
  const std::type_index key(typeid(DocumentIndex));
  // The cached index is reused; the cast holds because this function stores a DocumentIndex under
  // this key.
  if (auto kept = document.derived_data(key)) return std::static_pointer_cast<const DocumentIndex>(kept);
  auto built = std::make_shared<const DocumentIndex>(document);
  document.keep_derived_data(key, built);
  return built;
}

DocumentIndex::DocumentIndex(const host::Document& document) {
  host::Element root = document.root();
  if (!root) return;
  root.walk(
      [this](host::Element e) {
        auto start = e.get(CONNECTION_START);
        auto end = e.get(CONNECTION_END);
        if (start) connectors_[*start].push_back(e);
        // A connector whose start and end name the same reference is listed only once.
        if (end && end != start) connectors_[*end].push_back(e);
        if (e.is(host::Tag::Use)) {
          auto href = e.get(XLINK_HREF);
          if (href && href->starts_with("#velunda_")) command_uses_.push_back(e);
        }
        if (auto style = e.get("style"); style && sets_our_start_marker(*style)) {
          // Elements without a parent are not indexed here.
          if (host::Element parent = e.parent()) marker_children_[parent].push_back(e);
        }
        return true;
      },
      true);
}

const std::vector<host::Element>& DocumentIndex::connectors_to(std::string_view reference) const {
  auto it = connectors_.find(std::string(reference));
  return it == connectors_.end() ? NONE : it->second;
}

const std::vector<host::Element>& DocumentIndex::marker_children(host::Element parent) const {
  auto it = marker_children_.find(parent);
  return it == marker_children_.end() ? NONE : it->second;
}

}  // namespace velunda
