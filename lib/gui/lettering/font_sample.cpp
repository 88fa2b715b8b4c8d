/*
 * Builds a font sample, meaning every glyph a font lists, wrapped into lines and placed into a
 * layer, plus the window that starts it. font_sample_lines decides the line breaks in layer units.
 * render_font_sample_lines then places the glyphs in font units and leaves the scaling to the
 * layer transform. render_font_sample runs both steps, storing settings and adding symbols before
 * and after them. FontSampleFrame fills its controls from the chosen font and calls
 * render_font_sample on Apply. Apply and Cancel each end the window, and the finished_ flag makes
 * sure the done callback runs only once.
 */
#include "gui/lettering/font_sample.hpp"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "commands.hpp"
#include "gui/lettering/font_chooser.hpp"
#include "gui/lettering/lettering_model.hpp"
#include "gui/message_box.hpp"
#include "i18n.hpp"
#include "lettering/glyph_placement.hpp"
#include "lettering/letter_groups.hpp"
#include "marker.hpp"
#include "svg/tags.hpp"
#include "utils/settings.hpp"

namespace velunda::gui {

namespace {

// Every string from the font and settings code is UTF-8, so widget text goes through this
// conversion.
wxString wx_text(const std::string& s) {
  return wxString::FromUTF8(s);
}

// Kerning pairs are keyed as "previous name" with one space between the names, so "A" then "V"
// looks up "A V". A missing pair counts as 0.
double spaced_kerning(const lettering::Font& font, const std::string& previous, const std::string& name) {
  const auto& pairs = font.kerning_pairs();
  const auto it = pairs.find(previous + " " + name);
  return it == pairs.end() ? 0.0 : it->second;
}

// The glyph's advance minus its left edge; its width when the font gives
// no advance at all.
double advance_part(const lettering::Font& font, const lettering::Glyph& glyph) {
  // With an advance of 500 and a min_x of 20 this gives 480. min_x is added back before the next
  // glyph, so the two parts together make the full advance.
  if (const auto own = font.horiz_adv_x(glyph.name)) return *own - glyph.min_x;
  if (const auto fallback = font.horiz_adv_x_default()) return *fallback - glyph.min_x;
  return glyph.width;
}

}  // namespace

// The same text is used in two places in font_sample_lines: when the counts differ and when a
// listed name is missing from the variant.
std::string outdated_glyph_list_message(const std::string& font_name) {
  return format_text(
      _("The glyphlist for this font seems to be outdated.\n\nPlease update the glyph list for "
        "%s:\n* Open Extensions > Velunda > Font Management > Edit JSON\n* Select this font and "
        "apply."),
      {font_name});
}

// Reports duplicate names and a glyph list out of step with the variant into `messages`, and then
// wraps the names into lines.
std::vector<SampleLine> font_sample_lines(const lettering::Font& font, const lettering::FontVariant& variant,
                                          double scale, double max_width,
                                          std::vector<std::string>& messages) {
  const std::vector<std::string> names = font.available_glyphs();
  std::map<std::string, int> counts;
  for (const std::string& name : names) ++counts[name];
  std::string duplicated;
  for (const std::string& name : names) {
    // The two find checks stop a repeated name from being added again. One looks for it between
    // spaces and the other for it at the very start of the list.
    if (counts[name] > 1 && duplicated.find(" " + name + " ") == std::string::npos &&
        duplicated.rfind(name + " ", 0) != 0) {
      duplicated += name + " ";
    }
  }
  if (!duplicated.empty()) {
    // Drops the trailing space left by the last `name + " "`.
    duplicated.pop_back();
    messages.push_back(format_text(_("Found duplicated glyphs in font file: %s"), {duplicated}));
  }
  // Distinct names are compared with the variant's glyph count. Any difference marks the list
  // outdated up front, so the later loop does not warn a second time.
  bool outdated = counts.size() != variant.glyphs().size();
  if (outdated) messages.push_back(outdated_glyph_list_message(font.marked_custom_font_name()));

  std::vector<SampleLine> lines(1);
  double width = 0;
  const lettering::Glyph* previous = nullptr;
  // Names the variant lacks are skipped rather than sampled, so every name that reaches a line
  // exists in the variant.
  for (const std::string& name : names) {
    const auto found = variant.glyphs().find(name);
    if (found == variant.glyphs().end()) {
      if (!outdated) messages.push_back(outdated_glyph_list_message(font.marked_custom_font_name()));
      outdated = true;
      continue;
    }
    const lettering::Glyph& glyph = found->second;
    // The gap to the previous glyph is its min_x minus the pair's kerning, scaled. This mirrors
    // the x step in render_font_sample_lines, so the break falls where the rendered line would
    // pass max_width.
    if (previous != nullptr) width += (glyph.min_x - spaced_kerning(font, previous->name, name)) * scale;
    const double advance = advance_part(font, glyph) * scale;
    // With advances of 30 each and max_width 100, the fourth glyph would reach 120. It therefore
    // opens a new line and starts it at width 30. Clearing previous means no kerning gap is added
    // before it.
    if (width + advance > max_width) {
      lines.emplace_back();
      width = 0;
      previous = nullptr;
    } else {
      previous = &glyph;
    }
    lines.back().push_back(name);
    width += advance;
  }
  return lines;
}

void render_font_sample_lines(host::Element layer, const lettering::Font& font,
                              const lettering::FontVariant& variant, const std::vector<SampleLine>& lines) {
  // The velunda namespace is registered before LETTER_GROUP attributes are set on the line groups.
  register_velunda_namespace();
  double y = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string label;
    for (const std::string& name : lines[n]) label += name;
    // Each line becomes its own group, labelled with its names run together, for example "abc".
    host::Element group = layer.add_child("svg:g");
    group.set_label(label);
    group.set(lettering::LETTER_GROUP, "line");
    double x = 0;
    const lettering::Glyph* previous = nullptr;
    std::size_t counter = 0;
    for (const std::string& name : lines[n]) {
      const auto found = variant.glyphs().find(name);
      // A name the variant lacks advances x by the font's word spacing and breaks the kerning
      // chain.
      if (found == variant.glyphs().end()) {
        x += font.word_spacing();
        previous = nullptr;
        continue;
      }
      const lettering::Glyph& glyph = found->second;
      if (previous != nullptr) x += glyph.min_x - spaced_kerning(font, previous->name, glyph.name);
      lettering::place_glyph(group, glyph, x, y, "",
                             [&] { return std::to_string(n) + "-" + std::to_string(counter++); });
      double advance = glyph.width + glyph.min_x;
      if (const auto own = font.horiz_adv_x(glyph.name))
        advance = *own;
      else if (const auto fallback = font.horiz_adv_x_default())
        advance = *fallback;
      x += advance - glyph.min_x;
      previous = &glyph;
    }
    // Lines are stacked by the font's leading in font units; the layer's scale applies on top.
    y += font.leading();
  }
}

