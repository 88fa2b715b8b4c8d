// The font model: the search path, font.json with its defaults, custom
// font marks, variants on disk, and the font list.
#include "lettering/font.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "i18n.hpp"
#include "lettering/unicode.hpp"
#include "utils/atomic_file.hpp"
#include "utils/paths.hpp"
#include "utils/regular_file.hpp"

namespace velunda::lettering {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The file as UTF-8 text without a leading byte-order mark; absent when it
// is missing or refused. Font folders are the user's: only a regular file
// of at most `max_size` bytes is read, and one that is there but refused (a
// FIFO, a device, a file too large) is named on the error stream.
std::optional<std::string> read_utf8(const fs::path& path, std::uintmax_t max_size) {
  std::error_code missing;
  // A missing path, or one whose existence cannot be checked, is skipped without a message.
  if (!fs::exists(path, missing)) return std::nullopt;
  std::string error;
  std::optional<std::string> s = read_regular_file(path, &error, max_size);
  if (!s) {
    std::cerr << format_text(_("Velunda left out a file it cannot read: %s"), {error}) << "\n";
    return std::nullopt;
  }
  // The byte-order mark is dropped so json::parse and plain text readers see the text from its
  // first character.
  if (s->rfind("\xEF\xBB\xBF", 0) == 0) s->erase(0, 3);
  return s;
}

// Reads key as T with lenient types: for double, a number or a numeric string ("0.5" gives 0.5);
// for bool, a boolean, "true"/"True" or a non-zero number; for strings, only a string. A missing
// or null key, another type or an unparsable string gives fallback, while a string such as "yes"
// gives false for bool.
template <class T>
T value_or(const json& metadata, const char* key, T fallback) {
  const auto it = metadata.find(key);
  if (it == metadata.end() || it->is_null()) return fallback;
  try {
    if constexpr (std::is_same_v<T, double>) {
      if (it->is_number()) return it->get<double>();
      if (it->is_string()) return std::stod(it->get<std::string>());
      return fallback;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (it->is_boolean()) return it->get<bool>();
      if (it->is_string()) {
        const std::string s = it->get<std::string>();
        return s == "true" || s == "True";
      }
      if (it->is_number()) return it->get<double>() != 0;
      return fallback;
    } else {
      return it->is_string() ? it->get<std::string>() : fallback;
    }
  } catch (const std::exception&) {
    return fallback;
  }
}

// Kerning keys go through nfkc, like default_glyph, so both use one normal form.
std::string json_key_text(const std::string& key) { return nfkc(key); }

}  // namespace

// Same ids in the same order as font_categories.
const std::vector<std::string>& font_category_ids() {
  static const std::vector<std::string> ids = {
      "applique",  "crossstitch", "display", "handwriting", "italic", "monogram", "multicolor",
      "ripple",    "running_stitch", "sans_serif", "serif", "tartan", "tiny", "arabic",
      "cyrillic",  "greek", "hebrew", "japanese", "latin"};
  return ids;
}

// Labels are translated at the first call and kept for the process, in the language active then.
const std::vector<FontCategory>& font_categories() {
  static const std::vector<FontCategory> categories = {
      {"applique", _("Applique")},
      {"crossstitch", _("Crossstitch")},
      {"display", _("Display")},
      {"handwriting", _("Handwriting")},
      {"italic", _("Italic")},
      {"monogram", _("Monogram")},
      {"multicolor", _("Multicolor")},
      {"ripple", _("Ripple Stitch")},
      {"running_stitch", _("Running Stitch")},
      {"sans_serif", _("Sans Serif")},
      {"serif", _("Serif")},
      {"tartan", _("Tartan")},
      {"tiny", _("Tiny")},
      {"arabic", _("Script: arabic")},
      {"cyrillic", _("Script: cyrillic")},
      {"greek", _("Script: greek")},
      {"hebrew", _("Script: hebrew")},
      {"japanese", _("Script: japanese")},
      {"latin", _("Script: latin")},
  };
  return categories;
}

