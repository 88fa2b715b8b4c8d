// Installed outline fonts (TrueType and OpenType, found through fontconfig)
// as lettering fonts: words are shaped with HarfBuzz (kerning, ligatures,
// right-to-left and contextual forms, combining marks) and each glyph's
// outline, read with FreeType, becomes embroidery on the fly in the style
// the user picks. Converted glyphs are cached per font file and style for
// the life of the process.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/document.hpp"
#include "lettering/font_variant.hpp"

namespace velunda::lettering {

// How an outline glyph is sewn: an auto-fill with underlay and a running
// edge, or a running stitch along the outline only.
enum class OutlineStyle { Fill, Running };

inline constexpr const char* INSTALLED_FONT_ID_PREFIX = "installed/";

struct InstalledFont {
  std::string family;
  std::string style;
  std::string file;
  int index = 0;  // face index inside the file
  // The font categories of the scripts the font covers ("latin", "greek",
  // "cyrillic", "arabic", "hebrew", "japanese"), from fontconfig's languages.
  std::vector<std::string> scripts;
  // Language codes the font covers, for searching fonts by language.
  std::vector<std::string> languages;
};

// Every installed scalable outline font (one entry per family and style),
// sorted by family and style; read once per process.
const std::vector<InstalledFont>& installed_fonts();

// Word for a style in ids ("fill", "running") and its translated label.
std::string outline_style_key(OutlineStyle style);
std::string outline_style_label(OutlineStyle style);
std::optional<OutlineStyle> outline_style_from_key(std::string_view key);

// "installed/<family> <style>/<fill|running>"
std::string installed_font_id(const InstalledFont& font, OutlineStyle style);
// "<family> <style> (<style label>)"
std::string installed_font_name(const InstalledFont& font, OutlineStyle style);

// Capital height of an installed font at scale 1, in millimetres.
inline constexpr double INSTALLED_FONT_SIZE_MM = 10.0;

// One face at the lettering size, in one style.
class OutlineSource {
 public:
  // FontError when the file cannot be read.
  OutlineSource(const InstalledFont& font, OutlineStyle style);
  ~OutlineSource();
  OutlineSource(const OutlineSource&) = delete;
  OutlineSource& operator=(const OutlineSource&) = delete;

  struct PlacedGlyph {
    const Glyph* glyph;  // null: nothing to sew (a space, an empty mark)
    double x = 0;        // where the glyph's left edge goes, from the word's start
    double y = 0;        // vertical offset from the baseline (down is positive)
  };
  struct ShapedWord {
    std::vector<PlacedGlyph> glyphs;  // in visual order, left to right
    double advance = 0;
  };

  // The glyphs of one word, shaped; thread-safe.
  ShapedWord shape(const std::u32string& word);

  double leading() const { return leading_; }
  double word_spacing() const { return word_spacing_; }
  // Whether the face has a glyph for `character`.
  bool has_character(char32_t character) const;
  // The stroke width in millimetres at scale 1 of the face's thinnest
  // regular stem (that of a lower case l, else of I), for size warnings.
  double stem_width_mm() const { return stem_width_mm_; }
  // Smallest gap inside a glyph (a counter such as the eye of an e), in
  // millimetres at scale 1.
  double counter_width_mm() const { return counter_width_mm_; }
  OutlineStyle style() const { return style_; }

 private:
  const Glyph* glyph(unsigned index);

  struct Handles;
  std::unique_ptr<Handles> handles_;
  OutlineStyle style_;
  double scale_ = 1;  // pixels per font unit
  double leading_ = 0;
  double word_spacing_ = 0;
  double stem_width_mm_ = 0;
  double counter_width_mm_ = 0;
  std::unique_ptr<host::Document> scratch_;
  std::map<unsigned, std::optional<Glyph>> glyphs_;
  std::mutex mutex_;
};

// The shared converter of a font and style (made on first use).
std::shared_ptr<OutlineSource> outline_source(const InstalledFont& font, OutlineStyle style);

// Drops every shared converter, so that the next use of a font starts from
// its file again (for measuring a first use).
void forget_outline_sources();

// Whether a line of text reads right to left (its first strong character
// is Arabic, Hebrew or another right-to-left letter).
bool is_right_to_left(const std::u32string& line);

// A warning when text at `scale` is too small for the style to sew well
// (a satin or running edge under 1 mm wide, or fill counters closing),
// naming the smallest scale in percent that sews well; absent when fine.
std::optional<std::string> small_text_warning(const OutlineSource& source, double scale);

}  // namespace velunda::lettering
