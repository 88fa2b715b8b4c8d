// The one place where lettering hands its satin columns and running
// stitches to automatic satin routing (order preserved, no trims).
#pragma once

#include "elements/element.hpp"

namespace velunda::lettering {

// Routes the satin columns and strokes of a rendered text in place: the
// routing splits satins and adds connecting runs inside the glyph groups,
// keeping the glyphs' order and adding no trims. The elements' nodes may be
// gone from the document afterwards.
void auto_satin_lettering(ElementList& elements);

}  // namespace velunda::lettering
