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

// A symbol's content arrives as a group that places it (through the
// symbol's viewBox). Keeps that group, or sets its children loose in its
// parent with the placement folded into each. Returns the node that stands
// for the copy (the group, or the first child; null for an empty symbol).
host::Element unwrap_symbol(host::Element group, bool add_group) {
  if (add_group) return group.first_child() ? group : host::Element();
  const host::Transform placement = group.transform();
  host::Element first;
  for (host::Element child : group.child_list()) {
    host::Element placed = group.add_previous(child);
    placed.set_transform(placement * placed.transform());
    if (!first) first = placed;
  }
  group.remove();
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
    if (host::Element source = clone_node.href_target(); source && source.is(host::Tag::Symbol)) {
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
