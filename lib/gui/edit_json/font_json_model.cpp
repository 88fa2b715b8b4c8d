/*
 * Holds the font.json values that the editor changes, kept apart from the font itself. The
 * constructor copies the font's settings into a JSON object, its per-glyph advances into one map
 * and its kerning into another, and the setters change only these copies. write() is the one step
 * that touches the disk, and it lays the copies over the file's current content. render_preview
 * reads the same copies, so a preview shows unsaved edits. font_ is a reference, so the font must
 * outlive the model, and variant_ points into it.
 */
#include "gui/edit_json/font_json_model.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "exceptions.hpp"
#include "i18n.hpp"
#include "lettering/glyph_placement.hpp"
#include "lettering/unicode.hpp"
#include "svg/tags.hpp"
#include "utils/atomic_file.hpp"
#include "utils/regular_file.hpp"

namespace velunda::gui {

namespace fs = std::filesystem;

namespace {

// Swaps the two names around the first space, so "A V" becomes "V A"; a text without a space comes
// back unchanged.
std::string reversed_pair(const std::string& pair) {
  const auto space = pair.find(' ');
  if (space == std::string::npos) return pair;
  return pair.substr(space + 1) + " " + pair.substr(0, space);
}

// Strips spaces, tabs and line ends from both ends; a text made only of these gives an empty
// string.
std::string trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// These four characters are what split preview text into words.
bool is_space(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
}

}  // namespace

// Built once, on first use. write() copies exactly these keys from values_ into the file, so a key
// left out here is never saved even if values_ holds it.
const std::vector<std::string>& edited_font_keys() {
  static const std::vector<std::string> keys = {"name",
                                                "description",
                                                "default_variant",
                                                "text_direction",
                                                "keywords",
                                                "default_glyph",
                                                "auto_satin",
                                                "letter_case",
                                                "reversible",
                                                "sortable",
                                                "combine_at_sort_indices",
                                                "leading",
                                                "size",
                                                "max_scale",
                                                "min_scale",
                                                "horiz_adv_x_default",
                                                "horiz_adv_x_space"};
  return keys;
}

// A single spaced key marks the whole map as the new form, so a map that mixes both forms is
// returned as it is.
std::map<std::string, double> convert_legacy_kerning(const std::map<std::string, double>& kerning) {
  for (const auto& [key, value] : kerning) {
    if (key.find(' ') != std::string::npos) return kerning;
  }
  std::map<std::string, double> converted;
  // Characters are decoded first, so a multi-byte UTF-8 letter counts as one. Only the first two
  // characters count, so "AV" and "AVX" both become "A V". Because the map is walked in key order,
  // the value of "AVX" is the one kept.
  for (const auto& [key, value] : kerning) {
    const std::u32string characters = lettering::to_u32(key);
    if (characters.size() < 2) continue;
    converted[lettering::to_utf8(characters[0]) + " " + lettering::to_utf8(characters[1])] = value;
  }
  return converted;
}

// Splits at commas and accepts a part only if std::stoi consumes all of it after trimming. So "1,
// 2" gives {1, 2}, while "1 2" and "1x" fail. "1, , 2" fails on its empty part, and a number out
// of int range fails through the caught exception. A lone trailing comma ("1,") gives {1}, because
// getline reads nothing after it.
std::optional<std::vector<int>> parse_combine_indices(const std::string& text) {
  std::vector<int> indices;
  if (trim(text).empty()) return indices;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, ',')) {
    part = trim(part);
    if (part.empty()) return std::nullopt;
    std::size_t used = 0;
    try {
      const int value = std::stoi(part, &used);
      if (used != part.size()) return std::nullopt;
      indices.push_back(value);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return indices;
}

// The variant named as default supplies the glyph names. pairs_ then holds every ordered pair of
// them, n times n entries, so 100 glyphs give 10,000 rows.
FontJsonModel::FontJsonModel(lettering::Font& font) : font_(font) {
  font_.load_variants();
  variant_ = &font_.get_variant(font_.json_default_variant());
  for (const auto& [name, glyph] : variant_->glyphs()) glyph_names_.push_back(name);
  pairs_.reserve(glyph_names_.size() * glyph_names_.size());
  for (const std::string& a : glyph_names_) {
    for (const std::string& b : glyph_names_) pairs_.push_back(a + " " + b);
  }
  std::sort(pairs_.begin(), pairs_.end());

  values_["name"] = font_.name();
  values_["description"] = font_.description();
  values_["default_variant"] = font_.json_default_variant();
  values_["text_direction"] = font_.text_direction();
  values_["keywords"] = font_.keywords();
  values_["default_glyph"] = font_.default_glyph();
  values_["auto_satin"] = font_.auto_satin();
  values_["letter_case"] = font_.letter_case();
  values_["reversible"] = font_.reversible();
  values_["sortable"] = font_.sortable();
  values_["combine_at_sort_indices"] = font_.combine_at_sort_indices();
  values_["leading"] = font_.leading();
  values_["size"] = font_.size();
  values_["max_scale"] = font_.max_scale();
  values_["min_scale"] = font_.min_scale();
  // A font without a default advance is stored as 0, which the rest of the model reads as having
  // no default.
  values_["horiz_adv_x_default"] = font_.horiz_adv_x_default().value_or(0.0);
  values_["horiz_adv_x_space"] = font_.word_spacing();

  // Advances are read from the raw metadata, and non-numeric entries such as null are skipped, so
  // those glyphs fall back to the default.
  if (const auto it = font_.metadata().find("horiz_adv_x"); it != font_.metadata().end() && it->is_object()) {
    for (const auto& [name, value] : it->items()) {
      if (value.is_number()) advances_[name] = value.get<double>();
    }
  }
  // Kerning is copied into an ordered map and converted, so a file in the older unspaced form is
  // saved spaced.
  std::map<std::string, double> kerning(font_.kerning_pairs().begin(), font_.kerning_pairs().end());
  kerning_ = convert_legacy_kerning(kerning);
}

// A missing key and a non-number such as null both read as 0.
double FontJsonModel::default_advance() const {
  const auto it = values_.find("horiz_adv_x_default");
  return it != values_.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Glyphs that matched the old default are dropped before the new value is stored, because
// uses_default_advance compares against whatever default is current. Take a default of 10, one
// glyph stored at 10 and another at 12: setting 15 drops the first, which now reads 15, and leaves
// the second at 12.
void FontJsonModel::set_default_advance(double advance) {
  for (const std::string& glyph : glyph_names_) {
    if (uses_default_advance(glyph)) advances_.erase(glyph);
  }
  values_["horiz_adv_x_default"] = advance;
}

double FontJsonModel::advance(const std::string& glyph) const {
  const auto it = advances_.find(glyph);
  // A stored 0 counts as unset, so such a glyph follows the default.
  return it != advances_.end() && it->second != 0 ? it->second : default_advance();
}

// Compares values only, so a glyph whose own advance equals the default also counts as using it.
bool FontJsonModel::uses_default_advance(const std::string& glyph) const {
  return advance(glyph) == default_advance();
}

void FontJsonModel::set_advance(const std::string& glyph, double advance) {
  advances_[glyph] = advance;
}

// Turning the default off stores the glyph's current advance as its own entry; turning it on
// removes the entry.
void FontJsonModel::set_uses_default_advance(const std::string& glyph, bool use_default) {
  if (use_default)
    advances_.erase(glyph);
  else
    advances_[glyph] = advance(glyph);
}

// The filter is matched as a substring of the stored left-to-right pair, before any reversal. So
// "a" lists every pair holding an a anywhere, and the filter "A V" finds that pair even though a
// right-to-left font shows it as "V A".
std::vector<std::string> FontJsonModel::kerning_rows(const std::string& filter) const {
  const std::string wanted = trim(filter);
  std::vector<std::string> rows;
  for (const std::string& pair : pairs_) {
    if (!wanted.empty() && pair.find(wanted) == std::string::npos) continue;
    rows.push_back(rtl() ? reversed_pair(pair) : pair);
  }
  return rows;
}

// Looked up by the text exactly as shown, with no reversal; a pair never set reads 0.
double FontJsonModel::kerning(const std::string& shown_pair) const {
  const auto it = kerning_.find(shown_pair);
  return it == kerning_.end() ? 0.0 : it->second;
}

void FontJsonModel::set_kerning(const std::string& shown_pair, double value) {
  kerning_[shown_pair] = value;
}

bool FontJsonModel::set_combine_indices(const std::string& text) {
  const std::optional<std::vector<int>> indices = parse_combine_indices(text);
  if (!indices) return false;
  values_["combine_at_sort_indices"] = *indices;
  return true;
}

// The directory must be writable too, because write() replaces the file by writing beside it and
// renaming.
FontFileState FontJsonModel::file_state() const {
  const fs::path file = json_path();
  if (!fs::exists(file)) return FontFileState::Missing;
  if (::access(file.c_str(), W_OK) != 0 || ::access(file.parent_path().c_str(), W_OK) != 0) {
    return FontFileState::ReadOnly;
  }
  return FontFileState::Ok;
}

void FontJsonModel::write() const {
  const fs::path file = json_path();
  // The state is checked again here, so a file deleted or made read-only since the last check
  // still fails with a message.
  switch (file_state()) {
    case FontFileState::Missing:
      throw VelundaException(_("Could not read json file."));
    case FontFileState::ReadOnly:
      throw VelundaException(_("Could not write to json file: permission denied."));
    case FontFileState::Ok:
      break;
  }
  nlohmann::json data;
  {
    std::string error;
    // The current file is read afresh, up to MAX_JSON_FILE_SIZE, so that keys the editor does not
    // handle are kept.
    const std::optional<std::string> text = read_regular_file(file, &error, MAX_JSON_FILE_SIZE);
    if (!text) {
      throw VelundaException(
          format_text(_("Could not read json file: %s. It was left unchanged."), {error}));
    }
    // Parsed without exceptions: bad JSON gives a discarded value, which is handled below.
    data = nlohmann::json::parse(*text, nullptr, false);
  }
  if (data.is_discarded() || !data.is_object()) {
    // A file we cannot read is the author's work: it stays as it is.
    throw VelundaException(format_text(
        _("Could not read json file: %s is not valid JSON. It was left unchanged."), {file.string()}));
  }
  // Only keys present in values_ are laid over the file; every other key stays as read.
  for (const std::string& key : edited_font_keys()) {
    if (const auto it = values_.find(key); it != values_.end()) data[key] = *it;
  }
  const double fallback = default_advance();
  // A default of 0 is saved as null, replacing the 0 just copied from values_, so a font that had
  // no default still has none.
  if (fallback == 0) data["horiz_adv_x_default"] = nullptr;
  nlohmann::json advances = nlohmann::json::object();
  for (const auto& [glyph, value] : advances_) {
    // Advances equal to the default are left out: with a default of 10, a at 10 and b at 12, only
    // b is written. The whole horiz_adv_x object is replaced, so entries erased in the editor
    // disappear from the file.
    if (value != fallback) advances[glyph] = value;
  }
  data["horiz_adv_x"] = advances;
  nlohmann::json kerning = nlohmann::json::object();
  for (const auto& [pair, value] : kerning_) {
    // Zero kerning is dropped, so setting a pair to 0 removes it from the file.
    if (value != 0) kerning[pair] = value;
  }
  data["kerning_pairs"] = kerning;
  data["glyphs"] = glyph_names_;

  // Indented by four, with non-ASCII text kept as it is and invalid UTF-8 replaced rather than
  // throwing, and ended with a newline.
  const std::string text = data.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // Flushed to the disk before it replaces the old file, and a link of
  // that name is replaced, never written through.
  try {
    write_file_atomically(file, text, NewFileAccess::everyone);
  } catch (const std::system_error& error) {
    // System errors from the write become the same user-facing exception type as the other
    // failures.
    throw VelundaException(format_text(_("Could not write to json file: %s"), {error.code().message()}));
  }
}

// Each word of `before` and `after` gets its own group and contextual glyph forms. The edited
// names go into one group between them, and all glyphs advance a single x along the baseline.
void FontJsonModel::render_preview(host::Element layer, const std::string& before, const std::string& text,
                                   const std::string& after) const {
  for (host::Element child : layer.child_list()) child.remove();
  register_velunda_namespace();
  // The edited default variant is used, so switching it in the editor changes the preview before
  // saving.
  const std::string variant_name = values_.value("default_variant", std::string(lettering::LEFT_TO_RIGHT));
  const lettering::FontVariant& variant = font_.get_variant(variant_name);
  // A missing space advance falls back to 20.
  const double space = values_.value("horiz_adv_x_space", 20.0);
  double x = 0;
  std::size_t counter = 0;
  bool any_word = false;

  // Moves x to the glyph's origin, places the glyph, then moves x past it. Kerning is looked up by
  // the names in stored order and applies only within a word, because previous is reset for each
  // word. For example, a first glyph with min_x 2, width 30 and no default or own advance is
  // placed at 0 and leaves x at 0 + 32 - 2 = 30. A next glyph with min_x 3 and kerning 5 for the
  // pair is then placed at 30 + 3 - 5 = 28.
  auto place = [&](host::Element word, const lettering::Glyph& glyph, const lettering::Glyph*& previous) {
    if (previous != nullptr) {
      const auto it = kerning_.find(previous->name + " " + glyph.name);
      x += glyph.min_x - (it == kerning_.end() ? 0.0 : it->second);
    }
    lettering::place_glyph(word, glyph, x, 0, "p" + std::to_string(counter),
                           [&] { return std::to_string(counter); });
    ++counter;
    double fallback = default_advance();
    // Without a default, a glyph advances by its own extent, width plus min_x.
    if (fallback == 0) fallback = glyph.width + glyph.min_x;
    const auto own = advances_.find(glyph.name);
    const double advance = own != advances_.end() && own->second != 0 ? own->second : fallback;
    x += advance - glyph.min_x;
    previous = &glyph;
  };

  // Runs of spaces only separate words: x grows by one space after each word, not by one per space
  // character.
  auto render_part = [&](const std::string& part) {
    const std::u32string characters = lettering::to_u32(part);
    std::size_t position = 0;
    while (position < characters.size()) {
      while (position < characters.size() && is_space(characters[position])) ++position;
      if (position >= characters.size()) break;
      std::size_t end = position;
      while (end < characters.size() && !is_space(characters[end])) ++end;
      const std::u32string word = characters.substr(position, end - position);
      host::Element group = layer.add_child("svg:g");
      group.set_label(lettering::to_utf8(word));
      const lettering::Glyph* previous = nullptr;
      bool binding = false;
      for (std::size_t i = 0; i < word.size();) {
        // binding carries the contextual state from one glyph to the next within the word.
        const lettering::NextGlyph next = variant.get_next_glyph(word, i, binding);
        binding = next.binding;
        if (next.glyph != nullptr)
          place(group, *next.glyph, previous);
        else
          x += space;
        // At least one character is consumed per step, so a zero length cannot stall the loop.
        i += std::max<std::size_t>(next.length, 1);
      }
      x += space;
      any_word = true;
      position = end;
    }
  };
  render_part(before);
  // The edited glyph or pair: its names are placed as they are.
  {
    host::Element group = layer.add_child("svg:g");
    group.set_label(text);
    const lettering::Glyph* previous = nullptr;
    std::stringstream names(text);
    std::string name;
    while (names >> name) {
      const auto found = variant.glyphs().find(name);
      // A name the variant lacks is dropped without leaving a gap.
      if (found != variant.glyphs().end()) place(group, found->second, previous);
    }
    x += space;
    // The group is added even when `text` is empty.
    any_word = true;
  }
  render_part(after);
  if (any_word) x -= space;

  // For a right-to-left variant, the word groups, and the glyphs in each, are re-appended last
  // first. This reverses their order in the layer while their positions stay as placed.
  if (variant.variant() == lettering::RIGHT_TO_LEFT) {
    std::vector<host::Element> words = layer.child_list();
    for (auto it = words.rbegin(); it != words.rend(); ++it) {
      layer.append(*it);
      std::vector<host::Element> glyphs = it->child_list();
      for (auto g = glyphs.rbegin(); g != glyphs.rend(); ++g) it->append(*g);
    }
  }
}

}  // namespace velunda::gui
