// The glyphs of one direction variant of an embroidery font: reading the
// glyph files (one SVG layer per glyph), normalising each glyph to its left
// edge and baseline, and mapping the characters of a word onto glyphs
// (ligatures, combining marks, contextual Arabic forms).
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/document.hpp"
#include "host/element.hpp"

namespace velunda::lettering {

inline constexpr std::string_view LEFT_TO_RIGHT = "→";
inline constexpr std::string_view RIGHT_TO_LEFT = "←";
inline constexpr std::string_view TOP_TO_BOTTOM = "↓";
inline constexpr std::string_view BOTTOM_TO_TOP = "↑";
inline constexpr std::array<std::string_view, 4> VARIANT_TYPES = {LEFT_TO_RIGHT, RIGHT_TO_LEFT, TOP_TO_BOTTOM,
                                                                  BOTTOM_TO_TOP};
inline constexpr std::string_view GLYPH_LAYER_PREFIX = "GlyphLayer-";

// "→" <-> "←", "↓" <-> "↑"; absent for anything else.
std::optional<std::string> reversed_variant(std::string_view variant);

// One glyph, ready to be copied into a document. Coordinates are absolute
// (no transforms left inside), with the left edge at x = 0 and the baseline
// at y = 0.
struct Glyph {
  std::string name;
  // A detached group holding the copied layer content.
  host::OwnedElement node;
  // Id of a node inside the glyph -> the clip-path element clipping it
  // (in the glyph file's document).
  std::map<std::string, host::Element> clips;
  double baseline = 0;
  double width = 0;
  double min_x = 0;
  // Id of an element of the glyph -> its [connector id, symbol id] pairs.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> commands;
};

// Builds the glyph of a glyph layer of a transform-flattened glyph file;
// absent when the layer holds no path (connectors do not count).
std::optional<Glyph> build_glyph(host::Element layer, double baseline, const host::Transform& to_user_units);

// Flattens the transforms of a glyph file in place: paths and uses get
// their full transform applied to their coordinates, clip-path contents
// the transform of the element they clip, and groups lose theirs.
void flatten_transforms(host::Document& document);

// The result of get_next_glyph: the glyph (or absent), the number of
// characters it consumed and the binding flag for the next character.
struct NextGlyph {
  const Glyph* glyph = nullptr;
  std::size_t length = 1;
  bool binding = true;
};

class FontVariant {
 public:
  // Loads the glyph files of `variant` ("→.svg" or the "→/" folder) of the
  // font in `font_path` at once. A variant file that cannot be read throws
  // host::XmlSyntaxError or std::system_error; files of a variant folder
  // that cannot be read are reported on the error stream and skipped.
  FontVariant(std::filesystem::path font_path, std::string variant, std::string default_glyph);
  FontVariant(const FontVariant&) = delete;
  FontVariant& operator=(const FontVariant&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::string& variant() const { return variant_; }
  const std::string& default_glyph() const { return default_glyph_; }
  const std::map<std::string, Glyph>& glyphs() const { return glyphs_; }

  // The glyph of that name, else the default glyph, else null.
  const Glyph* operator[](std::string_view name) const;
  // Whether a glyph of exactly that name exists.
  bool contains(std::string_view name) const;

  // The glyph for the characters of `word` starting at `position`, with the
  // binding flag of the glyph before (see the layout).
  NextGlyph get_next_glyph(const std::u32string& word, std::size_t position, bool previous_binding) const;
  // The first glyph (longest name first) that `rest` begins with, where
  // `character` is rest's first character; without contextual forms.
  std::pair<const Glyph*, std::size_t> get_glyph(char32_t character, const std::u32string& rest) const;

  // The files a variant of the font would be read from (empty when the
  // variant has neither file nor folder with .svg files).
  static std::vector<std::filesystem::path> variant_files(const std::filesystem::path& font_path,
                                                          std::string_view variant);

 private:
  struct Candidate {
    std::u32string name;
    std::size_t base_length;  // characters before the first "."
    const Glyph* glyph;
  };
  void load_file(const std::filesystem::path& file);
  void index_glyphs();
  const std::vector<Candidate>* candidates(char32_t first) const;

  // The documents own the XML the glyphs were copied from; declared first
  // so that they outlive the glyphs.
  std::vector<std::unique_ptr<host::Document>> documents_;
  std::filesystem::path path_;
  std::string variant_;
  std::string default_glyph_;
  std::map<std::string, Glyph> glyphs_;
  std::unordered_map<char32_t, std::vector<Candidate>> by_first_character_;
};

// Contextual form ("isol", "init", "medi", "fina") of the characters from
// `starting` to `ending` of `word`, given the binding flag of the glyph
// before.
std::string contextual_form(const std::u32string& word, std::size_t starting, std::size_t ending,
                            bool previous_binding);
// Characters that never join the following letter (alef, dal, reh, waw ...).
bool is_non_binding(char32_t character);

}  // namespace velunda::lettering
