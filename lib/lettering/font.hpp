// Embroidery fonts: where they are found, what their font.json says, their
// direction variants, and setting text with them (render_text). A font is a
// folder holding font.json, an optional LICENSE and preview.png, and one
// glyph file (or folder of glyph files) per direction variant.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exceptions.hpp"
#include "host/element.hpp"
#include "lettering/font_variant.hpp"
#include "lettering/outline_font.hpp"

namespace velunda::lettering {

struct FontCategory {
  std::string id;
  std::string name;  // translated label
};

// The fixed category list, in the order of the filter menus.
const std::vector<FontCategory>& font_categories();
// The category ids alone, in the same order (untranslated, usable before
// the translation is set up).
const std::vector<std::string>& font_category_ids();

// The value of custom_font_dir in custom_dirs.json of the user directory;
// empty when the file is missing, broken or lacks the key.
std::string get_custom_font_dir();
// Writes custom_dirs.json with that single key.
void set_custom_font_dir(const std::string& path);
// The font folders, each once: the installed fonts, ~/.velunda/fonts, the
// user directory's fonts and the custom font folder.
std::vector<std::filesystem::path> get_font_paths();

// Options of render_text.
struct RenderOptions {
  std::optional<std::string> variant;  // absent: the font's default variant
  bool back_and_forth = true;
  int trim_option = 0;  // 0 none, 1 after lines, 2 after words, 3 after letters
  bool use_trim_symbols = false;
  int color_sort = 0;  // 0 off, 1 whole text, 2 per line, 3 per word
  int text_align = 0;  // 0 left, 1 centre, 2 right, 3 block, 4 block with letter spacing
};

class Font {
 public:
  // Reads font.json and LICENSE at once; the glyph files are read on the
  // first rendering. With `show_font_path_warnings`, a missing or broken
  // font.json is explained on the error stream.
  explicit Font(std::filesystem::path path, bool show_font_path_warnings = true);
  // An installed outline font sewn in `style`: its font.json keys are made
  // up from the face (size INSTALLED_FONT_SIZE_MM, not reversible, no
  // automatic satin routing) and its text is shaped, not looked up.
  Font(const InstalledFont& font, OutlineStyle style);
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const nlohmann::json& metadata() const { return metadata_; }
  const std::optional<std::string>& license() const { return license_; }
  std::optional<std::filesystem::path> preview_image() const;

  // The folder name; for an installed font installed_font_id().
  std::string id() const;
  // Whether this is an installed outline font, and its converter (made on
  // first use; FontError when the file cannot be read).
  bool is_installed() const { return installed_.has_value(); }
  const std::optional<InstalledFont>& installed() const { return installed_; }
  std::shared_ptr<OutlineSource> outline_source() const;
  bool is_custom_font() const;
  std::string marked_custom_font_id() const;
  std::string marked_custom_font_name() const;

  // font.json, each key with its default.
  std::string name() const;
  std::string description() const;
  std::vector<std::string> keywords() const;
  std::string json_default_variant() const;
  std::string text_direction() const;
  std::string letter_case() const;
  std::string default_glyph() const;
  double leading() const;
  const std::unordered_map<std::string, double>& kerning_pairs() const { return kerning_pairs_; }
  bool auto_satin() const;
  double min_scale() const;
  double max_scale() const;
  double size() const;
  std::vector<std::string> available_glyphs() const;
  std::optional<double> horiz_adv_x(std::string_view glyph_name) const;
  std::optional<double> horiz_adv_x_default() const;
  double word_spacing() const;
  bool reversible() const;
  bool sortable() const;
  std::vector<int> combine_at_sort_indices() const;

  // The kerning between a previous glyph `previous` and the glyph `current`
  // (spaced key first, then the legacy key, else 0), reversed for rtl fonts.
  double kerning(std::string_view previous, std::string_view current) const;

  // The arrows that exist on disk, in VARIANT_TYPES order; FontError when
  // there is none.
  std::vector<std::string> has_variants() const;
  // json_default_variant when it exists, else the first existing variant.
  std::string default_variant() const;

  // Loads the variants (once).
  void load_variants();
  const std::map<std::string, std::unique_ptr<FontVariant>>& variants() const { return variants_; }
  // The loaded variant of that arrow, else the loaded default variant;
  // FontError when neither is loaded.
  const FontVariant& get_variant(std::string_view variant) const;

  // Sets `text` into `destination` (an empty group of a document) and
  // returns it. FontError for a font without variants.
  host::Element render_text(const std::string& text, host::Element destination, const RenderOptions& options = {});

 private:
  std::filesystem::path path_;
  nlohmann::json metadata_ = nlohmann::json::object();
  std::optional<std::string> license_;
  std::unordered_map<std::string, double> kerning_pairs_;
  std::map<std::string, std::unique_ptr<FontVariant>> variants_;
  std::optional<InstalledFont> installed_;
  OutlineStyle style_ = OutlineStyle::Fill;
};

// Every font of every font folder, in the order found; fonts whose marked
// name or id is empty are left out.
std::vector<std::unique_ptr<Font>> get_font_list(bool show_font_path_warnings = true);
// Every installed outline font in each style, sorted by name; listed apart
// from the embroidery fonts.
std::vector<std::unique_ptr<Font>> get_installed_font_list();
// By id or name, embroidery fonts first, then installed fonts.
std::unique_ptr<Font> get_font_by_id(std::string_view font_id);
std::unique_ptr<Font> get_font_by_name(std::string_view font_name);

// Regroups an already rendered text by the font's colour sort indices.
void do_color_sort(const Font& font, host::Element group, int color_sort);

}  // namespace velunda::lettering
