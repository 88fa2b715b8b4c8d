#include "extensions/cut_satin.hpp"

#include <iostream>

#include "commands.hpp"
#include "elements/satin_column.hpp"
#include "i18n.hpp"
#include "svg/document.hpp"
#include "svg/transforms.hpp"

namespace velunda {

namespace {

// The symbol's group when the command sits in one, else its symbol and
// connector.
void remove_command(const Command& command) {
  host::Element group = command.use.parent();
  if (group && group.get("id", "").starts_with("command_group")) {
    group.remove();
    return;
  }
  if (command.use.parent()) command.use.remove();
  if (command.connector.parent()) command.connector.remove();
}

}  // namespace

CutSatin::CutSatin() {}

void CutSatin::effect() {
  if (document->selection().empty()) {
    std::cerr << _("Please select one or more satin columns to cut.") << "\n";
    return;
  }
  if (!get_elements()) return;
  std::vector<const SatinColumn*> satins;
  for (const auto& element : elements) {
    if (const auto* satin = dynamic_cast<const SatinColumn*>(element.get())) satins.push_back(satin);
  }
  if (satins.empty()) {
    std::cerr << _("Please select one or more satin columns to cut.") << "\n";
    return;
  }
  // Every satin needs its cut point before any is cut, so a missing one
  // leaves the whole document as it was.
  for (const SatinColumn* satin : satins) {
    if (!satin->get_command("satin_cut_point")) {
      satin->fatal(_("this satin column does not have a \"satin column cut point\" command attached to it. Please "
                     "use the \"Attach commands\" extension and attach the \"Satin Column cut point\" command "
                     "first."));
    }
  }
  for (const SatinColumn* satin : satins) {
    const Command* command = satin->get_command("satin_cut_point");
    const Point split_point = command->target_point;
    remove_command(*command);
    auto [first, second] = satin->split(split_point);
    if (!first || !second) continue;

    host::Element node = satin->node;
    host::Element parent = node.parent();
    const std::size_t position = node.index();
    const std::string transform = get_correction_transform(node);
    const std::string id = node.get_id();
    host::OwnedElement parts[2] = {first->node.copy(), second->node.copy()};
    node.remove();
    for (int i = 0; i < 2; ++i) {
      parts[i]->set("transform", transform);
      host::Element inserted = parent.insert(position + static_cast<std::size_t>(i), std::move(parts[i]));
      // The first part keeps the satin's id, so commands that pointed at
      // the satin stay with its start.
      inserted.set_id(i == 0 ? id : generate_unique_id(inserted, id + "_"));
    }
  }
}

}  // namespace velunda