std::vector<std::string> render_font_sample(host::Element layer, lettering::Font& font,
                                            const FontSampleOptions& options) {
  // The requested percent multiplies the transform the layer already has. It does not replace it.
  layer.set_transform(layer.transform() * host::Transform::scale(options.scale_percent / 100.0));
  const host::Transform transform = layer.transform();
  // The length of the first column of the combined transform is the factor that turns font units
  // into layer units. A layer already at scale 2 with a 50% sample gives 1.0.
  const double scale = std::hypot(transform.a, transform.b);
  try {
    global_settings().set("font_sampling_max_line_width", options.max_line_width);
  } catch (const std::exception&) {
    // Only the next sample's default depends on it.
  }
  // The variants are loaded before get_variant, which reads them. An unreadable font throws from
  // here or from the render steps, and apply catches it.
  font.load_variants();
  const lettering::FontVariant& variant =
      font.get_variant(options.variant.empty() ? font.default_variant() : options.variant);
  std::vector<std::string> messages;
  const std::vector<SampleLine> lines =
      font_sample_lines(font, variant, scale, static_cast<double>(options.max_line_width), messages);
  render_font_sample_lines(layer, font, variant, lines);
  // Colour sorting runs only for sortable fonts, whatever the option says.
  if (options.color_sort && font.sortable()) lettering::do_color_sort(font, layer, 1);
  ensure_command_symbols(layer);
  ensure_marker_symbols(layer);
  return messages;
}

