// The font sample: every glyph of a font, in the order of its glyph list,
// set line by line into a layer so that a font author sees them all at
// once. The plain part (the sample text and its rendering) is tested
// without a display; FontSampleFrame is the window around it.
#pragma once

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/spinctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/element.hpp"
#include "lettering/font.hpp"

namespace velunda::gui {

inline constexpr const char* FONT_SAMPLING_URL = "https://velunda.org/docs/font-tools/#font-sampling";

struct FontSampleOptions {
  std::string variant;  // empty: the font's default variant
  int scale_percent = 100;
  int max_line_width = 180;
  bool color_sort = false;
};

// The outdated-glyph-list warning for the font of that marked name.
std::string outdated_glyph_list_message(const std::string& font_name);

// One line of the sample: glyph names in order.
using SampleLine = std::vector<std::string>;

// The sample's lines: the names of the font's glyph list that `variant`
// has, with a new line wherever the next glyph would pass `max_width`
// (layer units; `scale` converts font units). Problems with the glyph list
// are added to `messages`.
std::vector<SampleLine> font_sample_lines(const lettering::Font& font, const lettering::FontVariant& variant,
                                          double scale, double max_width, std::vector<std::string>& messages);

// Sets the lines into `layer`, one line group each, labelled with the line's
// names joined. The names are placed as they are, never cut up again, so
// that "f" and "fi" next to each other stay two glyphs instead of reading
// as "ffi".
void render_font_sample_lines(host::Element layer, const lettering::Font& font,
                              const lettering::FontVariant& variant, const std::vector<SampleLine>& lines);

// The whole Apply: scales the layer, stores the line width setting, builds
// and renders the sample, colour sorts when asked. Returns the messages for
// the user. Throws when the font's glyphs cannot be read.
std::vector<std::string> render_font_sample(host::Element layer, lettering::Font& font,
                                            const FontSampleOptions& options);

class FontSampleFrame : public wxFrame {
 public:
  // `done(applied)` runs before the window closes.
  FontSampleFrame(host::Element layer, std::vector<std::unique_ptr<lettering::Font>> fonts,
                  std::function<void(bool applied, const std::vector<std::string>& messages)> done);

  void on_font_changed();
  // Renders and closes; false (after telling the user) when the font
  // cannot be read any more.
  bool apply();
  void cancel();

  wxBitmapComboBox* font_chooser() { return font_chooser_; }
  wxComboBox* direction() { return direction_; }
  wxSpinCtrl* scale() { return scale_; }
  wxSpinCtrl* max_line_width() { return max_line_width_; }
  wxCheckBox* color_sort() { return color_sort_; }
  lettering::Font* font() const { return font_; }

 private:
  host::Element layer_;
  std::vector<std::unique_ptr<lettering::Font>> fonts_;
  std::function<void(bool, const std::vector<std::string>&)> done_;
  lettering::Font* font_ = nullptr;
  bool finished_ = false;
  wxBitmapComboBox* font_chooser_;
  wxComboBox* direction_;
  wxSpinCtrl* scale_;
  wxSpinCtrl* max_line_width_;
  wxCheckBox* color_sort_;
};

}  // namespace velunda::gui
