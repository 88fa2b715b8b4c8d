/*
 * Holds the lettering window's logic without any widgets: font filtering, choosing a font and its
 * scale, the settings JSON of the group being edited, and the texts shown about a font.
 * update_filter builds filtered_, a list of raw pointers into the owned fonts_. choose_font,
 * default_font and the lookups by name and id search only that filtered list. Settings flow from
 * load_settings or presets into settings_, are adjusted by choose_font and set_scale, and are then
 * used by rebuild_lettering to render the group again. stitch_nodes_below turns the result into a
 * stitch plan.
 */
#include "gui/lettering/lettering_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "elements/discovery.hpp"
#include "exceptions.hpp"
#include "i18n.hpp"
#include "lettering/font_coverage.hpp"
#include "lettering/lettering_settings.hpp"
#include "lettering/unicode.hpp"
#include "svg/tags.hpp"
#include "utils/settings.hpp"

namespace velunda::gui {

namespace {

// Fixed-point text with `decimals` digits; fixed(6, 2) gives "6.00".
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Python's str() of a float: at least one decimal.
std::string plain_number(double value) {
  char text[64];
  // With %.15g, 10 prints as "10" and gets ".0" appended, while 1.5 stays "1.5". Exponent forms
  // such as "1e+20" and texts containing 'n' (inf, nan) are left as they are.
  std::snprintf(text, sizeof text, "%.15g", value);
  std::string out = text;
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

void store_user_setting(const char* key, nlohmann::json value) {
  try {
    // Errors while saving are swallowed, so a failing settings store never interrupts the dialog.
    global_settings().set(key, std::move(value));
  } catch (const std::exception&) {
    // Only the next dialog's defaults depend on it.
  }
}

template <class T>
T setting_or(const nlohmann::json& settings, const char* key, T fallback) {
  const auto it = settings.find(key);
  if (it == settings.end()) return fallback;
  try {
    // A key holding the wrong JSON type gives the fallback, just like a missing key.
    return it->get<T>();
  } catch (const nlohmann::json::exception&) {
    return fallback;
  }
}

}  // namespace

bool font_passes_filters(const lettering::Font& font, const FontFilters& filters, const std::string& text) {
  if (filters.glyphs) {
    std::u32string characters;
    for (char32_t c : lettering::to_u32(text)) {
      // Spaces and line breaks are not glyphs, so they never fail the glyph filter. Text made only
      // of them passes.
      if (c != U' ' && c != U'\n' && c != U'\r') characters.push_back(c);
    }
    // Installed outline fonts are checked against their outline source. A source that cannot be
    // opened makes the font fail the filter.
    if (!characters.empty() && font.is_installed()) {
      try {
        const auto source = font.outline_source();
        for (char32_t c : characters) {
          if (!source->has_character(c)) return false;
        }
      } catch (const std::exception&) {
        return false;
      }
    } else if (!characters.empty()) {
      const std::vector<std::string> glyphs = font.available_glyphs();
      const std::set<std::string> available(glyphs.begin(), glyphs.end());
      for (char32_t c : characters) {
        // Embroidery fonts are checked by glyph name, which is compared with each character
        // encoded as UTF-8.
        if (!available.contains(lettering::to_utf8(c))) return false;
      }
    }
  }
  if (!filters.language.empty()) {
    const std::vector<std::string> covered = lettering::covered_languages(font);
    if (std::find(covered.begin(), covered.end(), filters.language) == covered.end()) return false;
  }
  if (!filters.category.empty()) {
    const std::vector<std::string> keywords = font.keywords();
    if (std::find(keywords.begin(), keywords.end(), filters.category) == keywords.end()) return false;
  }
  if (filters.size_mm != 0) {
    const double low = font.size() * font.min_scale(), high = font.size() * font.max_scale();
    // The size must lie within the font's height range, with a 1e-9 tolerance for rounding. A 10
    // mm font with scales 0.6 to 3 accepts 6 to 30 mm.
    if (filters.size_mm < low - 1e-9 || filters.size_mm > high + 1e-9) return false;
  }
  return true;
}

nlohmann::json lettering_defaults_from_user_settings() {
  nlohmann::json defaults = lettering::default_lettering_settings();
  const GlobalSettings& user = global_settings();
  // Stored values are clamped into the ranges the render options accept: alignment 0 to 4 and
  // trims 0 to 3.
  defaults["text_align"] = std::clamp(user.get<int>("lettering_align_text", 0), 0, 4);
  defaults["trim_option"] = std::clamp(user.get<int>("lettering_trim_option", 0), 0, 3);
  defaults["use_trim_symbols"] = user.get<bool>("lettering_use_command_symbols", false);
  return defaults;
}

std::string destination_label(const std::string& font_name, int scale_percent) {
  // The word "scale" is translated, so the label's middle word depends on the language.
  return font_name + " " + _("scale") + " " + std::to_string(scale_percent) + "%";
}

FontSizeLine font_size_line(const lettering::Font& font) {
  const auto [low, high] = scale_limits(font);
  FontSizeLine line;
  // A 10 mm font with scales 0.6 to 3 gives "10.0mm", "60% - 300%" and " (6.00mm - 30.00mm)".
  line.height = plain_number(font.size()) + "mm";
  line.scale_range = std::to_string(low) + "% - " + std::to_string(high) + "%";
  line.height_range = " (" + fixed(font.size() * font.min_scale(), 2) + "mm - " +
                      fixed(font.size() * font.max_scale(), 2) + "mm)";
  return line;
}

std::string font_coverage_line(const lettering::Font& font) {
  const std::string names = lettering::language_names(lettering::covered_languages(font));
  if (names.empty()) return _("Sews none of the languages it is checked for.");
  return format_text(_("Sews: %s"), {names});
}

std::optional<std::string> font_size_warning(const lettering::Font& font, int scale_percent) {
  // Embroidery fonts never get a size warning. An installed font whose outline source fails also
  // gets none.
  if (!font.is_installed()) return std::nullopt;
  try {
    return lettering::small_text_warning(*font.outline_source(), scale_percent / 100.0);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::pair<int, int> scale_limits(const lettering::Font& font) {
  // Computed in floating point, 0.7 x 100 would truncate to 69.
  const int low = static_cast<int>(font.min_scale() * 100 + 1e-9);
  const int high = static_cast<int>(font.max_scale() * 100 + 1e-9);
  // The limits are returned in order even when the font stores them the other way round.
  return {std::min(low, high), std::max(low, high)};
}

LetteringModel::LetteringModel(std::vector<std::unique_ptr<lettering::Font>> fonts)
    : fonts_(std::move(fonts)) {
  // Filtering runs while settings_ is still the empty object, so text() is "" here. The user
  // defaults are loaded only afterwards.
  update_filter({});
  settings_ = lettering_defaults_from_user_settings();
}

const std::vector<lettering::Font*>& LetteringModel::update_filter(const FontFilters& filters) {
  filters_ = filters;
  filtered_.clear();
  const std::string text = this->text();
  for (const auto& font : fonts_) {
    if (font_passes_filters(*font, filters, text)) filtered_.push_back(font.get());
  }
  // Embroidery fonts first, then the installed outline fonts, each by name.
  std::stable_sort(filtered_.begin(), filtered_.end(),
                   [](const lettering::Font* a, const lettering::Font* b) {
                     // Fonts that are not installed sort first. stable_sort keeps the list order
                     // among fonts with equal names.
                     if (a->is_installed() != b->is_installed()) return b->is_installed();
                     return a->marked_custom_font_name() < b->marked_custom_font_name();
                   });
  // The chosen font is dropped only when it fails the new filters and some other font passes. An
  // empty result keeps it.
  if (font_ != nullptr && std::find(filtered_.begin(), filtered_.end(), font_) == filtered_.end() &&
      !filtered_.empty()) {
    font_ = nullptr;
  }
  return filtered_;
}

lettering::Font* LetteringModel::font_by_marked_name(const std::string& name) const {
  for (lettering::Font* font : filtered_) {
    // Only filtered fonts are searched, and the first match in sorted order is returned.
    if (font->marked_custom_font_name() == name) return font;
  }
  return nullptr;
}

lettering::Font* LetteringModel::font_by_marked_id(const std::string& id) const {
  for (lettering::Font* font : filtered_) {
    if (font->marked_custom_font_id() == id) return font;
  }
  return nullptr;
}

lettering::Font* LetteringModel::default_font() const {
  const std::string last = global_settings().get<std::string>("last_font", "");
  if (lettering::Font* font = font_by_marked_name(last)) return font;
  // A last font that was removed or renamed falls back to the font that
  // ships as the default, before the first one in the list.
  const std::string shipped = GlobalSettings::defaults().at("last_font").get<std::string>();
  if (lettering::Font* font = font_by_marked_name(shipped)) return font;
  return filtered_.empty() ? nullptr : filtered_.front();
}

lettering::Font* LetteringModel::choose_font(lettering::Font* font) {
  // A null font, or one the filters exclude, is replaced by default_font(), which may itself be
  // null.
  if (font == nullptr || std::find(filtered_.begin(), filtered_.end(), font) == filtered_.end()) {
    font = default_font();
  }
  font_ = font;
  if (font_ == nullptr) return nullptr;
  settings_["font"] = font_->marked_custom_font_id();
  store_user_setting("last_font", font_->marked_custom_font_name());
  // An active size filter overrides the stored scale. set_scale then clamps whichever value is
  // there to the new font's limits.
  if (const std::optional<int> scale = scale_for_size_filter(*font_)) settings_["scale"] = *scale;
  set_scale(setting_or<int>(settings_, "scale", 100));
  return font_;
}

std::optional<int> LetteringModel::scale_for_size_filter(const lettering::Font& font) const {
  if (filters_.size_mm == 0 || font.size() <= 0) return std::nullopt;
  const auto [low, high] = scale_limits(font);
  // A 15 mm filter on a 10 mm font gives 150%, then clamped to the font's limits. The size check
  // above avoids dividing by zero.
  return std::clamp(static_cast<int>(filters_.size_mm / font.size() * 100 + 1e-9), low, high);
}

int LetteringModel::set_scale(int percent) {
  // With no chosen font the percent is stored unclamped.
  if (font_ != nullptr) {
    const auto [low, high] = scale_limits(*font_);
    percent = std::clamp(percent, low, high);
  }
  settings_["scale"] = percent;
  return percent;
}

std::optional<std::string> LetteringModel::load_settings(host::Element group) {
  settings_ = lettering::read_lettering_settings(group, lettering_defaults_from_user_settings());
  const std::string id = setting_or<std::string>(settings_, "font", "");
  // A group without a font id reports nothing. An id is reported only when no font at all,
  // filtered or not, carries it.
  if (id.empty()) return std::nullopt;
  for (const auto& font : fonts_) {
    if (font->marked_custom_font_id() == id) return std::nullopt;
  }
  return id;
}

std::string LetteringModel::text() const {
  return setting_or<std::string>(settings_, "text", "");
}

nlohmann::json LetteringModel::preset_data() const {
  nlohmann::json data = settings_;
  data.erase("text");
  return data;
}

void LetteringModel::apply_preset(const nlohmann::json& data) {
  // Anything but a JSON object is ignored. The text in a preset is skipped, and the current text
  // is written back afterwards.
  if (!data.is_object()) return;
  const std::string text = this->text();
  for (const auto& [key, value] : data.items()) {
    if (key != "text") settings_[key] = value;
  }
  settings_["text"] = text;
}

host::Element rebuild_lettering(host::Element group, lettering::Font& font, const nlohmann::json& settings) {
  // The group is emptied first, so each rebuild replaces the previous lettering instead of adding
  // to it.
  for (host::Element child : group.child_list()) child.remove();
  register_velunda_namespace();
  host::Element destination = group.add_child("svg:g");
  const int scale = setting_or<int>(settings, "scale", 100);
  destination.set_label(destination_label(font.name(), scale));
  lettering::RenderOptions options;
  options.back_and_forth = setting_or<bool>(settings, "back_and_forth", false);
  options.trim_option = std::clamp(setting_or<int>(settings, "trim_option", 0), 0, 3);
  options.use_trim_symbols = setting_or<bool>(settings, "use_trim_symbols", false);
  options.color_sort = std::clamp(setting_or<int>(settings, "color_sort", 0), 0, 3);
  options.text_align = std::clamp(setting_or<int>(settings, "text_align", 0), 0, 4);
  // The scale transform is set only after rendering succeeds. If the font throws, the destination
  // is left labelled but empty and unscaled.
  font.render_text(setting_or<std::string>(settings, "text", ""), destination, options);
  // Scale 120 gives "scale(1.2)", and 100 gives "scale(1.0)".
  destination.set("transform", "scale(" + plain_number(scale / 100.0) + ")");
  return destination;
}

std::optional<StitchPlan> stitch_nodes_below(host::Element group, double collapse_len_mm,
                                             double min_stitch_len_mm) {
  ElementList elements = nodes_to_elements(iterate_nodes(group));
  std::vector<StitchGroup> groups;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    check_stop_flag();
    const StitchGroup* last = groups.empty() ? nullptr : &groups.back();
    // Each element is stitched knowing the last group produced so far and the next element, if
    // there is one.
    const EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : nullptr;
    for (StitchGroup& produced : elements[i]->embroider(last, next)) groups.push_back(std::move(produced));
  }
  // No groups means no plan, so the caller gets an empty optional instead of an empty plan.
  if (groups.empty()) return std::nullopt;
  return stitch_groups_to_stitch_plan(groups, collapse_len_mm, min_stitch_len_mm);
}

}  // namespace velunda::gui
