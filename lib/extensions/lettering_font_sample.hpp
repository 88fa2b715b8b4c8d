// lettering_font_sample: sets every glyph of a chosen font into a new
// layer "Font Sample", line by line, for font authors to check them all.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class LetteringFontSample : public VelundaExtension {
  VELUNDA_COMMAND(LetteringFontSample)
 public:
  void effect() override;
};

}  // namespace velunda
