// The lettering groups of a document: finding the selected ones and making
// a new one (shared by the lettering window and the windowless lettering
// commands).
#pragma once

#include <vector>

#include "host/document.hpp"

namespace velunda {

// The lettering groups (groups with velunda:lettering) that the selected
// nodes are or lie inside, each once, in selection order.
std::vector<host::Element> selected_lettering_groups(const host::Document& document);

// A new, empty group labelled "Velunda Lettering" with the correction
// transform for a child of `layer`, appended to it.
host::Element create_lettering_group(host::Element layer);

}  // namespace velunda
