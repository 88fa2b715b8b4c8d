// Reading the SVG font elements of a font file.
#include "lettering/font_file_info.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "host/namespaces.hpp"
#include "lettering/glyph_file.hpp"
#include "lettering/glyph_list.hpp"
#include "lettering/unicode.hpp"

namespace velunda::lettering {

namespace {

// The whole attribute must be a finite number: strtod accepts leading blanks and trailing spaces
// or tabs are skipped, but "12px", "nan", "inf" and empty or absent values give nothing.
std::optional<double> number(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  if (end == nullptr || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::vector<std::string> split_at(const std::string& text, char separator) {
  // Always at least one part: "" gives one empty part, "a.b.c" gives three, and adjacent
  // separators give empty parts.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator) parts.emplace_back();
    else parts.back().push_back(c);
  }
  return parts;
}

}  // namespace

FontFileInfo::FontFileInfo(const std::filesystem::path& path) : document_(load_glyph_file(path)) {}

std::vector<host::Element> FontFileInfo::svg_elements(std::string_view local_name) const {
  std::vector<host::Element> out;
  // Matching local name and SVG namespace together skips elements of the same name in other
  // namespaces.
  for (host::Element node : document_->root().descendants(true)) {
    if (node.local_name() == local_name && node.namespace_uri() == host::SVG_NAMESPACE) out.push_back(node);
  }
  return out;
}

std::map<std::string, double> FontFileInfo::horiz_adv_x() const {
  std::map<std::string, double> out;
  for (host::Element glyph : svg_elements("glyph")) {
    const auto unicode = glyph.get("unicode");
    const auto advance = number(glyph.get("horiz-adv-x"));
    if (!unicode || !advance) continue;
    // Key example: unicode "ل" with glyph-name "lam.init" gives "ل.init"; without a two-part name,
    // arabic-form "initial" adds its first four characters, giving "ل.init" too, while forms of
    // four characters or fewer add nothing. A later glyph with the same key overwrites.
    std::string key = *unicode;
    const std::vector<std::string> parts = split_at(glyph.get("glyph-name", ""), '.');
    const std::u32string form = to_u32(glyph.get("arabic-form", ""));
    if (parts.size() == 2) key += "." + parts[1];
    else if (form.size() > 4) key += "." + to_utf8(form.substr(0, 4));
    out[key] = *advance;
  }
  return out;
}

std::vector<std::string> FontFileInfo::split_glyph_list(const std::string& side) {
  // A single code point is a literal character, so a side such as "," or "." is not split as a
  // list.
  if (to_u32(side).size() == 1) return {side};
  std::vector<std::string> glyphs;
  for (const std::string& name : split_at(side, ',')) {
    std::string glyph;
    bool split = false;
    // Each comma-separated name splits at '.' before '_', and only into exactly two parts:
    // "lam.init" becomes the text of "lam" plus ".init", while "a_b_c" is converted whole.
    for (char separator : {'.', '_'}) {
      const std::vector<std::string> parts = split_at(name, separator);
      if (parts.size() == 2) {
        glyph = glyph_name_to_text(parts[0]) + separator + parts[1];
        split = true;
        break;
      }
    }
    if (!split) glyph = glyph_name_to_text(name);
    glyphs.push_back(glyph);
  }
  return glyphs;
}

std::map<std::string, double> FontFileInfo::hkern() const {
  struct Pair {
    std::string first, second;
    double k;
  };
  std::vector<Pair> pairs;
  for (host::Element kern : svg_elements("hkern")) {
    std::optional<std::string> first, second;
    for (const auto& [name, value] : kern.attributes()) {
      // The first u1 or g1 attribute, and the first u2 or g2, in attribute order, name the two
      // sides.
      if (!first && (name == "u1" || name == "g1")) first = value;
      if (!second && (name == "u2" || name == "g2")) second = value;
    }
    const auto k = number(kern.get("k"));
    if (!first || !second || !k) continue;
    pairs.push_back({*first, *second, *k});
  }
  // Longest combined sides first, so class lists are written before the shorter, specific pairs
  // that then overwrite them in `out`; equal lengths keep document order, so the later hkern wins.
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
    return a.first.size() + a.second.size() > b.first.size() + b.second.size();
  });
  std::map<std::string, double> out;
  for (const Pair& pair : pairs) {
    for (const std::string& a : split_glyph_list(pair.first)) {
      for (const std::string& b : split_glyph_list(pair.second)) out[a + " " + b] = pair.k;
    }
  }
  return out;
}

std::size_t FontFileInfo::kerning_pair_bound() const {
  std::size_t bound = 0;
  for (host::Element kern : svg_elements("hkern")) {
    std::optional<std::string> first, second;
    for (const auto& [name, value] : kern.attributes()) {
      if (!first && (name == "u1" || name == "g1")) first = value;
      if (!second && (name == "u2" || name == "g2")) second = value;
    }
    if (!first || !second) continue;
    // Counted like hkern() but without requiring a parseable k, so it is an upper bound; e.g.
    // sides of 3 and 4 names add 12.
    const std::size_t pairs = split_glyph_list(*first).size() * split_glyph_list(*second).size();
    // Saturating addition: the sum stops at the size_t maximum instead of wrapping to a small
    // number.
    bound = pairs > std::numeric_limits<std::size_t>::max() - bound ? std::numeric_limits<std::size_t>::max()
                                                                     : bound + pairs;
  }
  return bound;
}

std::optional<double> FontFileInfo::word_spacing() const {
  for (host::Element glyph : svg_elements("glyph")) {
    // Only the first glyph named "space" is consulted; an unparseable advance there gives nothing,
    // without looking further.
    if (glyph.get("glyph-name", "") == "space") return number(glyph.get("horiz-adv-x"));
  }
  return std::nullopt;
}

std::optional<double> FontFileInfo::letter_spacing() const {
  for (host::Element font : svg_elements("font")) {
    if (font.has("horiz-adv-x")) return number(font.get("horiz-adv-x"));
  }
  return std::nullopt;
}

std::optional<double> FontFileInfo::units_per_em() const {
  for (host::Element face : svg_elements("font-face")) {
    if (face.has("units-per-em")) return number(face.get("units-per-em"));
  }
  return std::nullopt;
}

std::vector<std::string> FontFileInfo::glyph_list() const {
  std::vector<std::string> out;
  for (host::Element group : document_->root().descendants()) {
    const std::string label = group.label();
    // Labels starting with the 11-character prefix "GlyphLayer-" give the rest, e.g.
    // "GlyphLayer-A" gives "A".
    if (group.is(host::Tag::Group) && label.rfind("GlyphLayer-", 0) == 0) out.push_back(label.substr(11));
  }
  return out;
}

}  // namespace velunda::lettering
