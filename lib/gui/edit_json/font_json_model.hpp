// The plain model of the font description editor: the edited values of a
// font's font.json, the advance of each glyph and the kerning of each
// glyph pair, the preview of a glyph or pair between a text before and a
// text after, and writing font.json back. No widget in here.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/element.hpp"
#include "lettering/font.hpp"

namespace velunda::gui {

inline constexpr const char* EDIT_JSON_URL = "https://velunda.org/docs/font-tools/#edit-json";

// The keys of font.json the editor's fields edit, in the order written.
const std::vector<std::string>& edited_font_keys();

// Legacy kerning keys ("AV") as spaced pairs ("A V"): unchanged when any key
// already holds a space; keys shorter than two characters are dropped.
std::map<std::string, double> convert_legacy_kerning(const std::map<std::string, double>& kerning);

// "1, 2,3" -> {1, 2, 3}; empty text -> empty list; absent for anything else.
std::optional<std::vector<int>> parse_combine_indices(const std::string& text);

enum class FontFileState { Ok, Missing, ReadOnly };

class FontJsonModel {
 public:
  // Loads the font's variants and reads everything the editor shows.
  explicit FontJsonModel(lettering::Font& font);

  lettering::Font& font() { return font_; }
  const lettering::FontVariant& variant() const { return *variant_; }

  // The edited values of edited_font_keys().
  nlohmann::json& values() { return values_; }
  const nlohmann::json& values() const { return values_; }
  bool rtl() const { return values_.value("text_direction", "ltr") == "rtl"; }

  const std::vector<std::string>& glyph_names() const { return glyph_names_; }
  // Every ordered pair of glyph names ("a b"), each name also with itself,
  // sorted.
  const std::vector<std::string>& pairs() const { return pairs_; }

  // The default advance (0 when the font has none).
  double default_advance() const;
  // Sets the default; every glyph that used the old default takes the new.
  void set_default_advance(double advance);
  // A glyph's advance: its own, else the default.
  double advance(const std::string& glyph) const;
  bool uses_default_advance(const std::string& glyph) const;
  void set_advance(const std::string& glyph, double advance);
  void set_uses_default_advance(const std::string& glyph, bool use_default);
  const std::map<std::string, double>& advances() const { return advances_; }

  // The pairs listed for a filter (a blank filter lists all), as shown:
  // reversed for right-to-left fonts.
  std::vector<std::string> kerning_rows(const std::string& filter) const;
  // The kerning of a pair as shown in the list.
  double kerning(const std::string& shown_pair) const;
  void set_kerning(const std::string& shown_pair, double value);
  const std::map<std::string, double>& kerning_pairs() const { return kerning_; }

  // False (and nothing stored) for text that is no list of integers.
  bool set_combine_indices(const std::string& text);

  FontFileState file_state() const;
  std::filesystem::path json_path() const { return font_.path() / "font.json"; }

  // Writes font.json: the edited values over the file's own content, the
  // advances that differ from the default, the kerning that is not 0 and
  // the sorted glyph names. The file is replaced at once (written next to
  // it, then renamed). VelundaException with the user's message when the
  // file is missing, cannot be parsed (it is kept as it is) or cannot be
  // written.
  void write() const;

  // Renders `before`, the glyphs named in `glyph_names` (separated by
  // spaces, placed as they are) and `after` (with contextual forms) with
  // the edited values into `layer` (emptied first), on one baseline.
  void render_preview(host::Element layer, const std::string& before, const std::string& glyph_names,
                      const std::string& after) const;

 private:
  lettering::Font& font_;
  const lettering::FontVariant* variant_ = nullptr;
  nlohmann::json values_ = nlohmann::json::object();
  std::vector<std::string> glyph_names_;
  std::vector<std::string> pairs_;
  std::map<std::string, double> advances_;
  std::map<std::string, double> kerning_;
};

}  // namespace velunda::gui