// Any failure gives an empty string: a missing or refused file, invalid JSON, a non-object, or a
// non-string custom_font_dir.
std::string get_custom_font_dir() {
  const auto text = read_utf8(get_user_dir() / "custom_dirs.json", MAX_JSON_FILE_SIZE);
  if (!text) return "";
  try {
    const json data = json::parse(*text);
    if (!data.is_object()) return "";
    const auto it = data.find("custom_font_dir");
    if (it == data.end() || !it->is_string()) return "";
    return it->get<std::string>();
  } catch (const json::exception&) {
    return "";
  }
}

// Writes the whole file with only this key, indented by 4, replacing any other keys it held.
void set_custom_font_dir(const std::string& path) {
  const json data = {{"custom_font_dir", path}};
  write_file_atomically(get_user_dir() / "custom_dirs.json", data.dump(4));
}

// Search order is bundled fonts, .velunda/fonts under HOME, the user dir's fonts, then the custom
// dir. Empty paths are skipped, and a path equal to an earlier one after lexical normalization
// keeps only its first place.
std::vector<fs::path> get_font_paths() {
  std::vector<fs::path> paths;
  auto add = [&](const fs::path& p) {
    if (p.empty()) return;
    const fs::path normal = p.lexically_normal();
    if (std::find(paths.begin(), paths.end(), normal) == paths.end()) paths.push_back(normal);
  };
  add(get_bundled_dir("fonts"));
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') add(fs::path(home) / ".velunda" / "fonts");
  add(get_user_dir("fonts"));
  add(get_custom_font_dir());
  return paths;
}

// A missing or corrupt font.json prints warnings only when asked; metadata_ is then left untouched
// and the getters return their defaults.
Font::Font(fs::path path, bool show_font_path_warnings) : path_(std::move(path)) {
  const fs::path json_path = path_ / "font.json";
  const auto text = read_utf8(json_path, MAX_JSON_FILE_SIZE);
  if (!text) {
    if (show_font_path_warnings) {
      std::cerr << _("JSON file missing. Expected a JSON file at the following location:") << "\n"
                << json_path.string() << "\n\n"
                << _("Generate the JSON file through:\nExtensions > Velunda > Font Management > Generate JSON...")
                << "\n\n";
    }
  } else {
    try {
      json data = json::parse(*text);
      // Thrown so a top-level array or number gets the same corrupt-file message as a parse error.
      if (!data.is_object()) throw std::runtime_error(_("the file does not hold a JSON object"));
      metadata_ = std::move(data);
    } catch (const std::exception& e) {
      if (show_font_path_warnings) {
        std::cerr << _("Corrupt JSON file") << " (" << e.what() << "):\n"
                  << json_path.string() << "\n\n"
                  << _("Regenerate the JSON file through:\nExtensions > Velunda > Font Management > Generate JSON...")
                  << "\n\n";
      }
    }
  }
  // Absent when the folder has no LICENSE or it is refused.
  license_ = read_utf8(path_ / "LICENSE", MAX_TEXT_FILE_SIZE);

  // Only numeric entries are kept: {"A V": -2.5} stores -2.5 under "A V".
  if (const auto it = metadata_.find("kerning_pairs"); it != metadata_.end() && it->is_object()) {
    for (const auto& [key, value] : it->items()) {
      if (value.is_number()) kerning_pairs_[json_key_text(key)] = value.get<double>();
    }
  }
}

