// Horizontal guides of font files (baseline, ascender, caps ...), written
// the way the editor stores them in the named view.
#pragma once

#include <string>

#include "host/element.hpp"

namespace velunda::lettering {

// Adds a horizontal guide labelled `label` at `y` (user units from the top
// of the page).
void add_horizontal_guide(host::Element svg, const std::string& label, double y);

}  // namespace velunda::lettering
