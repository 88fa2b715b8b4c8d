// Indexes over one whole document that per-element lookups share: the
// connectors that name each object, the command symbol instances and the
// marker-carrying children of each group. Each is built by one walk over
// the document and kept with it until the document changes, so that
// stitching a design of n objects costs one walk instead of n.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/document.hpp"
#include "host/element.hpp"

namespace velunda {

class DocumentIndex {
 public:
  // The index of the document in its current state, built on first use
  // after each change.
  static std::shared_ptr<const DocumentIndex> of(const host::Document& document);

  explicit DocumentIndex(const host::Document& document);

  // Elements whose connection start or end is `reference` ("#id"), in
  // document order, each once.
  const std::vector<host::Element>& connectors_to(std::string_view reference) const;
  // svg:use elements whose link starts with "#velunda_", in document order.
  const std::vector<host::Element>& command_symbol_uses() const { return command_uses_; }
  // Children of `parent` whose style attribute sets a start marker of ours,
  // in document order.
  const std::vector<host::Element>& marker_children(host::Element parent) const;

 private:
  std::unordered_map<std::string, std::vector<host::Element>> connectors_;
  std::vector<host::Element> command_uses_;
  std::unordered_map<host::Element, std::vector<host::Element>> marker_children_;
};

}  // namespace velunda