// An installed system face gets its metadata built in memory instead of from font.json: path_ is
// the font file, scales are fixed at 0.3 to 8.0, auto satin and reversing are off, and the Running
// style adds the running_stitch keyword before the face's scripts.
Font::Font(const InstalledFont& font, OutlineStyle style) : path_(font.file), installed_(font), style_(style) {
  metadata_["name"] = installed_font_name(font, style);
  metadata_["description"] =
      format_text(_("The installed font %s, turned into embroidery as %s."), {font.family + " " + font.style,
                                                                               outline_style_label(style)});
  std::vector<std::string> keywords;
  if (style == OutlineStyle::Running) keywords.push_back("running_stitch");
  keywords.insert(keywords.end(), font.scripts.begin(), font.scripts.end());
  metadata_["keywords"] = keywords;
  metadata_["size"] = INSTALLED_FONT_SIZE_MM;
  metadata_["min_scale"] = 0.3;
  metadata_["max_scale"] = 8.0;
  metadata_["reversible"] = false;
  metadata_["auto_satin"] = false;
  metadata_["default_glyph"] = " ";
}

// Only installed fonts have outlines; a folder font throws FontError.
std::shared_ptr<OutlineSource> Font::outline_source() const {
  if (!installed_) throw FontError(format_text(_("The font '%s' has no variants."), {name()}));
  return lettering::outline_source(*installed_, style_);
}

// Folder fonts only, and only when preview.png is a regular file; errors count as no preview.
std::optional<fs::path> Font::preview_image() const {
  if (installed_) return std::nullopt;
  std::error_code error;
  const fs::path preview = path_ / "preview.png";
  if (fs::is_regular_file(preview, error)) return preview;
  return std::nullopt;
}

// A folder font's id is its folder name.
std::string Font::id() const {
  return installed_ ? installed_font_id(*installed_, style_) : path_.filename().string();
}

// Reads custom_dirs.json on every call; true when the custom folder's path text occurs anywhere in
// path_.
bool Font::is_custom_font() const {
  if (installed_) return false;
  const std::string custom = get_custom_font_dir();
  return !custom.empty() && path_.string().find(custom) != std::string::npos;
}

// Custom fonts get a trailing "*", so id "abc" becomes "abc*".
std::string Font::marked_custom_font_id() const { return is_custom_font() ? id() + "*" : id(); }

std::string Font::marked_custom_font_name() const {
  const std::string n = name();
  return is_custom_font() ? n + "*" : n;
}

std::string Font::name() const { return value_or<std::string>(metadata_, "name", ""); }

// Tries description_<language> for each entry of get_languages in order and returns it
// untranslated; languages {"de_DE", "de", "C"} try description_de_DE, description_de, then
// description_C. Only the plain description goes through the catalogue.
std::string Font::description() const {
  for (const std::string& language : get_languages()) {
    const auto it = metadata_.find("description_" + language);
    if (it != metadata_.end() && it->is_string()) return it->get<std::string>();
  }
  const auto it = metadata_.find("description");
  if (it == metadata_.end() || !it->is_string()) return "";
  const std::string text = it->get<std::string>();
  return text.empty() ? text : _(text);
}

std::vector<std::string> Font::keywords() const {
  std::vector<std::string> out;
  if (const auto it = metadata_.find("keywords"); it != metadata_.end() && it->is_array()) {
    for (const auto& k : *it) {
      if (k.is_string()) out.push_back(k.get<std::string>());
    }
  }
  return out;
}

std::string Font::json_default_variant() const {
  return value_or<std::string>(metadata_, "default_variant", std::string(LEFT_TO_RIGHT));
}
// kerning checks this for "rtl"; any other value counts as left to right there.
std::string Font::text_direction() const { return value_or<std::string>(metadata_, "text_direction", "ltr"); }
std::string Font::letter_case() const { return value_or<std::string>(metadata_, "letter_case", ""); }
std::string Font::default_glyph() const {
  // Normalized with nfkc like the kerning keys.
  return nfkc(value_or<std::string>(metadata_, "default_glyph", "\xEF\xBF\xBD"));
}
double Font::leading() const { return value_or<double>(metadata_, "leading", 100.0); }
bool Font::auto_satin() const { return value_or<bool>(metadata_, "auto_satin", true); }
double Font::min_scale() const { return value_or<double>(metadata_, "min_scale", 1.0); }
double Font::max_scale() const { return value_or<double>(metadata_, "max_scale", 1.0); }
double Font::size() const { return value_or<double>(metadata_, "size", 0.0); }
double Font::word_spacing() const { return value_or<double>(metadata_, "horiz_adv_x_space", 20.0); }
bool Font::reversible() const { return value_or<bool>(metadata_, "reversible", true); }
bool Font::sortable() const { return value_or<bool>(metadata_, "sortable", false); }

