// lettering_generate_json: writes a font's font.json from its SVG font file
// (advances, kerning, spacing, glyph list) and the options of the dialog.
#pragma once

#include <string>
#include <vector>

#include "extensions/base.hpp"

namespace velunda {

class LetteringGenerateJson : public VelundaExtension {
  VELUNDA_COMMAND(LetteringGenerateJson)
 public:
  LetteringGenerateJson();
  void effect() override;
};

// "  2, 5,,2" -> 2, 5: parts trimmed, empty or non-integer parts dropped,
// each value once, in order of first appearance.
std::vector<int> parse_sort_indices(const std::string& text);

}  // namespace velunda
