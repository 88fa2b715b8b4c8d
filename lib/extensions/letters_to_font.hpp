// letters_to_font: collects a folder of digitised letters (machine files
// or SVG files, one letter per file, the letter being the last character
// of the file name's stem) into glyph layers of the current document.
#pragma once

#include <string>

#include "extensions/base.hpp"

namespace velunda {

class LettersToFont : public VelundaExtension {
  VELUNDA_COMMAND(LettersToFont)
 public:
  LettersToFont();
  void effect() override;
};

// The glyph name of a letter file: the last character of the part of the
// file name before its first ".", with HTML character entities decoded
// ("&amp;.dst" gives "&").
std::string letter_file_glyph_name(const std::string& file_name);

}  // namespace velunda
