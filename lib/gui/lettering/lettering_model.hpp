// The plain model behind the lettering window: the fonts, the font
// filters, the settings of the lettering group being edited, the texts the
// window shows about a font, and rebuilding and stitching the group. It
// knows no widget, so the tests drive it without a display.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/element.hpp"
#include "lettering/font.hpp"
#include "stitch_plan/stitch_plan.hpp"

namespace velunda::gui {

inline constexpr const char* LETTERING_URL = "https://velunda.org/docs/lettering/";
inline constexpr const char* FONT_LIBRARY_URL = "https://velunda.org/fonts/";

// The filters of the "Font Filter" box.
struct FontFilters {
  double size_mm = 0;  // 0: no size filter
  bool glyphs = false;
  std::string category;  // category id; empty: no category filter
  std::string language;  // language id of coverage_languages(); empty: no language filter
};

// Whether `font` passes every active filter for `text`.
bool font_passes_filters(const lettering::Font& font, const FontFilters& filters, const std::string& text);

// The defaults of a lettering group without settings: the built-in ones
// with the alignment, trims and trim symbols of the user settings.
nlohmann::json lettering_defaults_from_user_settings();

// The label of the destination group: "<font name> scale <percent>%".
std::string destination_label(const std::string& font_name, int scale_percent);

// The three parts of the size line under the description.
struct FontSizeLine {
  std::string height;        // "10.0mm"
  std::string scale_range;   // "60% - 300%"
  std::string height_range;  // " (6.00mm - 30.00mm)"
};
FontSizeLine font_size_line(const lettering::Font& font);

// The languages a font sews, for the line under its description:
// "Sews: English, German, ..." (or a note that it covers none of them).
std::string font_coverage_line(const lettering::Font& font);

// The warning for text too small for an installed font's style at
// `scale_percent`; absent for embroidery fonts and text that sews well.
std::optional<std::string> font_size_warning(const lettering::Font& font, int scale_percent);

// The scale limits of a font in whole percent (min, max).
std::pair<int, int> scale_limits(const lettering::Font& font);

class LetteringModel {
 public:
  // Owns the fonts; the window passes get_font_list(false).
  explicit LetteringModel(std::vector<std::unique_ptr<lettering::Font>> fonts);

  const std::vector<std::unique_ptr<lettering::Font>>& all_fonts() const { return fonts_; }

  // Applies the filters: the fonts that pass, sorted by marked name. An
  // empty result leaves the previous choice unchanged.
  const std::vector<lettering::Font*>& update_filter(const FontFilters& filters);
  const std::vector<lettering::Font*>& filtered_fonts() const { return filtered_; }
  const FontFilters& filters() const { return filters_; }

  lettering::Font* font_by_marked_name(const std::string& name) const;
  lettering::Font* font_by_marked_id(const std::string& id) const;
  // The filtered font named by the user setting last_font, else the one
  // named by that setting's default (a font that ships), else the first
  // filtered font; null when no font passes.
  lettering::Font* default_font() const;

  // The chosen font (a filtered one), null when none.
  lettering::Font* font() const { return font_; }
  // Chooses `font` (default_font() when null): stores its marked id in the
  // settings and its marked name in last_font. Returns the chosen font.
  lettering::Font* choose_font(lettering::Font* font);
  // The scale for the size filter with `font` (int(filter / size x 100)),
  // clamped to the font's limits; absent without a size filter.
  std::optional<int> scale_for_size_filter(const lettering::Font& font) const;
  // Sets the settings' scale, clamped to the chosen font's limits; returns
  // the stored value.
  int set_scale(int percent);

  // The group's settings over the user's defaults. Returns the font id the
  // settings named when no font has it (for the window to tell the user).
  std::optional<std::string> load_settings(host::Element group);
  nlohmann::json& settings() { return settings_; }
  const nlohmann::json& settings() const { return settings_; }
  std::string text() const;
  // Settings without the text (presets never hold it).
  nlohmann::json preset_data() const;
  // Takes a preset, keeps the current text.
  void apply_preset(const nlohmann::json& data);

 private:
  std::vector<std::unique_ptr<lettering::Font>> fonts_;
  std::vector<lettering::Font*> filtered_;
  FontFilters filters_;
  lettering::Font* font_ = nullptr;
  nlohmann::json settings_ = nlohmann::json::object();
};

// Empties `group` and renders the settings' text with `font` into a new
// destination group (labelled, scaled). Returns that group. FontError when
// the font cannot render (no variant): the group is then left with an
// empty destination group.
host::Element rebuild_lettering(host::Element group, lettering::Font& font, const nlohmann::json& settings);

// Stitches the embroiderable nodes below `group` in order, checking the
// stop flag before each element; absent when they give no stitches.
std::optional<StitchPlan> stitch_nodes_below(host::Element group, double collapse_len_mm,
                                             double min_stitch_len_mm);

}  // namespace velunda::gui
