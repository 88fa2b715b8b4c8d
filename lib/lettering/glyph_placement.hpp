// Placing a copy of a glyph into a document: the glyph group at its pen
// position, with its command symbols re-connected under new ids and its
// clip paths copied into the defs. Setting text, the font sample and the
// font description editor all place glyphs this way.
#pragma once

#include <functional>
#include <string>

#include "host/element.hpp"
#include "lettering/font_variant.hpp"

namespace velunda::lettering {

// Appends a copy of `glyph` to `parent`, translated to (x, y), with id and
// mark "glyph". Elements with commands and their symbols get new ids made
// of the old id, the `extension` (when not empty) and `random_suffix()`;
// with an extension every other id inside gets it too, so that copies of
// one glyph never share ids.
host::Element place_glyph(host::Element parent, const Glyph& glyph, double x, double y,
                          const std::string& extension, const std::function<std::string()>& random_suffix);

}  // namespace velunda::lettering
