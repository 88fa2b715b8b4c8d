// lettering_custom_font_dir: remembers a folder of the user's own fonts
// (custom_dirs.json in the user directory), searched after the others.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class LetteringCustomFontDir : public VelundaExtension {
  VELUNDA_COMMAND(LetteringCustomFontDir)
 public:
  LetteringCustomFontDir();
  void effect() override;
};

}  // namespace velunda
