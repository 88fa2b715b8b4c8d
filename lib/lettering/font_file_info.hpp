// FontFileInfo: the metrics and kerning of an SVG font file (the SVG font
// elements font, font-face, glyph and hkern) and its glyph layers, for the
// generator of font.json.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/document.hpp"

namespace velunda::lettering {

// The most kerning pairs a generated font.json holds: about 8 MB of JSON,
// what lettering reads of a font.json. Real fonts have a few thousand.
inline constexpr std::size_t MAX_KERNING_PAIRS = 200'000;

class FontFileInfo {
 public:
  // Reads the file (host::XmlSyntaxError when it is not XML).
  explicit FontFileInfo(const std::filesystem::path& path);

  // Advance per glyph key (unicode plus ".suffix" of the glyph name or of a
  // long arabic-form).
  std::map<std::string, double> horiz_adv_x() const;
  // Kerning per "first second" glyph pair; specific pairs win over classes.
  std::map<std::string, double> hkern() const;
  // How many pairs hkern() gives at most (the product of each hkern's two
  // glyph lists, summed), counted without making them.
  std::size_t kerning_pair_bound() const;
  std::optional<double> word_spacing() const;
  std::optional<double> letter_spacing() const;
  std::optional<double> units_per_em() const;
  // The glyph layer names in document order.
  std::vector<std::string> glyph_list() const;

  // One side of a kerning pair as glyph names.
  static std::vector<std::string> split_glyph_list(const std::string& side);

 private:
  std::vector<host::Element> svg_elements(std::string_view local_name) const;
  std::unique_ptr<host::Document> document_;
};

}  // namespace velunda::lettering
