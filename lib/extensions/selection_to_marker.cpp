/*
 * Gives each selected node whose tag is an embroiderable tag a start marker of the kind the
 * subclass names. The subclass also supplies the message shown when nothing is selected.
 */
#include "extensions/selection_to_marker.hpp"

#include <iostream>

#include "i18n.hpp"
#include "marker.hpp"
#include "svg/tags.hpp"

namespace velunda {

void SelectionToMarker::effect() {
  if (!get_elements()) return;
  // Checked after get_elements, so a failing get_elements returns before this message.
  if (document->selection().empty()) {
    std::cerr << empty_selection_message() << "\n";
    return;
  }
  for (host::Element node : get_nodes()) {
    std::string tag = node.tag_name();
    bool embroiderable = false;
    // Other nodes are skipped without a message.
    for (const char* t : EMBROIDERABLE_TAGS) embroiderable = embroiderable || tag == t;
    if (embroiderable) set_marker(node, "start", marker_kind());
  }
}

std::string SelectionToPattern::empty_selection_message() const {
  return _("Please select at least one object to be marked as a pattern.");
}

std::string SelectionToGuideLine::empty_selection_message() const {
  return _("Please select at least one object to be marked as a guide line.");
}

std::string SelectionToAnchorLine::empty_selection_message() const {
  return _("Please select at least one object to be marked as a anchor line.");
}

}  // namespace velunda
