// apply_palette: the user picks an installed thread palette and every
// element of the document takes the nearest thread colour of it; the
// document remembers the palette for exports and reports.
#pragma once

#include "extensions/base.hpp"
#include "threads/palette.hpp"

namespace velunda {

class ApplyPalette : public VelundaExtension {
  VELUNDA_COMMAND(ApplyPalette)
 public:
  void effect() override;
};

// Gives every element (clones excluded) the nearest thread colour of the
// palette: a fill's colour, a fill gradient's stop colours, or a stroke's
// colour, written on the element itself.
void apply_palette_to_elements(const ElementList& elements, const ThreadPalette& palette);

}  // namespace velunda
