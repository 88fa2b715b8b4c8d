// lettering_svg_font_to_layers: turns the glyphs of an SVG font (font,
// font-face and glyph elements in the document's definitions) into glyph
// layers, with guides for the baseline, ascender, caps, x-height and
// descender, as the start of a new embroidery font.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class LetteringSvgFontToLayers : public VelundaExtension {
  VELUNDA_COMMAND(LetteringSvgFontToLayers)
 public:
  LetteringSvgFontToLayers();
  void effect() override;
};

}  // namespace velunda
