// Which languages a font sews: a language counts as covered when the font
// has a glyph for every letter of its alphabet (both cases). Used to show
// a font's coverage and to search fonts by language.
#pragma once

#include <string>
#include <vector>

#include "lettering/font.hpp"

namespace velunda::lettering {

struct CoverageLanguage {
  std::string id;        // ISO 639-1 code ("de")
  std::string name;      // translated name ("German")
  std::u32string letters;  // the small letters of its alphabet (capitals follow)
};

// The languages checked, in the order they are shown.
const std::vector<CoverageLanguage>& coverage_languages();

// The ids of the languages `font` covers, in coverage_languages() order.
// An installed font is asked for its characters; an embroidery font's
// glyph list (font.json `glyphs`) is used, so its glyph files are not read.
std::vector<std::string> covered_languages(const Font& font);

// "English, German, ..." for the ids, by their translated names.
std::string language_names(const std::vector<std::string>& ids);

}  // namespace velunda::lettering