FontSampleFrame::FontSampleFrame(host::Element layer, std::vector<std::unique_ptr<lettering::Font>> fonts,
                                 std::function<void(bool, const std::vector<std::string>&)> done)
    : wxFrame(nullptr, wxID_ANY, wx_text(_("Font Sampling")), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP),
      layer_(layer),
      fonts_(std::move(fonts)),
      done_(std::move(done)) {
  auto* main = new wxPanel(this, wxID_ANY);
  auto* notebook = new wxNotebook(main, wxID_ANY);

  auto* settings = new wxPanel(notebook, wxID_ANY);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The chooser holds marked names sorted by marked name, and on_font_changed maps the selected
  // string back to a font in fonts_.
  font_chooser_ = new wxBitmapComboBox(settings, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(800, -1),
                                       0, nullptr, wxCB_READONLY);
  fill_font_chooser(font_chooser_, sorted_by_marked_name(fonts_));
  font_chooser_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { on_font_changed(); });
  sizer->Add(font_chooser_, 0, wxEXPAND | wxALL, 10);

  auto* grid = new wxFlexGridSizer(2, 10, 10);
  grid->Add(new wxStaticText(settings, wxID_ANY, wx_text(_("Stitch direction"))), 0, wxALIGN_CENTER_VERTICAL);
  direction_ = new wxComboBox(settings, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                              wxCB_READONLY);
  grid->Add(direction_, 0);
  grid->Add(new wxStaticText(settings, wxID_ANY, wx_text(_("Scale (%)"))), 0, wxALIGN_CENTER_VERTICAL);
  scale_ = new wxSpinCtrl(settings, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxSP_ARROW_KEYS, 0, 1000, 100);
  grid->Add(scale_, 0);
  grid->Add(new wxStaticText(settings, wxID_ANY, wx_text(_("Max. line width"))), 0, wxALIGN_CENTER_VERTICAL);
  // The stored width is clamped into the spin control's 0 to 5000 range before it becomes the
  // initial value.
  max_line_width_ = new wxSpinCtrl(
      settings, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 5000,
      std::clamp(global_settings().get<int>("font_sampling_max_line_width", 180), 0, 5000));
  grid->Add(max_line_width_, 0);
  grid->Add(new wxStaticText(settings, wxID_ANY, wx_text(_("Color sort"))), 0, wxALIGN_CENTER_VERTICAL);
  color_sort_ = new wxCheckBox(settings, wxID_ANY, wxEmptyString);
  grid->Add(color_sort_, 0);
  sizer->Add(grid, 0, wxALL, 10);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  auto* cancel_button = new wxButton(settings, wxID_CANCEL, wx_text(_("Cancel")));
  auto* apply_button = new wxButton(settings, wxID_OK, wx_text(_("Apply")));
  cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
  apply_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); });
  buttons->Add(cancel_button, 0, wxRIGHT, 10);
  buttons->Add(apply_button, 0);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
  settings->SetSizer(sizer);
  notebook->AddPage(settings, wx_text(_("Settings")));

  auto* help = new wxPanel(notebook, wxID_ANY);
  auto* help_sizer = new wxBoxSizer(wxVERTICAL);
  help_sizer->Add(
      new wxStaticText(help, wxID_ANY,
                       wx_text(_("    This extension helps font creators to generate an output of every "
                                 "glyph from a selected font."))),
      0, wxALL, 10);
  help_sizer->Add(new wxStaticText(help, wxID_ANY, wx_text(_("More information on our website:"))), 0,
                  wxLEFT | wxRIGHT, 10);
  help_sizer->Add(new wxHyperlinkCtrl(help, wxID_ANY, FONT_SAMPLING_URL, FONT_SAMPLING_URL), 0, wxALL, 10);
  help->SetSizer(help_sizer);
  notebook->AddPage(help, wx_text(_("Help")));

  auto* main_sizer = new wxBoxSizer(wxVERTICAL);
  main_sizer->Add(notebook, 1, wxEXPAND | wxALL, 10);
  main->SetSizer(main_sizer);
  auto* frame_sizer = new wxBoxSizer(wxVERTICAL);
  frame_sizer->Add(main, 1, wxEXPAND);
  SetSizerAndFit(frame_sizer);

  // Closing the window counts as Cancel, so done_ still runs when the user closes it.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { cancel(); });

  const std::string last = global_settings().get<std::string>("last_font", "");
  // When the last used font is no longer listed, the first entry is selected instead.
  // on_font_changed then fills the other controls for whichever font is selected.
  if (!font_chooser_->SetStringSelection(wx_text(last)) && font_chooser_->GetCount() > 0) {
    font_chooser_->SetSelection(0);
  }
  on_font_changed();
}

