/*
 * Imports a copy of the glyph's group under `parent`, places it with a translate transform, then
 * rewrites ids so placed copies don't collide. The copy's elements are indexed by the ids they had
 * in the glyph. That index drives three steps in turn: commands give each target element and
 * symbol a fresh suffixed id and re-point the connector at both, clips are shared through the
 * defs, and the remaining ids get the extension.
 */
#include "lettering/glyph_placement.hpp"

#include <unordered_map>

#include "commands.hpp"
#include "host/document.hpp"
#include "lettering/letter_groups.hpp"
#include "utils/string_utils.hpp"

namespace velunda::lettering {

host::Element place_glyph(host::Element parent, const Glyph& glyph, double x, double y,
                          const std::string& extension, const std::function<std::string()>& random_suffix) {
  host::Document& document = host::Document::of(parent);
  host::Element copy = parent.append(document.import_element(glyph.node.get()));
  copy.set("transform", "translate(" + shortest_number_text(x) + ", " + shortest_number_text(y) + ")");
  // Each call draws a new random part, so an element and each of its symbols get different ids;
  // with extension "ab" and random part "x1", "path7" becomes "path7-ab-x1".
  auto suffix = [&] { return (extension.empty() ? "" : "-" + extension) + "-" + random_suffix(); };
  std::unordered_map<std::string, host::Element> by_id;
  for (host::Element node : copy.descendants()) {
    if (auto id = node.id()) by_id.emplace(*id, node);
  }
  std::unordered_map<std::string, bool> renamed;
  for (const auto& [element_id, pairs] : glyph.commands) {
    const auto element = by_id.find(element_id);
    // A command whose element is absent from the copy is skipped with all its pairs; a pair
    // missing its connector or symbol is skipped alone.
    if (element == by_id.end()) continue;
    const std::string new_element_id = element_id + suffix();
    element->second.set_id(new_element_id);
    // Recorded so the last loop does not append the extension a second time.
    renamed[element_id] = true;
    for (const auto& [connector_id, symbol_id] : pairs) {
      const auto connector = by_id.find(connector_id);
      const auto symbol = by_id.find(symbol_id);
      if (connector == by_id.end() || symbol == by_id.end()) continue;
      const std::string new_symbol_id = symbol_id + suffix();
      symbol->second.set_id(new_symbol_id);
      renamed[symbol_id] = true;
      connector->second.set(CONNECTION_END, "#" + new_element_id);
      connector->second.set(CONNECTION_START, "#" + new_symbol_id);
    }
  }
  for (const auto& [node_id, clip] : glyph.clips) {
    const auto node = by_id.find(node_id);
    if (node == by_id.end()) continue;
    const std::string clip_id = clip.get_id();
    host::Element defs = document.defs();
    bool present = false;
    // The clip keeps its own id and is imported only once per document, so placed copies point at
    // one shared clip in the defs.
    for (host::Element d : defs.children()) present = present || d.id() == clip_id;
    if (!present) defs.append(document.import_element(clip));
    node->second.set("clip-path", "url(#" + clip_id + ")");
  }
  // Copies of one glyph must not share ids: every other id gets the
  // placement's extension, keeping its descriptive prefix.
  for (auto& [id, node] : by_id) {
    // by_id still holds the old ids, which is why the renamed test works on them; without an
    // extension these ids stay unchanged.
    if (!extension.empty() && !renamed.count(id)) node.set_id(id + "-" + extension);
  }
  copy.set_id("glyph");
  copy.set(LETTER_GROUP, "glyph");
  return copy;
}

}  // namespace velunda::lettering
