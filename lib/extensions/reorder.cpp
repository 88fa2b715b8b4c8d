/*
 * Moves the second and later selected elements so they follow the first one directly, in selection
 * order.
 */
#include "extensions/reorder.hpp"

#include <iostream>

#include "i18n.hpp"

namespace velunda {

void Reorder::effect() {
  const auto& selected = document->selection().elements();
  if (selected.size() < 2) {
    std::cerr << _("Please select at least two elements to reorder.") << "\n";
    return;
  }
  host::Element anchor = selected.front();
  host::Element insert_after = anchor;
  for (std::size_t i = 1; i < selected.size(); ++i) {
    host::Element moved = selected[i];
    // Moving the anchor's own ancestor inside itself would be a cycle.
    if (moved == anchor || moved.is_ancestor_of(anchor)) continue;
    host::OwnedElement detached = moved.detach();
    // Each moved element goes after the one placed before it, so selection order is kept behind
    // the anchor.
    insert_after = insert_after.add_next(std::move(detached));
  }
}

}  // namespace velunda
