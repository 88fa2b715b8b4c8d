/*
 * Writes velunda:color_sort_index on the selected elements. The integer option becomes decimal
 * text, and set_index walks each selected node, tagging paths directly and passing the index down
 * through groups.
 */
#include "extensions/lettering_set_color_sort_index.hpp"

#include "svg/tags.hpp"

namespace velunda {

LetteringSetColorSortIndex::LetteringSetColorSortIndex() {
  arg_parser.add_integer("color-sort-index", 0).short_name('i')
      .label("Color sort index")
      .range(0, 1000)
      .description("Elements with the same index are sewn together when the text is color sorted.");
}

void LetteringSetColorSortIndex::set_index(host::Element node, const std::string& index) {
  if (node.is(host::Tag::Path)) {
    node.set("velunda:color_sort_index", index);
  } else if (node.is(host::Tag::Group)) {
    // A group whose id starts with command_group takes the index itself and its children are not
    // visited; other groups pass it to every child, and nodes that are neither path nor group are
    // ignored.
    if (node.get("id", "").rfind("command_group", 0) == 0) {
      node.set("velunda:color_sort_index", index);
      return;
    }
    for (host::Element child : node.children()) set_index(child, index);
  }
}

void LetteringSetColorSortIndex::effect() {
  register_velunda_namespace();
  const std::string index = std::to_string(options.integer("color-sort-index"));
  for (host::Element node : document->selection()) set_index(node, index);
}

}  // namespace velunda
