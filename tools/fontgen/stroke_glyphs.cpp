// Composition of the letters of single-stroke fonts: accented letters from
// a base glyph and a drawn mark, the other European letters from pieces of
// existing glyphs, and the Latin-1 signs.
#include "stroke_glyphs.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>

namespace velunda::fontgen {

namespace {

// Starts inverted at plus and minus 1e18 so the first point sets both bounds; until then empty()
// holds and centre_x() returns 0.
struct Box {
  double min_x = 1e18, max_x = -1e18, min_y = 1e18, max_y = -1e18;
  bool empty() const { return min_x > max_x; }
  double centre_x() const { return (min_x + max_x) / 2; }
};

// Spans every point of every stroke; no strokes, or only empty ones, give an empty box.
Box box_of(const std::vector<Polyline>& strokes) {
  Box box;
  for (const Polyline& line : strokes) {
    for (const Pt& p : line) {
      box.min_x = std::min(box.min_x, p.x), box.max_x = std::max(box.max_x, p.x);
      box.min_y = std::min(box.min_y, p.y), box.max_y = std::max(box.max_y, p.y);
    }
  }
  return box;
}

// Takes the strokes by value and returns the shifted copy, leaving the caller's glyph untouched.
std::vector<Polyline> moved(std::vector<Polyline> strokes, double dx, double dy) {
  for (Polyline& line : strokes) {
    for (Pt& p : line) p.x += dx, p.y += dy;
  }
  return strokes;
}

// Scaled by `factor` about the point (`ox`, `oy`).
std::vector<Polyline> scaled(std::vector<Polyline> strokes, double factor_x, double factor_y, double ox, double oy) {
  // Each point keeps (ox, oy) fixed and stretches its offset from it: factor 0.5 about (0, 9) maps
  // (4, -12) to (2, -1.5).
  for (Polyline& line : strokes) {
    for (Pt& p : line) p.x = ox + (p.x - ox) * factor_x, p.y = oy + (p.y - oy) * factor_y;
  }
  return strokes;
}

void append(std::vector<Polyline>& to, const std::vector<Polyline>& from) { to.insert(to.end(), from.begin(), from.end()); }

// A dot: the small loop that the Hershey data draw for dots.
Polyline dot_at(double x, double y, double radius) {
  // Seven points at steps of pi/3 from 0 to 2 pi, so the last repeats the first and the small
  // hexagon closes.
  Polyline loop;
  for (int k = 0; k <= 6; ++k) {
    const double a = k * M_PI / 3;
    loop.push_back({x + radius * std::cos(a), y + radius * std::sin(a)});
  }
  return loop;
}

// Makes steps + 1 points with the last equal to the first, closing the loop; sine is subtracted
// because negative y is up.
Polyline circle(double x, double y, double radius, int steps = 24) {
  Polyline loop;
  for (int k = 0; k <= steps; ++k) {
    const double a = k * 2 * M_PI / steps;
    loop.push_back({x + radius * std::cos(a), y - radius * std::sin(a)});
  }
  return loop;
}

// Any stroke whose box is under 4 units on both sides counts as a dot, so very short strokes count
// too.
bool is_dot(const Polyline& line) {
  const Box box = box_of({line});
  return std::max(box.max_x - box.min_x, box.max_y - box.min_y) < 4;
}

// The strokes of i or j without the dot above.
std::vector<Polyline> dotless(const std::vector<Polyline>& strokes) {
  // Only small strokes lying wholly above y = -4 are dropped, so the dot of i goes while small
  // pieces lower in a letter stay.
  std::vector<Polyline> out;
  for (const Polyline& line : strokes) {
    if (!(is_dot(line) && box_of({line}).max_y < -4)) out.push_back(line);
  }
  return out;
}

enum class Mark {
  Grave, Acute, Circumflex, Tilde, Macron, Breve, DotAbove, Diaeresis, Ring, DoubleAcute, Caron,
  CommaBelow, Cedilla, Ogonek
};

// Maps combining diacritical code points to the marks drawn here; any other code point is absent,
// which makes compose give up on that letter.
std::optional<Mark> mark_of(char32_t c) {
  switch (c) {
    case 0x300: return Mark::Grave;
    case 0x301: return Mark::Acute;
    case 0x302: return Mark::Circumflex;
    case 0x303: return Mark::Tilde;
    case 0x304: return Mark::Macron;
    case 0x306: return Mark::Breve;
    case 0x307: return Mark::DotAbove;
    case 0x308: return Mark::Diaeresis;
    case 0x30A: return Mark::Ring;
    case 0x30B: return Mark::DoubleAcute;
    case 0x30C: return Mark::Caron;
    case 0x326: return Mark::CommaBelow;
    case 0x327: return Mark::Cedilla;
    case 0x328: return Mark::Ogonek;
    default: return std::nullopt;
  }
}

// A mark above, drawn with its bottom centre at (0, 0) (negative y is up).
std::vector<Polyline> mark_above(Mark mark) {
  // For the breve, k = 0 gives (-3,-3), k = 4 gives (0,0) and k = 8 gives (3,-3), a cup resting on
  // the origin; the dot above at y -1 with radius 0.9 spans -1.9 to -0.1.
  switch (mark) {
    case Mark::Grave: return {{{1, 0}, {-1.5, -3}}};
    case Mark::Acute: return {{{-1, 0}, {1.5, -3}}};
    case Mark::Circumflex: return {{{-3, 0}, {0, -3}, {3, 0}}};
    case Mark::Caron: return {{{-3, -3}, {0, 0}, {3, -3}}};
    case Mark::Tilde: return {{{-3.5, -0.3}, {-2.5, -2}, {-1, -2.4}, {1, -0.6}, {2.5, -0.9}, {3.5, -2.7}}};
    case Mark::Macron: return {{{-3.5, -0.5}, {3.5, -0.5}}};
    case Mark::Breve: {
      Polyline arc;
      for (int k = 0; k <= 8; ++k) {
        const double a = M_PI * k / 8;
        arc.push_back({-3 * std::cos(a), -3 + 3 * std::sin(a)});
      }
      return {arc};
    }
    case Mark::DotAbove: return {dot_at(0, -1, 0.9)};
    case Mark::Diaeresis: return {dot_at(-2.5, -1, 0.9), dot_at(2.5, -1, 0.9)};
    case Mark::Ring: return {circle(0, -1.7, 1.7, 12)};
    case Mark::DoubleAcute: return {{{-2.5, 0}, {-1, -3}}, {{1, 0}, {2.5, -3}}};
    default: return {};
  }
}

// A mark below, drawn with its top centre at (0, 0).
std::vector<Polyline> mark_below(Mark mark) {
  // The comma below is a dot under the origin with a tail curling left; cedilla and ogonek both
  // start at the origin and hang down.
  switch (mark) {
    case Mark::CommaBelow: return {dot_at(0, 2.2, 0.9), {{0.8, 2.3}, {0.6, 3.8}, {-0.8, 5}}};
    case Mark::Cedilla: return {{{0, 0}, {0, 1.5}, {1.5, 2}, {1.8, 3}, {1, 3.8}, {-1, 3.8}}};
    case Mark::Ogonek: return {{{0, 0}, {-1.5, 1.6}, {-1.5, 3.2}, {-0.3, 4}, {1, 3.6}}};
    default: return {};
  }
}

// Every mark except the three that hang below the letter.
bool is_above(Mark mark) { return mark != Mark::CommaBelow && mark != Mark::Cedilla && mark != Mark::Ogonek; }

// The Greek capital range from 0x391 to 0x3A9.
bool is_greek_capital(char32_t c) { return c >= 0x391 && c <= 0x3A9; }

// Canonical decomposition of one code point; on any ICU failure the character comes back alone,
// which callers treat as having no decomposition.
std::u32string nfd(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || normalizer == nullptr) return std::u32string(1, c);
  icu::UnicodeString text;
  text.append(static_cast<UChar32>(c));
  const icu::UnicodeString out = normalizer->normalize(text, status);
  if (U_FAILURE(status)) return std::u32string(1, c);
  std::u32string result;
  // The result is UTF-16, so it is walked by code point to keep supplementary characters whole.
  for (int32_t i = 0; i < out.length(); i = out.moveIndex32(i, 1)) result.push_back(static_cast<char32_t>(out.char32At(i)));
  return result;
}

// Base letter plus marks; absent when a mark is not one we draw.
std::optional<StrokeGlyph> compose(const StrokeSet& set, char32_t base, const std::u32string& marks, double mark_scale) {
  // A base that is missing or has no strokes cannot carry marks.
  const auto found = set.find(base);
  if (found == set.end() || found->second.strokes.empty()) return std::nullopt;
  StrokeGlyph glyph = found->second;
  std::vector<Mark> drawn;
  for (char32_t c : marks) {
    const std::optional<Mark> mark = mark_of(c);
    if (!mark) return std::nullopt;
    drawn.push_back(*mark);
  }
  // The dot of i and j, Latin or Cyrillic, is removed before any mark above, since the mark takes
  // its place.
  const bool any_above = std::any_of(drawn.begin(), drawn.end(), is_above);
  if (any_above && (base == U'i' || base == U'j' || base == 0x456 || base == 0x458)) glyph.strokes = dotless(glyph.strokes);
  const Box base_box = box_of(glyph.strokes);
  // top follows the highest point drawn so far, so stacked marks go one above another: for U+0390
  // the diaeresis sits gap above the iota and the acute then sits gap above the dots.
  double top = base_box.min_y;
  const double gap = 1.5 * mark_scale;
  for (Mark mark : drawn) {
    std::vector<Polyline> piece;
    if (mark == Mark::Caron && (base == U'd' || base == U'l' || base == U't' || base == U'L')) {
      // A caron beside a tall letter is written as an apostrophe after it.
      const double x = (base == U'L' ? base_box.min_x + 4 : base_box.max_x + 1.5);
      // The apostrophe starts at capital height (-12) except on t, where the letter's own top is
      // used; it is scaled about its lower end so it stays in place.
      const double y = (base == U't' ? base_box.min_y : -12);
      piece = scaled({{{x, y + 3.5}, {x + 1, y}}}, mark_scale, mark_scale, x, y);
    } else if (mark == Mark::Cedilla && base == U'g') {
      // The g of Latvian carries its cedilla as a turned comma above.
      piece = moved(scaled({{{1, 0}, {-0.5, -3}}}, mark_scale, mark_scale, 0, 0), base_box.centre_x(), top - gap);
    } else if (mark == Mark::Acute && is_greek_capital(base)) {
      // The Greek tonos stands before a capital, at its top left.
      const double shift = 3.5 * mark_scale;
      // The letter moves right to make room and the tonos goes near x = 0, its bottom 2.5 below
      // the letter's top; base_box is from before the move, but y is unchanged by it.
      glyph.strokes = moved(glyph.strokes, shift, 0);
      glyph.advance += shift;
      piece = moved(scaled(mark_above(mark), mark_scale, mark_scale, 0, 0), 0.8 * mark_scale, base_box.min_y + 2.5);
    } else if (is_above(mark)) {
      piece = moved(scaled(mark_above(mark), mark_scale, mark_scale, 0, 0), base_box.centre_x(), top - gap);
    } else {
      // Latvian and Romanian write a comma below where the cedilla is.
      const std::u32string comma_bases = U"KkLlNnRr";
      Mark below = mark;
      if (mark == Mark::Cedilla && comma_bases.find(base) != std::u32string::npos) below = Mark::CommaBelow;
      double x = base_box.centre_x();
      // The ogonek hangs from the rightmost point within 1.5 units of the bottom, the right foot
      // of letters like a or e, moved in by 0.5.
      if (below == Mark::Ogonek) {
        double right = base_box.min_x;
        for (const Polyline& line : glyph.strokes) {
          for (const Pt& p : line) {
            if (p.y >= base_box.max_y - 1.5) right = std::max(right, p.x);
          }
        }
        x = right - 0.5;
      }
      // Ogonek and cedilla touch the bottom of the letter; the comma below is set 0.5 lower.
      const double y = below == Mark::Ogonek || below == Mark::Cedilla ? base_box.max_y : base_box.max_y + 0.5;
      piece = moved(scaled(mark_below(below), mark_scale, mark_scale, 0, 0), x, y);
    }
    const Box piece_box = box_of(piece);
    // Only marks above raise top, so a mark below never affects stacking.
    if (is_above(mark)) top = std::min(top, piece_box.min_y);
    append(glyph.strokes, piece);
    // The advance only grows, to one unit past the rightmost point of the mark.
    glyph.advance = std::max(glyph.advance, piece_box.max_x + 1);
  }
  return glyph;
}

// Two glyphs side by side, the second moved left by `overlap`.
StrokeGlyph beside(const StrokeGlyph& a, const StrokeGlyph& b, double overlap) {
  // Example: with a.advance 10 and overlap 3, b moves right by 7 and the result is 7 + b.advance
  // wide.
  StrokeGlyph out = a;
  const double shift = a.advance - overlap;
  append(out.strokes, moved(b.strokes, shift, 0));
  out.advance = shift + b.advance;
  return out;
}

// A copy at `factor` of the size whose top sits at the capital height.
StrokeGlyph small_raised(const StrokeGlyph& glyph, double factor) {
  const Box box = box_of(glyph.strokes);
  StrokeGlyph out;
  // Scaling about (0, min_y) keeps the top fixed and the move then takes it to y = -12, the
  // capital top in this data; the advance scales too, plus one unit of space.
  out.strokes = moved(scaled(glyph.strokes, factor, factor, 0, box.min_y), 0, -12 - box.min_y);
  out.advance = glyph.advance * factor + 1;
  return out;
}

StrokeGlyph rotated_half_turn(const StrokeGlyph& glyph) {
  StrokeGlyph out = glyph;
  for (Polyline& line : out.strokes) {
    // A point reflection about (advance/2, -1.5): y = 9 on the baseline goes to -12 at capital
    // height and back, which turns ! into an inverted one.
    for (Pt& p : line) p = {glyph.advance - p.x, -3 - p.y};
  }
  return out;
}

StrokeGlyph mirrored(const StrokeGlyph& glyph) {
  StrokeGlyph out = glyph;
  for (Polyline& line : out.strokes) {
    // A left-right flip within the advance width; y values stay as they are.
    for (Pt& p : line) p.x = glyph.advance - p.x;
  }
  return out;
}

StrokeGlyph drawn(double advance, std::vector<Polyline> strokes) { return {advance, std::move(strokes)}; }

// The letters and signs that are not a base letter plus marks. Each entry
// builds one glyph from glyphs of the set, or gives up (absent) when a part
// is missing.
void add_special_letters(StrokeSet& set, double mark_scale) {
  // An empty list of needed characters always passes, which lets signs drawn from scratch be
  // added.
  auto have = [&](std::u32string_view needed) {
    return std::all_of(needed.begin(), needed.end(), [&](char32_t c) { return set.count(c) > 0; });
  };
  // Copies the base, adds the strokes, and widens the advance to one past the new rightmost point,
  // never narrowing it.
  auto with = [&](char32_t base, std::vector<Polyline> extra) {
    StrokeGlyph g = set.at(base);
    append(g.strokes, extra);
    g.advance = std::max(g.advance, box_of(g.strokes).max_x + 1);
    return g;
  };
  auto put = [&](char32_t c, std::u32string_view needed, const std::function<StrokeGlyph()>& make) {
    // A glyph already in the set is never replaced, and make runs only when every needed character
    // is present; each later put sees the glyphs added by earlier ones.
    if (set.count(c) == 0 && have(needed)) set[c] = make();
  };
  auto box = [&](char32_t c) { return box_of(set.at(c).strokes); };

  put(U'ı', U"i", [&] { return StrokeGlyph{set.at(U'i').advance, dotless(set.at(U'i').strokes)}; });
  put(U'ȷ', U"j", [&] { return StrokeGlyph{set.at(U'j').advance, dotless(set.at(U'j').strokes)}; });
  // Bars are placed from the base's box with fixed y values in this data's frame, where -12 is the
  // capital top and 9 the baseline.
  put(U'Ł', U"L", [&] {
    const double x = box(U'L').min_x;
    return with(U'L', {{{x - 2, 0}, {x + 4, -5}}});
  });
  put(U'ł', U"l", [&] {
    const double x = box(U'l').centre_x();
    return with(U'l', {{{x - 3, -1}, {x + 3, -6}}});
  });
  put(U'Đ', U"D", [&] {
    const double x = box(U'D').min_x;
    return with(U'D', {{{x - 2.5, -1.5}, {x + 5, -1.5}}});
  });
  // Copies Đ, so it depends on Đ having been built just above; without D neither exists.
  put(U'Ð', U"Đ", [&] { return set.at(U'Đ'); });
  put(U'đ', U"d", [&] {
    const double x = box(U'd').max_x;
    return with(U'd', {{{x - 5, -9}, {x + 2, -9}}});
  });
  put(U'ð', U"o", [&] {
    const Box b = box(U'o');
    const double cx = b.centre_x();
    return with(U'o', {{{b.max_x - 0.3, b.min_y + 2.5}, {b.max_x - 0.8, -7}, {cx + 1, -10.5}, {cx - 2.5, -12.5}},
                       {{cx - 2.5, -8}, {cx + 3, -11}}});
  });
  put(U'Ħ', U"H", [&] {
    const Box b = box(U'H');
    return with(U'H', {{{b.min_x - 1.5, -7.5}, {b.max_x + 1.5, -7.5}}});
  });
  put(U'ħ', U"h", [&] {
    const double x = box(U'h').min_x;
    return with(U'h', {{{x - 2, -9}, {x + 4, -9}}});
  });
  put(U'Ŧ', U"T", [&] {
    const double x = box(U'T').centre_x();
    return with(U'T', {{{x - 3.5, -2}, {x + 3.5, -2}}});
  });
  put(U'ŧ', U"t", [&] {
    const Box b = box(U't');
    return with(U't', {{{b.min_x, -1}, {b.max_x, -1}}});
  });
  put(U'Ø', U"O", [&] {
    const Box b = box(U'O');
    return with(U'O', {{{b.min_x, b.max_y + 1}, {b.max_x, b.min_y - 1}}});
  });
  put(U'ø', U"o", [&] {
    const Box b = box(U'o');
    return with(U'o', {{{b.min_x, b.max_y + 1}, {b.max_x, b.min_y - 1}}});
  });
  // Drawn from scratch: a slanted leg from A's left edge up to a stem at top_x, with arms as long
  // as E is wide, and an advance three units past them.
  put(U'Æ', U"AE", [&] {
    const Box a = box(U'A');
    const double top_x = a.centre_x() + 1;
    const double width = box(U'E').max_x - box(U'E').min_x;
    return drawn(top_x + width + 3, {{{a.min_x, 9}, {top_x, -12}, {top_x + width, -12}},
                                     {{top_x, -12}, {top_x, 9}, {top_x + width, 9}},
                                     {{top_x, -2}, {top_x + width - 2, -2}},
                                     {{(a.min_x + top_x) / 2 - 0.5, -1.5}, {top_x, -1.5}}});
  });
  // The overlap removes e's left bearing plus 2 units so the two letters touch.
  put(U'æ', U"ae", [&] { return beside(set.at(U'a'), set.at(U'e'), box(U'e').min_x + 2); });
  put(U'Œ', U"OE", [&] {
    const Box o = box(U'O');
    const Box e = box(U'E');
    StrokeGlyph g = set.at(U'O');
    const double stem = o.centre_x() + 2;
    append(g.strokes, {{{stem, -12}, {stem, 9}}, {{stem, -12}, {stem + e.max_x - e.min_x, -12}},
                       {{stem, -2}, {stem + e.max_x - e.min_x - 2, -2}}, {{stem, 9}, {stem + e.max_x - e.min_x, 9}}});
    g.advance = stem + e.max_x - e.min_x + 3;
    return g;
  });
  put(U'œ', U"oe", [&] { return beside(set.at(U'o'), set.at(U'e'), box(U'e').min_x + 2); });
  // One stroke starting at l's stem on the baseline, up and round both bowls, ending near the
  // baseline.
  put(U'ß', U"l", [&] {
    const double x = box(U'l').min_x;
    return drawn(x + 12, {{{x, 9}, {x, -7}, {x + 1, -10.5}, {x + 3.5, -12}, {x + 6, -11.5}, {x + 7.5, -9.5},
                           {x + 7.5, -7}, {x + 5.5, -4.5}, {x + 3.5, -3.8}, {x + 7, -2.5}, {x + 9, 0},
                           {x + 9, 5}, {x + 7, 8.3}, {x + 4.5, 9}, {x + 3, 8.6}}});
  });
  put(U'Þ', U"P", [&] {
    const Box b = box(U'P');
    StrokeGlyph g = set.at(U'P');
    // The bowl of P moved down by a quarter of the capital height.
    g.strokes = moved(g.strokes, 0, 5);
    std::vector<Polyline> kept;
    for (Polyline& line : g.strokes) {
      // After the bowl moves down 5, points below the baseline (y > 9) are removed and strokes
      // left with fewer than two points dropped; the stem is then redrawn at full height.
      std::erase_if(line, [](const Pt& p) { return p.y > 9.01; });
      if (line.size() >= 2) kept.push_back(line);
    }
    kept.push_back({{b.min_x, -12}, {b.min_x, 9}});
    g.strokes = kept;
    return g;
  });
  put(U'þ', U"p", [&] {
    const Box b = box(U'p');
    return with(U'p', {{{b.min_x, -12}, {b.min_x, b.min_y}}});
  });
  put(U'Ŋ', U"N", [&] {
    const double x = box(U'N').max_x;
    return with(U'N', {{{x, 9}, {x, 12}, {x - 1.5, 13.5}, {x - 3.5, 13.5}}});
  });
  put(U'ŋ', U"n", [&] {
    const double x = box(U'n').max_x;
    return with(U'n', {{{x, 9}, {x, 14}, {x - 1.5, 16}, {x - 3.5, 16}}});
  });
  put(U'ĸ', U"K", [&] {
    StrokeGlyph k = set.at(U'K');
    // Height scales by 14/21 about the baseline, so the 21-unit capital from -12 to 9 becomes 14
    // units tall starting at -5; width scales by 0.75.
    k.strokes = scaled(k.strokes, 0.75, 14.0 / 21.0, 0, 9);
    k.advance *= 0.75;
    return k;
  });
  put(U'Ĳ', U"IJ", [&] { return beside(set.at(U'I'), set.at(U'J'), 2); });
  put(U'ĳ', U"ij", [&] { return beside(set.at(U'i'), set.at(U'j'), 2); });
  put(U'Ŀ', U"L", [&] { return with(U'L', {dot_at(box(U'L').centre_x() + 1.5, -1.5, 0.9 * mark_scale)}); });
  put(U'ŀ', U"l", [&] {
    // The dot sits 3 units right of l, and the advance gets 1.5 more to clear it.
    StrokeGlyph g = with(U'l', {dot_at(box(U'l').max_x + 3, -2, 0.9 * mark_scale)});
    g.advance += 1.5;
    return g;
  });
  put(U'ŉ', U"n", [&] {
    StrokeGlyph g = set.at(U'n');
    // The n moves 3 right so the apostrophe fits at its top left.
    g.strokes = moved(g.strokes, 3, 0);
    g.strokes.push_back({{2, -12}, {1, -8.5}});
    g.advance += 3;
    return g;
  });
  put(U'ſ', U"f", [&] {
    StrokeGlyph g = set.at(U'f');
    // Strokes under half a unit tall are flat; removing them leaves the long s.
    std::erase_if(g.strokes, [](const Polyline& line) {
      const Box b = box_of({line});
      return b.max_y - b.min_y < 0.5;  // the crossbar
    });
    return g;
  });

  // Signs of Latin-1.
  put(U'¡', U"!", [&] { return rotated_half_turn(set.at(U'!')); });
  put(U'¿', U"?", [&] { return rotated_half_turn(set.at(U'?')); });
  put(U'¢', U"c", [&] {
    const Box b = box(U'c');
    return with(U'c', {{{b.centre_x(), b.min_y - 2}, {b.centre_x(), b.max_y + 2}}});
  });
  // An empty needed list: drawn from scratch at fixed coordinates.
  put(U'£', U"", [&] {
    return drawn(13, {{{10, -9}, {9.5, -11}, {7.5, -12}, {5.5, -12}, {3.5, -11}, {3, -9}, {3.5, -4}, {3.5, 4},
                       {1.5, 9}, {11, 9}},
                      {{0.5, -2}, {8, -2}}});
  });
  put(U'¤', U"", [&] {
    return drawn(13, {circle(6.5, -1.5, 3.5), {{2.5, -5.5}, {4, -4}}, {{10.5, -5.5}, {9, -4}}, {{2.5, 2.5}, {4, 1}},
                      {{10.5, 2.5}, {9, 1}}});
  });
  put(U'¥', U"Y", [&] {
    const Box b = box(U'Y');
    return with(U'Y', {{{b.min_x + 2, -1}, {b.max_x - 2, -1}}, {{b.min_x + 2, 2.5}, {b.max_x - 2, 2.5}}});
  });
  put(U'¦', U"", [&] { return drawn(8, {{{4, -12}, {4, -3.5}}, {{4, 0.5}, {4, 9}}}); });
  put(U'§', U"S", [&] {
    const StrokeGlyph s = set.at(U'S');
    const Box b = box(U'S');
    StrokeGlyph g;
    g.strokes = moved(scaled(s.strokes, 0.55, 0.55, b.min_x, b.min_y), 0, -12 - b.min_y);
    append(g.strokes, moved(scaled(s.strokes, 0.55, 0.55, b.min_x, b.min_y), 0, -3 - b.min_y));
    // Two copies of S at 0.55, the first with its top at -12 and the second 9 units lower at -3.
    g.advance = s.advance * 0.55 + 2;
    return g;
  });
  // The spacing signs reuse the combining-mark shapes, centred at x = 4 and lifted to -9 or set at
  // the baseline.
  put(U'¨', U"", [&] { return drawn(8, moved(scaled(mark_above(Mark::Diaeresis), mark_scale, mark_scale, 0, 0), 4, -9)); });
  put(U'´', U"", [&] { return drawn(8, moved(scaled(mark_above(Mark::Acute), mark_scale, mark_scale, 0, 0), 4, -9)); });
  put(U'¯', U"", [&] { return drawn(10, {{{1, -13}, {9, -13}}}); });
  put(U'¸', U"", [&] { return drawn(8, moved(scaled(mark_below(Mark::Cedilla), mark_scale, mark_scale, 0, 0), 4, 9)); });
  put(U'°', U"", [&] { return drawn(8, {circle(4, -9.5, 2.5, 12)}); });
  put(U'·', U"", [&] { return drawn(6, {dot_at(3, -1.5, 0.9 * mark_scale)}); });
  put(U'¬', U"", [&] { return drawn(13, {{{1, -4}, {11, -4}, {11, 0}}}); });
  // 0xAD, the soft hyphen, is the hyphen's glyph unchanged.
  put(0xAD, U"-", [&] { return set.at(U'-'); });
  put(U'×', U"", [&] { return drawn(12, {{{2, -4}, {10, 4}}, {{10, -4}, {2, 4}}}); });
  put(U'÷', U"-", [&] {
    const Box b = box(U'-');
    return with(U'-', {dot_at(b.centre_x(), b.min_y - 4.5, 0.9 * mark_scale),
                       dot_at(b.centre_x(), b.min_y + 4.5, 0.9 * mark_scale)});
  });
  put(U'±', U"+", [&] {
    const Box b = box(U'+');
    return with(U'+', {{{b.min_x, b.max_y + 2.5}, {b.max_x, b.max_y + 2.5}}});
  });
  put(U'µ', U"u", [&] {
    const Box b = box(U'u');
    return with(U'u', {{{b.min_x, b.min_y}, {b.min_x, 16}}});
  });
  put(U'¶', U"", [&] {
    return drawn(14, {{{8, -1}, {5, -1}, {3, -2}, {2, -4}, {2, -9}, {3, -11}, {5, -12}, {12, -12}},
                      {{8, -12}, {8, 9}},
                      {{11, -12}, {11, 9}}});
  });
  // The ordinals are a and o at 60%, raised to capital height and underlined 2 units below the
  // small letter.
  for (const auto& [c, base] : std::map<char32_t, char32_t>{{U'ª', U'a'}, {U'º', U'o'}}) {
    put(c, std::u32string(1, base), [&] {
      StrokeGlyph g = small_raised(set.at(base), 0.6);
      const Box b = box_of(g.strokes);
      g.strokes.push_back({{b.min_x, b.max_y + 2}, {b.max_x, b.max_y + 2}});
      return g;
    });
  }
  for (const auto& [c, base] : std::map<char32_t, char32_t>{{U'¹', U'1'}, {U'²', U'2'}, {U'³', U'3'}}) {
    put(c, std::u32string(1, base), [&] { return small_raised(set.at(base), 0.6); });
  }
  // Only the first character is checked since both are the same; each chevron shrinks to 0.6 about
  // its vertical middle and the two copies overlap by 35% of their width.
  for (const auto& [c, pair] : std::map<char32_t, std::u32string>{{U'«', U"<<"}, {U'»', U">>"}}) {
    put(c, pair.substr(0, 1), [&] {
      const StrokeGlyph one = set.at(pair[0]);
      const Box b = box_of(one.strokes);
      const double cy = (b.min_y + b.max_y) / 2;
      StrokeGlyph small{one.advance * 0.6, scaled(one.strokes, 0.6, 0.6, 0, cy)};
      return beside(small, small, small.advance * 0.35);
    });
  }
  for (const auto& [c, parts] :
       std::map<char32_t, std::u32string>{{U'¼', U"14"}, {U'½', U"12"}, {U'¾', U"34"}}) {
    // For ½: 1 and 2 at half size with tops at -12, the 2 moved down 10.5 to -1.5; a negative
    // overlap leaves 4 units between them, and the slash rises from low left to high right.
    put(c, parts, [&] {
      const StrokeGlyph top = small_raised(set.at(parts[0]), 0.5);
      StrokeGlyph bottom = small_raised(set.at(parts[1]), 0.5);
      bottom.strokes = moved(bottom.strokes, 0, 10.5);
      StrokeGlyph g = beside(top, bottom, -4);
      g.strokes.push_back({{top.advance - 1, 8}, {top.advance + 4, -11}});
      return g;
    });
  }
  for (const auto& [c, ring] : std::map<char32_t, char32_t>{{U'©', U'C'}, {U'®', U'R'}}) {
    put(c, std::u32string(1, ring), [&] {
      const StrokeGlyph inner = set.at(ring);
      const Box b = box_of(inner.strokes);
      StrokeGlyph g;
      // The letter is halved about its centre and moved so that centre sits at (12, -1.5), the
      // centre of the circle of radius 11.
      g.strokes = moved(scaled(inner.strokes, 0.5, 0.5, b.centre_x(), (b.min_y + b.max_y) / 2), 12 - b.centre_x(),
                        -1.5 - (b.min_y + b.max_y) / 2);
      g.strokes.push_back(circle(12, -1.5, 11, 36));
      g.advance = 25;
      return g;
    });
  }

  // Cyrillic letters of Ukrainian, Belarusian, Serbian and Macedonian that
  // share their shape with a Latin letter or another Cyrillic one.
  if (set.count(0x410) != 0) {
    // Only when Cyrillic 0x410 is present; these reuse the Latin shapes unchanged.
    for (const auto& [c, same] : std::map<char32_t, char32_t>{
             {0x406, U'I'}, {0x456, U'i'}, {0x408, U'J'}, {0x458, U'j'}, {0x405, U'S'}, {0x455, U's'}}) {
      put(c, std::u32string(1, same), [&] { return set.at(same); });
    }
    // Ukrainian ghe with upturn: the top bar of Г turned up at its end.
    for (const auto& [c, base] : std::map<char32_t, char32_t>{{0x490, U'Г'}, {0x491, U'г'}}) {
      put(c, std::u32string(1, base), [&] {
        // An upright stroke rises from the right end of the top bar, 3.5 units for the capital and
        // 2.5 for the small letter.
        const Box b = box(base);
        return with(base, {{{b.max_x, b.min_y + 0.5}, {b.max_x, b.min_y - (base == U'Г' ? 3.5 : 2.5)}}});
      });
    }
    put(U'э', U"с", [&] {
      // The mirrored с plus a bar at mid-height from 35% of the width to the right edge.
      StrokeGlyph e = mirrored(set.at(U'с'));
      const Box b = box_of(e.strokes);
      const double middle = (b.min_y + b.max_y) / 2;
      e.strokes.push_back({{b.min_x + (b.max_x - b.min_x) * 0.35, middle}, {b.max_x, middle}});
      return e;
    });
    // Each is a mirror of a letter built or loaded before it, so 0x454 relies on э from just
    // above.
    put(0x404, U"Э", [&] { return mirrored(set.at(U'Э')); });
    put(0x454, U"э", [&] { return mirrored(set.at(U'э')); });
  }
  // Greek final sigma: a c with a tail.
  if (set.count(0x3B1) != 0) {
    // Only when Greek alpha is present; the tail hangs from the bottom centre of c.
    put(U'ς', U"c", [&] {
      const Box b = box(U'c');
      const double x = b.centre_x();
      return with(U'c', {{{x, b.max_y}, {x + 2, b.max_y + 2}, {x + 1.5, b.max_y + 4}, {x - 0.5, b.max_y + 5}}});
    });
  }
}

}  // namespace

