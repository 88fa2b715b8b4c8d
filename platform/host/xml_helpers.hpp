// Internal libxml2 helpers shared by the document and element sources.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace velunda::host::detail {

inline const char* chars(const xmlChar* text) {
  return reinterpret_cast<const char*>(text);
}
inline const xmlChar* xml_chars(const char* text) {
  return reinterpret_cast<const xmlChar*>(text);
}

// The value of an attribute node without copying through xmlNodeGetContent
// when it is a single text node (the usual case).
std::string attribute_value(const xmlAttr* attribute);

// Appends the text of the nodes from `first` on (text, CDATA and the literal
// text of entity references), descending into elements when `recursive`.
void append_text(const xmlNode* first, std::string& out, bool recursive);

// The namespace declaration for `uri` in scope at `node`; declared on the
// document root with the registered prefix when missing.
xmlNs* ensure_namespace(xmlNode* node, const std::string& uri);

// Puts freshly inserted nodes' namespace references on declarations that are
// in scope and drops the redundant declarations a copy brought along.
void reconcile_namespaces(xmlNode* node);

}  // namespace velunda::host::detail