void FontSampleFrame::on_font_changed() {
  const std::string name = font_chooser_->GetValue().utf8_string();
  font_ = nullptr;
  // No break: if several fonts share the marked name, the last one in fonts_ wins.
  for (const auto& font : fonts_) {
    if (font->marked_custom_font_name() == name) font_ = font.get();
  }
  // Any selection that matches no font falls back to the first font by marked name, and the
  // chooser is re-synced to it.
  if (font_ == nullptr && !fonts_.empty()) {
    font_ = sorted_by_marked_name(fonts_).front();
    font_chooser_->SetStringSelection(wx_text(font_->marked_custom_font_name()));
  }
  // The direction list is cleared before the null check, so with no fonts it stays empty.
  direction_->Clear();
  if (font_ == nullptr) return;
  try {
    global_settings().set("last_font", font_->marked_custom_font_name());
  } catch (const std::exception&) {
  }
  // The scale spin range follows the font's whole-percent limits, so a value outside them is
  // clamped by the control.
  const auto [low, high] = scale_limits(*font_);
  scale_->SetRange(low, high);
  try {
    for (const std::string& variant : font_->has_variants()) direction_->Append(wx_text(variant));
  } catch (const std::exception&) {
    // A font without variants lists no direction; Apply explains.
  }
  if (direction_->GetCount() > 0) direction_->SetSelection(0);
  color_sort_->Enable(font_->sortable());
  // A font that cannot be colour sorted also resets the box, so apply never passes a leftover
  // tick.
  if (!font_->sortable()) color_sort_->SetValue(false);
}

bool FontSampleFrame::apply() {
  // Once the window has finished, further Apply calls do nothing and report success.
  if (finished_) return true;
  if (font_ == nullptr) {
    cancel();
    return false;
  }
  FontSampleOptions options;
  options.variant = direction_->GetValue().utf8_string();
  options.scale_percent = scale_->GetValue();
  options.max_line_width = max_line_width_->GetValue();
  options.color_sort = color_sort_->IsEnabled() && color_sort_->GetValue();
  std::vector<std::string> messages;
  const host::Transform before = layer_.transform();
  try {
    // The layer's transform is saved first, because render_font_sample changes it before anything
    // can throw.
    messages = render_font_sample(layer_, *font_, options);
  } catch (const std::exception& error) {
    // Leave the layer as it was, so that nothing half-drawn is written.
    for (host::Element child : layer_.child_list()) child.remove();
    layer_.set_transform(before);
    show_error(this,
               format_text(_("The font \"%s\" cannot be read: %s"),
                           {font_->marked_custom_font_name(), error.what()}),
               "Velunda");
    return false;
  }
  finished_ = true;
  // done_ runs before Destroy, while the frame is still valid.
  if (done_) done_(true, messages);
  Destroy();
  return true;
}

void FontSampleFrame::cancel() {
  if (finished_) return;
  // The flag is set before done_ runs, so a close event raised during Destroy returns early.
  finished_ = true;
  if (done_) done_(false, {});
  Destroy();
}

}  // namespace velunda::gui