// True when NFKC normalisation is unavailable, false when the check reports failure, otherwise
// whether NFKC leaves the character unchanged.
bool is_own_normal_form(char32_t character) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status) || normalizer == nullptr) return true;
  icu::UnicodeString text;
  text.append(static_cast<UChar32>(character));
  return normalizer->isNormalized(text, status) && U_SUCCESS(status);
}

std::vector<StrokeGlyph> read_jhf(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path + " (install hershey-fonts-data)");
  std::vector<StrokeGlyph> glyphs;
  std::string line, pending;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A record may run over several lines, so lines are joined in pending until the full length
    // has arrived.
    pending += line;
    if (pending.size() < 8) continue;
    // Columns 5 to 7 give the number of coordinate pairs, the first being the left and right
    // bearings, so a record needs 8 + 2 * count characters.
    const int count = std::stoi(pending.substr(5, 3));
    if (static_cast<int>(pending.size()) < 8 + 2 * count) continue;  // continued on the next line
    // Each value is a letter offset from 'R', so 'R' is 0: with bearings 'I' and 'W', left is -9,
    // the advance is 5 - (-9) = 14, and x values shift by 9 so the glyph starts at 0.
    const int left = pending[8] - 'R', right = pending[9] - 'R';
    StrokeGlyph glyph;
    glyph.advance = right - left;
    glyph.strokes.emplace_back();
    for (int i = 1; i < count; ++i) {
      const char a = pending[8 + 2 * i], b = pending[9 + 2 * i];
      // The pair " R" lifts the pen and starts a new stroke.
      if (a == ' ' && b == 'R') {
        glyph.strokes.emplace_back();
      } else {
        glyph.strokes.back().push_back({static_cast<double>(a - 'R' - left), static_cast<double>(b - 'R')});
      }
    }
    // Drops empty strokes and single points, including an empty first stroke when the pen lifts at
    // once.
    std::erase_if(glyph.strokes, [](const Polyline& s) { return s.size() < 2; });
    glyphs.push_back(std::move(glyph));
    pending.clear();
  }
  return glyphs;
}