std::vector<std::string> Font::available_glyphs() const {
  std::vector<std::string> out;
  if (const auto it = metadata_.find("glyphs"); it != metadata_.end() && it->is_array()) {
    for (const auto& g : *it) {
      if (g.is_string()) out.push_back(g.get<std::string>());
    }
  }
  return out;
}

// nullopt when the map is absent or the glyph has no numeric entry.
std::optional<double> Font::horiz_adv_x(std::string_view glyph_name) const {
  const auto it = metadata_.find("horiz_adv_x");
  if (it == metadata_.end() || !it->is_object()) return std::nullopt;
  const auto value = it->find(std::string(glyph_name));
  if (value == it->end() || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

std::optional<double> Font::horiz_adv_x_default() const {
  const auto it = metadata_.find("horiz_adv_x_default");
  if (it == metadata_.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// Integers and integer strings are accepted, so 3 and "3" both give 3; unparsable strings and
// other types, 2.5 included, are skipped.
std::vector<int> Font::combine_at_sort_indices() const {
  std::vector<int> out;
  if (const auto it = metadata_.find("combine_at_sort_indices"); it != metadata_.end() && it->is_array()) {
    for (const auto& v : *it) {
      if (v.is_number_integer()) out.push_back(v.get<int>());
      else if (v.is_string()) {
        try {
          out.push_back(std::stoi(v.get<std::string>()));
        } catch (const std::exception&) {
        }
      }
    }
  }
  return out;
}

// Looks up "a b" first, then "ab", else 0. For rtl fonts the pair is swapped first: previous "x",
// current "y" tries "y x" then "yx".
double Font::kerning(std::string_view previous, std::string_view current) const {
  std::string a(previous), b(current);
  if (text_direction() == "rtl") std::swap(a, b);
  if (const auto it = kerning_pairs_.find(a + " " + b); it != kerning_pairs_.end()) return it->second;
  if (const auto it = kerning_pairs_.find(a + b); it != kerning_pairs_.end()) return it->second;
  return 0.0;
}

// Installed fonts report LEFT_TO_RIGHT only; a folder font lists each VARIANT_TYPES entry that has
// files, in that order, and throws FontError when none has.
std::vector<std::string> Font::has_variants() const {
  if (installed_) return {std::string(LEFT_TO_RIGHT)};
  std::vector<std::string> out;
  for (std::string_view variant : VARIANT_TYPES) {
    if (!FontVariant::variant_files(path_, variant).empty()) out.emplace_back(variant);
  }
  if (out.empty()) throw FontError(format_text(_("The font '%s' has no variants."), {name()}));
  return out;
}

// The font.json default when it exists on disk, otherwise the first existing variant; throws like
// has_variants.
std::string Font::default_variant() const {
  const std::vector<std::string> existing = has_variants();
  const std::string wanted = json_default_variant();
  if (std::find(existing.begin(), existing.end(), wanted) != existing.end()) return wanted;
  return existing.front();
}

// Loads once: nothing happens when any variant is loaded already, and installed fonts never load,
// so get_variant throws for them and finds nothing until this has run.
void Font::load_variants() {
  if (!variants_.empty() || installed_) return;
  for (std::string_view variant : VARIANT_TYPES) {
    try {
      variants_.emplace(std::string(variant), std::make_unique<FontVariant>(path_, std::string(variant), default_glyph()));
    } catch (const std::exception& e) {
      // A failing variant is skipped; it is reported only when its files exist, so absent variants
      // stay quiet.
      if (!FontVariant::variant_files(path_, variant).empty()) {
        std::cerr << format_text(_("The glyph file %s cannot be read: %s"),
                                 {(path_ / (std::string(variant) + ".svg")).string(), e.what()})
                  << "\n";
      }
    }
  }
}

// Falls back to the default variant when the wanted one did not load; throws when neither did.
const FontVariant& Font::get_variant(std::string_view variant) const {
  if (const auto it = variants_.find(std::string(variant)); it != variants_.end()) return *it->second;
  if (const auto it = variants_.find(default_variant()); it != variants_.end()) return *it->second;
  throw FontError(format_text(_("The font '%s' has no variants."), {name()}));
}

// Walks the search folders in get_font_paths order and each folder's subfolders in sorted path
// order, skipping hidden entries and anything not a directory.
std::vector<std::unique_ptr<Font>> get_font_list(bool show_font_path_warnings) {
  std::vector<std::unique_ptr<Font>> fonts;
  for (const fs::path& folder : get_font_paths()) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) continue;
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || name[0] == '.') continue;
      std::error_code e;
      if (entry.is_directory(e)) entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
      auto font = std::make_unique<Font>(entry, show_font_path_warnings);
      // A font is left out when its marked name or id is empty, for example a non-custom folder
      // whose font.json has no name.
      if (font->marked_custom_font_name().empty() || font->marked_custom_font_id().empty()) continue;
      fonts.push_back(std::move(font));
    }
  }
  return fonts;
}

