// The marks by which rendered text is found again (velunda:letter-group on
// line, word and glyph groups) and the node tests the lettering code
// shares.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "host/element.hpp"
#include "svg/tags.hpp"

namespace velunda::lettering {

inline constexpr const char* LETTER_GROUP = "velunda:letter-group";

// A node with a tag that can be stitched (path, line, polyline, polygon,
// rect, ellipse, circle).
inline bool is_embroiderable(host::Element node) {
  const std::string name = node.tag_name();
  return std::any_of(EMBROIDERABLE_TAGS.begin(), EMBROIDERABLE_TAGS.end(),
                     [&](const char* tag) { return tag_is(name, tag); });
}

// The children of `group` carrying the mark ("line", "word", "glyph").
inline std::vector<host::Element> marked_children(host::Element group, std::string_view mark) {
  std::vector<host::Element> out;
  for (host::Element child : group.children()) {
    if (child.get(LETTER_GROUP, "") == mark) out.push_back(child);
  }
  return out;
}

// All descendants of `group` carrying the mark, in document order.
inline std::vector<host::Element> marked_descendants(host::Element group, std::string_view mark) {
  std::vector<host::Element> out;
  for (host::Element node : group.descendants()) {
    if (node.get(LETTER_GROUP, "") == mark) out.push_back(node);
  }
  return out;
}

}  // namespace velunda::lettering