void add_script(StrokeSet& set, const std::vector<StrokeGlyph>& source, const std::string& positions,
                const std::u32string& letters) {
  if (positions.size() != letters.size()) throw std::logic_error("script table of unequal length");
  for (std::size_t k = 0; k < positions.size(); ++k) {
    // Each character's code minus 32 indexes source, so ' ' is glyph 0 and '!' glyph 1; indexes
    // past the end and blank glyphs are skipped, and a later entry for the same letter overwrites
    // an earlier one.
    const std::size_t index = static_cast<unsigned char>(positions[k]) - 32u;
    if (index < source.size() && !source[index].strokes.empty()) set[letters[k]] = source[index];
  }
}

void add_composed_letters(StrokeSet& set, double mark_scale) {
  // Special letters come first, so composition, which skips anything already present, never
  // replaces them.
  add_special_letters(set, mark_scale);
  std::vector<char32_t> wanted;
  // Latin-1 and Latin Extended-A letters, 0x218 to 0x21B, Greek only when alpha is present and
  // Cyrillic only when 0x430 is present.
  for (char32_t c = 0xC0; c <= 0x17F; ++c) wanted.push_back(c);
  for (char32_t c = 0x218; c <= 0x21B; ++c) wanted.push_back(c);
  if (set.count(0x3B1) != 0) {
    for (char32_t c = 0x386; c <= 0x3CE; ++c) wanted.push_back(c);
  }
  if (set.count(0x430) != 0) {
    for (char32_t c = 0x400; c <= 0x45F; ++c) wanted.push_back(c);
    wanted.push_back(0x490);
    wanted.push_back(0x491);
  }
  // Twice, so that letters whose base is itself composed (Ї from І) follow.
  for (int pass = 0; pass < 2; ++pass) {
    for (char32_t c : wanted) {
      if (set.count(c) != 0) continue;
      const std::u32string parts = nfd(c);
      // Characters with no decomposition are skipped here; they exist only if added specially or
      // loaded.
      if (parts.size() < 2) continue;
      // A failed composition leaves the character out, and the second pass tries it again.
      if (std::optional<StrokeGlyph> glyph = compose(set, parts[0], parts.substr(1), mark_scale)) set[c] = *glyph;
    }
  }
}

}  // namespace velunda::fontgen