namespace {

// Every font folder (listed or not) with its Font, warnings on.
template <class Match>
std::unique_ptr<Font> find_font(Match match) {
  // The same walk as get_font_list, with warnings on and without the empty-name check; the first
  // match wins, so an earlier search folder hides a later font with the same id or name.
  for (const fs::path& folder : get_font_paths()) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) continue;
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      std::error_code e;
      if (!name.empty() && name[0] != '.' && entry.is_directory(e)) entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
      auto font = std::make_unique<Font>(entry, true);
      if (match(*font)) return font;
    }
  }
  return nullptr;
}

}  // namespace

// Each installed face appears twice, as Fill and as Running, and the list is sorted by name with
// plain string comparison.
std::vector<std::unique_ptr<Font>> get_installed_font_list() {
  std::vector<std::unique_ptr<Font>> fonts;
  for (const InstalledFont& installed : installed_fonts()) {
    for (OutlineStyle style : {OutlineStyle::Fill, OutlineStyle::Running}) {
      fonts.push_back(std::make_unique<Font>(installed, style));
    }
  }
  std::sort(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) { return a->name() < b->name(); });
  return fonts;
}

namespace {

template <class Match>
std::unique_ptr<Font> find_installed_font(Match match) {
  // Builds each face and style in installed_fonts order until match accepts one.
  for (const InstalledFont& installed : installed_fonts()) {
    for (OutlineStyle style : {OutlineStyle::Fill, OutlineStyle::Running}) {
      auto font = std::make_unique<Font>(installed, style);
      if (match(*font)) return font;
    }
  }
  return nullptr;
}

}  // namespace

// An id with INSTALLED_FONT_ID_PREFIX is looked up only among installed fonts, and any other id
// only among font folders; either may match by plain or marked id.
std::unique_ptr<Font> get_font_by_id(std::string_view font_id) {
  if (font_id.empty()) return nullptr;
  const auto match = [&](const Font& f) { return f.id() == font_id || f.marked_custom_font_id() == font_id; };
  if (font_id.rfind(INSTALLED_FONT_ID_PREFIX, 0) == 0) return find_installed_font(match);
  return find_font(match);
}

// Names are looked up in font folders first and then among installed fonts; an empty name gives
// nullptr.
std::unique_ptr<Font> get_font_by_name(std::string_view font_name) {
  if (font_name.empty()) return nullptr;
  const auto match = [&](const Font& f) { return f.name() == font_name || f.marked_custom_font_name() == font_name; };
  if (auto font = find_font(match)) return font;
  return find_installed_font(match);
}

}  // namespace velunda::lettering
