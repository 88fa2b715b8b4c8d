// lettering_edit_json: the font description editor. It edits the
// font.json of an installed font (names, categories, options, metrics,
// glyph advances and kerning) with a stitched preview; the document is
// only a scratch surface for the preview and is handed back unchanged.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class LetteringEditJson : public VelundaExtension {
  VELUNDA_COMMAND(LetteringEditJson)
 public:
  void effect() override;
};

}  // namespace velunda
