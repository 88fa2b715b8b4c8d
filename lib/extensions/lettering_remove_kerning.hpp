// lettering_remove_kerning: removes the SVG font definition (font element
// with its glyphs and kerning) from font files once font.json holds them.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class LetteringRemoveKerning : public VelundaExtension {
  VELUNDA_COMMAND(LetteringRemoveKerning)
 public:
  LetteringRemoveKerning();
  void effect() override;
};

}  // namespace velunda
