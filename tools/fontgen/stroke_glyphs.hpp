// The glyphs of a single-stroke font in the units of the Hershey data
// (y grows downwards; capitals reach from y = -12 to the baseline at
// y = 9, small letters from y = -5) and the letters the generator builds
// from them: accented letters composed from the base letter and a drawn
// mark, the letters of Latin-1 and Latin Extended-A that are no base plus
// mark (Ł, Ø, Æ, ß ...), and the signs of Latin-1.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace velunda::fontgen {

struct Pt {
  double x = 0, y = 0;
};
using Polyline = std::vector<Pt>;

// One glyph: its strokes with the left side bearing at x = 0 and its
// advance.
struct StrokeGlyph {
  double advance = 0;
  std::vector<Polyline> strokes;
};

using StrokeSet = std::map<char32_t, StrokeGlyph>;

// Glyph i of a .jhf file of hershey-fonts-data (its ASCII layout: glyph i is
// the character 32 + i), with the left bearing moved to x = 0.
std::vector<StrokeGlyph> read_jhf(const std::string& path);

// Takes the glyphs at the given ASCII positions of `source` as the letters
// of another script: `positions[k]` is drawn as `letters[k]`.
void add_script(StrokeSet& set, const std::vector<StrokeGlyph>& source, const std::string& positions,
                const std::u32string& letters);

// Adds every letter of Latin-1, Latin Extended-A, the Romanian comma
// letters and the Greek and Cyrillic letters with marks that can be built
// from the glyphs in `set`, and the signs of Latin-1. `mark_scale` enlarges
// the marks (satin fonts need larger marks than running stitch fonts to
// keep them legible). Glyphs already in the set are kept.
void add_composed_letters(StrokeSet& set, double mark_scale);

// Whether `character` is its own compatibility normal form. Glyph names are
// normalised that way when a font is read, so a glyph for ª would replace
// the one for a: such characters get no glyph of their own.
bool is_own_normal_form(char32_t character);

}  // namespace velunda::fontgen
