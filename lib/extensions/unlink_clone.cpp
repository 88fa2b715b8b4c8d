#include "extensions/unlink_clone.hpp"

#include <iostream>
#include <unordered_set>

#include "elements/clone.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"

namespace velunda {

namespace {

// Points every connector end below `groups` that refers to `old_id` at
// `new_id`.
void repoint_connectors(const std::vector<host::Element>& groups, const std::string& old_id,
                        const std::string& new_id) {
  const std::string old_reference = "#" + old_id;
  for (host::Element group : groups) {
    for (host::Element node : group.descendants(true)) {
      for (const char* attribute : {CONNECTION_START, CONNECTION_END}) {
        if (node.get(attribute) == old_reference) node.set(attribute, "#" + new_id);
      }
    }
  }
}

// Replaces the symbol `symbol` by its children: in a new group in its
// place, or loose in its parent. Returns the node that stands for the copy
// (the group, or the first child; null for an empty symbol).
host::Element unwrap_symbol(host::Element symbol, bool add_group) {
  std::vector<host::Element> children = symbol.child_list();
  host::Element first;
  if (add_group) {
    host::Element group = symbol.parent().add_child("svg:g");
    group = symbol.add_previous(group);
    for (host::Element child : children) group.append(child);
    first = group;
  } else {
    for (host::Element child : children) {
      host::Element placed = symbol.add_previous(child);
      if (!first) first = placed;
    }
  }
  symbol.remove();
  return first;
}

}  // namespace

UnlinkClone::UnlinkClone() {
  arg_parser.add_boolean("recursive", true)
      .label(_("Recursive"))
      .description(_("Also unlink the clones inside the cloned content."));
  arg_parser.add_boolean("add-group", true)
      .label(_("Keep symbol content in a group"))
      .description(_("When the clone shows a symbol, keep its content together in a new group."));
  arg_parser.ignore("notebook");
}

void UnlinkClone::effect() {
  if (!get_elements()) {
    skip_output();
    return;
  }
  if (document->selection().empty()) {
    std::cerr << _("Please select one or more clones to unlink.") << "\n";
    skip_output();
    return;
  }
  const bool recursive = options.boolean("recursive");
  const bool add_group = options.boolean("add-group");

  std::vector<host::Element> clones;
  std::unordered_set<host::Element> seen;
  for (const auto& element : elements) {
    if (dynamic_cast<const Clone*>(element.get()) && seen.insert(element->node).second) clones.push_back(element->node);
  }
  elements.clear();
  if (clones.empty()) {
    std::cerr << _("Please select one or more clones to unlink.") << "\n";
    skip_output();
    return;
  }

  for (host::Element clone_node : clones) {
    // A clone inside an earlier clone's content went with it.
    if (!clone_node.parent()) continue;
    std::vector<host::Element> resolved = Clone(clone_node).resolve_clone(recursive);
    host::Element copy = clone_node.add_previous(resolved.front());
    std::vector<host::Element> command_groups(resolved.begin() + 1, resolved.end());
    std::string copy_id = copy.get_id();
    if (copy.is(host::Tag::Symbol)) {
      copy = unwrap_symbol(copy, add_group);
      if (!copy) {
        clone_node.remove();
        continue;
      }
    }
    const std::string clone_id = clone_node.get_id();
    clone_node.remove();
    copy.set_id(clone_id);
    repoint_connectors(command_groups, copy_id, clone_id);
  }
}

}  // namespace velunda
