/*
 * Builds the lettering settings panel and keeps its widgets, the LetteringModel and the preview in
 * step. The constructor builds the options and help pages, loads the group's saved settings into
 * the model, fills the font chooser and selects a font. Each widget handler writes into
 * model_.settings() and then calls update_preview. update_preview copies the settings and the
 * chosen font into a snapshot under snapshot_mutex_, and render_stitch_plan rebuilds the group
 * from that copy while holding render_mutex_. The showing_ flag is set while code pushes values
 * into controls, so their events neither write back into the model nor start a preview.
 */
#include "gui/lettering/lettering_panel.hpp"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <iostream>
#include <memory>

#include "exceptions.hpp"
#include "gui/app.hpp"
#include "gui/lettering/font_chooser.hpp"
#include "lettering/font_coverage.hpp"
#include "gui/message_box.hpp"
#include "gui/split_simulator_window.hpp"
#include "i18n.hpp"
#include "lettering/lettering_settings.hpp"
#include "utils/settings.hpp"

namespace velunda::gui {

namespace {

// Every label goes through here, so UTF-8 text from translations and font data is decoded as UTF-8
// and not in the locale's encoding.
wxString wx_text(const std::string& s) {
  return wxString::FromUTF8(s);
}

// Reads settings[key] as T and returns the fallback when the key is absent or holds another type,
// since get<T> then throws a json::exception; e.g. {"scale": "big"} read as int with fallback 100
// gives 100 instead of an exception inside a UI handler.
template <class T>
T setting_or(const nlohmann::json& settings, const char* key, T fallback) {
  const auto it = settings.find(key);
  if (it == settings.end()) return fallback;
  try {
    return it->get<T>();
  } catch (const nlohmann::json::exception&) {
    return fallback;
  }
}

// Stores a user default read by later dialogs; any exception from the settings store is swallowed,
// so a failed write never interrupts the current edit.
void store_user_setting(const char* key, nlohmann::json value) {
  try {
    global_settings().set(key, std::move(value));
  } catch (const std::exception&) {
    // Only the next dialog's defaults depend on it.
  }
}

// Makes a label in the parent's current font with only the weight changed to bold; the parent
// window owns it.
wxStaticText* bold_text(wxWindow* parent, const std::string& text) {
  auto* label = new wxStaticText(parent, wxID_ANY, wx_text(text));
  wxFont font = label->GetFont();
  font.SetWeight(wxFONTWEIGHT_BOLD);
  label->SetFont(font);
  return label;
}

}  // namespace

LetteringPanel::LetteringPanel(wxWindow* parent, SimulatorPanel* simulator, Setup setup,
                               std::vector<std::unique_ptr<lettering::Font>> fonts)
    : wxPanel(parent, wxID_ANY), model_(std::move(fonts)), setup_(std::move(setup)), simulator_(simulator) {
  // make_options_page creates every control and sets the member pointers, so it must run before
  // any code below reads them.
  auto* notebook = new wxNotebook(this, wxID_ANY);
  notebook->AddPage(make_options_page(notebook), wx_text(_("Options")));
  notebook->AddPage(make_help_page(notebook), wx_text(_("Help")));

  // The presets panel is given this panel as its PresetsOwner, so loading a preset comes back
  // through apply_preset_data.
  presets_ = new PresetsPanel(this, *this);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  auto* cancel_button = new wxButton(this, wxID_CANCEL, wx_text(_("Cancel")));
  apply_button_ = new wxButton(this, wxID_OK, wx_text(_("Apply and Quit")));
  buttons->Add(cancel_button, 0, wxRIGHT, 10);
  buttons->Add(apply_button_, 0);
  cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
  apply_button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); });

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(notebook, 1, wxEXPAND | wxALL, 10);
  sizer->Add(presets_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(sizer);

  // Until this line renderer_ is null, so update_preview calls made while the page was being built
  // only refresh the size warning and start no render.
  renderer_ = std::make_unique<PreviewRenderer>(
      [this] { return render_stitch_plan(); },
      [this](StitchPlan plan) { on_stitch_plan_rendered(std::move(plan)); });

  // Ctrl+Enter applies and Escape cancels from anywhere in the form (Enter
  // alone starts a new line of text).
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.ControlDown()) {
      // Ctrl+Enter respects the disabled Apply button, so with no fonts installed the shortcut
      // does nothing.
      if (apply_button_->IsEnabled()) apply();
    } else if (key == WXK_ESCAPE) {
      cancel();
    } else {
      // Other keys must be skipped, or they would never reach the text field.
      event.Skip();
    }
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // Skipping lets the default handler resize the sizers before the deferred wrap reads the new
    // width.
    event.Skip();
    // After the notebook has given the options page its new width.
    CallAfter([this] { wrap_description(); });
  });

  // The order matters: the chooser is filled before select_initial_font selects a font by name,
  // and show_settings places the saved option values before on_font_changed adapts the scale range
  // and back-and-forth to the font.
  const std::optional<std::string> missing_font = model_.load_settings(setup_.group);
  fill_font_chooser();
  show_settings();
  select_initial_font(missing_font);
  // With no font at all, the description line becomes a red notice and Apply is disabled; Cancel
  // still works.
  if (model_.all_fonts().empty()) {
    description_->SetForegroundColour(wxColour(255, 0, 0));
    description_->SetLabel(
        wx_text(_("No embroidery font was found. Please install a font or choose the custom font "
                  "directory (Font Management).")));
    apply_button_->Disable();
  }
  Layout();
  // The text is what the user came to type: it takes the keyboard once the
  // window has settled, and again when the window manager first activates
  // the window (the toolkit would otherwise give it to the first field of
  // the form, the size filter).
  call_later(this, 300, [this] { text_->SetFocus(); });
  if (wxWindow* window = wxGetTopLevelParent(this)) {
    // The flag sits in a shared_ptr so it can be changed from inside this non-mutable lambda, and
    // the bound handler keeps it alive; only the first activation moves the focus.
    window->Bind(wxEVT_ACTIVATE, [this, first = std::make_shared<bool>(true)](wxActivateEvent& event) {
      event.Skip();
      if (!event.GetActive() || !*first) return;
      *first = false;
      CallAfter([this] { text_->SetFocus(); });
    });
  }
}

// Members are destroyed in reverse order of declaration, which would destroy the mutexes and the
// snapshot before renderer_; resetting it here ends the worker while they still exist.
LetteringPanel::~LetteringPanel() {
  // The worker calls back into this panel; it must be gone first.
  renderer_.reset();
}

wxWindow* LetteringPanel::make_options_page(wxWindow* parent) {
  options_page_ = new wxScrolledWindow(parent, wxID_ANY);
  // Scrolls vertically only, 10 pixels per step; each FitInside call recomputes the scrollable
  // height after the layout changes.
  options_page_->SetScrollRate(0, 10);
  wxWindow* page = options_page_;
  auto* sizer = new wxBoxSizer(wxVERTICAL);

  // Font filter.
  auto* filter_sizer = new wxStaticBoxSizer(wxHORIZONTAL, page, wx_text(_("Font Filter")));
  // Kept so that on_filter_changed can turn the box's label red when no font matches.
  filter_box_ = filter_sizer->GetStaticBox();
  filter_sizer->Add(new wxStaticText(filter_box_, wxID_ANY, wx_text(_("Size"))), 0,
                    wxALIGN_CENTER_VERTICAL | wxALL, 5);
  // Millimetres from 0 to 100 in steps of 0.1, wrapping at the ends; the value goes to the model
  // unchanged through current_filters.
  size_filter_ = new wxSpinCtrlDouble(filter_box_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxSP_ARROW_KEYS | wxSP_WRAP, 0, 100, 0, 0.1);
  size_filter_->SetDigits(2);
  size_filter_->SetToolTip(wx_text(_("Font size filter (mm). 0 for all sizes.")));
  filter_sizer->Add(size_filter_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  glyph_filter_ = new wxCheckBox(filter_box_, wxID_ANY, wx_text(_("Glyphs")));
  glyph_filter_->SetToolTip(wx_text(_("Filter fonts by available glyphs.")));
  filter_sizer->Add(glyph_filter_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  wxArrayString categories;
  // "---" sits at index 0, so item i stands for font_categories()[i-1]; current_filters relies on
  // this offset.
  categories.Add("---");
  for (const lettering::FontCategory& category : lettering::font_categories())
    categories.Add(wx_text(category.name));
  category_filter_ = new wxComboBox(filter_box_, wxID_ANY, "---", wxDefaultPosition, wxDefaultSize,
                                    categories, wxCB_READONLY);
  category_filter_->SetToolTip(wx_text(_("Filter fonts by category.")));
  filter_sizer->Add(category_filter_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  wxArrayString languages;
  // Same "---" offset as the category list, used by current_filters.
  languages.Add("---");
  for (const lettering::CoverageLanguage& language : lettering::coverage_languages())
    languages.Add(wx_text(language.name));
  language_filter_ = new wxComboBox(filter_box_, wxID_ANY, "---", wxDefaultPosition, wxDefaultSize, languages,
                                    wxCB_READONLY);
  language_filter_->SetToolTip(wx_text(_("Filter fonts by the language they sew.")));
  filter_sizer->Add(language_filter_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  sizer->Add(filter_sizer, 0, wxEXPAND | wxALL, 5);
  size_filter_->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent&) { on_filter_changed(); });
  glyph_filter_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { on_filter_changed(); });
  category_filter_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { on_filter_changed(); });
  language_filter_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { on_filter_changed(); });

  // Font.
  auto* font_sizer = new wxStaticBoxSizer(wxVERTICAL, page, wx_text(_("Font")));
  wxWindow* font_box = font_sizer->GetStaticBox();
  // Read-only, so its value is one of the list entries, the fonts' marked names, which
  // on_font_changed uses to find the font.
  font_chooser_ = new wxBitmapComboBox(font_box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(400, -1),
                                       0, nullptr, wxCB_READONLY);
  font_chooser_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { on_font_changed(); });
  font_sizer->Add(font_chooser_, 0, wxEXPAND | wxALL, 5);
  description_ = new wxStaticText(font_box, wxID_ANY, wxEmptyString);
  font_sizer->Add(description_, 0, wxEXPAND | wxALL, 5);
  coverage_ = new wxStaticText(font_box, wxID_ANY, wxEmptyString);
  font_sizer->Add(coverage_, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
  size_warning_ = new wxStaticText(font_box, wxID_ANY, wxEmptyString);
  size_warning_->SetForegroundColour(wxColour(255, 0, 0));
  // Stays hidden until update_size_warning has a warning to show.
  size_warning_->Hide();
  font_sizer->Add(size_warning_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
  auto* size_line = new wxBoxSizer(wxHORIZONTAL);
  size_line->Add(bold_text(font_box, _("Height: ")), 0, wxALIGN_CENTER_VERTICAL);
  height_ = new wxStaticText(font_box, wxID_ANY, wxEmptyString);
  size_line->Add(height_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 15);
  size_line->Add(bold_text(font_box, _("Scale:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
  scale_range_ = new wxStaticText(font_box, wxID_ANY, wxEmptyString);
  size_line->Add(scale_range_, 0, wxALIGN_CENTER_VERTICAL);
  font_sizer->Add(size_line, 0, wxALL, 5);
  sizer->Add(font_sizer, 0, wxEXPAND | wxALL, 5);

  // Options.
  auto* options_sizer = new wxStaticBoxSizer(wxVERTICAL, page, wx_text(_("Options")));
  wxWindow* options_box = options_sizer->GetStaticBox();
  // Two columns, label then control, with a 5 px gap between rows and 10 px between columns.
  auto* grid = new wxFlexGridSizer(2, 5, 10);
  // When a holder sizer is given it already contains the control, so only the holder goes into the
  // grid.
  auto add_row = [&](const std::string& label, wxWindow* control, wxSizer* holder = nullptr) {
    grid->Add(new wxStaticText(options_box, wxID_ANY, wx_text(label)), 0, wxALIGN_CENTER_VERTICAL);
    if (holder)
      grid->Add(holder, 0, wxALIGN_CENTER_VERTICAL);
    else
      grid->Add(control, 0, wxALIGN_CENTER_VERTICAL);
  };
  // Percent from 1 to 1000, starting at 100; on_font_changed narrows the range to the font's
  // scale_limits.
  scale_ = new wxSpinCtrl(options_box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxSP_ARROW_KEYS, 1, 1000, 100);
  auto* scale_holder = new wxBoxSizer(wxHORIZONTAL);
  scale_holder->Add(scale_, 0, wxALIGN_CENTER_VERTICAL);
  scale_holder->Add(new wxStaticText(options_box, wxID_ANY, "%"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 3);
  add_row(_("Scale"), scale_, scale_holder);
  scale_->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) {
    if (showing_) return;
    model_.set_scale(scale_->GetValue());
    update_preview();
  });
  // Typed digits also update the model, so the preview follows each keystroke and not only the
  // arrows.
  scale_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (showing_) return;
    model_.set_scale(scale_->GetValue());
    update_preview();
  });

  // Labels are marked with N_ for extraction and translated with _ at run time; the item order is
  // the index stored in the settings.
  auto choice = [&](std::initializer_list<const char*> labels) {
    wxArrayString items;
    for (const char* label : labels) items.Add(wx_text(_(label)));
    return new wxChoice(options_box, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
  };
  // Five items, indexes 0 to 4, matching the clamp in show_settings.
  align_text_ =
      choice({N_("Left"), N_("Center"), N_("Right"), N_("Block (default)"), N_("Block (letterspacing)")});
  add_row(_("Align Text"), align_text_);
  color_sort_ = choice({N_("Off"), N_("Whole text"), N_("Line"), N_("Word")});
  color_sort_->SetToolTip(wx_text(_("Sort multicolor fonts. Unifies tartan patterns.")));
  add_row(_("Color sort"), color_sort_);
  trim_option_ = choice({N_("Never"), N_("after each line"), N_("after each word"), N_("after each letter")});
  add_row(_("Add trims"), trim_option_);
  options_sizer->Add(grid, 0, wxALL, 5);
  back_and_forth_ = new wxCheckBox(options_box, wxID_ANY, wx_text(_("Stitch lines of text back and forth")));
  options_sizer->Add(back_and_forth_, 0, wxALL, 5);
  trim_symbols_ = new wxCheckBox(options_box, wxID_ANY, wx_text(_("Use command symbols")));
  trim_symbols_->SetToolTip(
      wx_text(_("Uses command symbols if enabled. When disabled inserts trim commands as params.")));
  options_sizer->Add(trim_symbols_, 0, wxALL, 5);
  sizer->Add(options_sizer, 0, wxEXPAND | wxALL, 5);

  align_text_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    // Stored as the selection index; align, trim option and command symbols also become user
    // defaults for the next dialog, while color sort and back-and-forth stay only in this text's
    // settings.
    model_.settings()["text_align"] = align_text_->GetSelection();
    store_user_setting("lettering_align_text", align_text_->GetSelection());
    update_preview();
  });
  color_sort_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    // While disabled, the control records 0, the "Off" entry.
    model_.settings()["color_sort"] = color_sort_->IsEnabled() ? color_sort_->GetSelection() : 0;
    update_preview();
  });
  trim_option_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    model_.settings()["trim_option"] = trim_option_->GetSelection();
    store_user_setting("lettering_trim_option", trim_option_->GetSelection());
    update_preview();
  });
  back_and_forth_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    model_.settings()["back_and_forth"] = back_and_forth_->GetValue();
    update_preview();
  });
  trim_symbols_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    model_.settings()["use_trim_symbols"] = trim_symbols_->GetValue();
    store_user_setting("lettering_use_command_symbols", trim_symbols_->GetValue());
    update_preview();
  });

  // Text.
  auto* text_sizer = new wxStaticBoxSizer(wxVERTICAL, page, wx_text(_("Text")));
  // No wrapping, so a line shown in the editor is a line the user typed with Enter.
  text_ = new wxTextCtrl(text_sizer->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                         wxSize(-1, 150), wxTE_MULTILINE | wxTE_DONTWRAP);
  text_sizer->Add(text_, 1, wxEXPAND | wxALL, 5);
  sizer->Add(text_sizer, 1, wxEXPAND | wxALL, 5);
  text_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { on_text_changed(); });

  page->SetSizer(sizer);
  // Computes the scrollable height from the sizer's minimum size.
  page->FitInside();
  return page;
}

// Static page: two explanatory lines, each followed by a link whose label is its own URL.
wxWindow* LetteringPanel::make_help_page(wxWindow* parent) {
  auto* page = new wxPanel(parent, wxID_ANY);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(page, wxID_ANY, wx_text(_("Add text to your design."))), 0, wxALL, 8);
  sizer->Add(new wxHyperlinkCtrl(page, wxID_ANY, LETTERING_URL, LETTERING_URL), 0,
             wxLEFT | wxRIGHT | wxBOTTOM, 8);
  sizer->Add(
      new wxStaticText(page, wxID_ANY,
                       wx_text(_("A font library with full description and embroidered examples can be "
                                 "found on our website:"))),
      0, wxALL, 8);
  sizer->Add(new wxHyperlinkCtrl(page, wxID_ANY, FONT_LIBRARY_URL, FONT_LIBRARY_URL), 0,
             wxLEFT | wxRIGHT | wxBOTTOM, 8);
  page->SetSizer(sizer);
  return page;
}

// Lists only the model's currently filtered fonts, so it must follow update_filter.
void LetteringPanel::fill_font_chooser() {
  gui::fill_font_chooser(font_chooser_, model_.filtered_fonts());
}

// Puts model settings into the controls with showing_ set, clamping choice indexes to their item
// counts (a stored text_align of 7 selects index 4), then starts a single preview once all values
// are in place.
void LetteringPanel::show_settings() {
  showing_ = true;
  const nlohmann::json& settings = model_.settings();
  align_text_->SetSelection(std::clamp(setting_or<int>(settings, "text_align", 0), 0, 4));
  color_sort_->SetSelection(std::clamp(setting_or<int>(settings, "color_sort", 0), 0, 3));
  trim_option_->SetSelection(std::clamp(setting_or<int>(settings, "trim_option", 0), 0, 3));
  back_and_forth_->SetValue(setting_or<bool>(settings, "back_and_forth", false));
  trim_symbols_->SetValue(setting_or<bool>(settings, "use_trim_symbols", false));
  // ChangeValue raises no text event, so loading the text does not run on_text_changed.
  text_->ChangeValue(wx_text(model_.text()));
  scale_->SetValue(setting_or<int>(settings, "scale", 100));
  showing_ = false;
  update_preview();
}

// Tells the user about a missing font first, then selects the saved font by its marked id, falling
// back to the model's default font; on_font_changed runs either way.
void LetteringPanel::select_initial_font(const std::optional<std::string>& missing_font) {
  if (missing_font) {
    show_information(this,
                     _("This text was created using the font ") + "\"" + *missing_font + "\"" +
                         _(", but Velunda can't find that font.  A default font will be substituted."),
                     "Velunda");
  }
  lettering::Font* font = model_.font_by_marked_id(setting_or<std::string>(model_.settings(), "font", ""));
  if (font == nullptr) font = model_.default_font();
  if (font != nullptr) font_chooser_->SetStringSelection(wx_text(font->marked_custom_font_name()));
  on_font_changed();
}

// Makes the chooser's font current in the model and then adapts whatever depends on it: scale
// range and value, description, size line, back-and-forth and color sort.
void LetteringPanel::on_font_changed() {
  lettering::Font* font =
      model_.choose_font(model_.font_by_marked_name(font_chooser_->GetValue().utf8_string()));
  if (font == nullptr) return;
  // choose_font may return another font than the one named; the chooser is then reselected to show
  // what the model holds.
  if (font_chooser_->GetValue().utf8_string() != font->marked_custom_font_name()) {
    font_chooser_->SetStringSelection(wx_text(font->marked_custom_font_name()));
  }
  showing_ = true;
  // The range is set before the saved scale, and the model takes its scale back from the control,
  // so the model keeps the value the control actually shows within the font's range.
  const auto [low, high] = scale_limits(*font);
  scale_->SetRange(low, high);
  scale_->SetValue(setting_or<int>(model_.settings(), "scale", 100));
  model_.set_scale(scale_->GetValue());
  showing_ = false;

  update_description();
  const FontSizeLine line = font_size_line(*font);
  height_->SetLabel(wx_text(line.height));
  scale_range_->SetLabel(wx_text(line.scale_range + line.height_range));

  // For fonts that cannot be stitched back and forth, the box is disabled and cleared; reversible
  // fonts get the saved choice back.
  if (font->reversible()) {
    back_and_forth_->Enable();
    back_and_forth_->SetValue(setting_or<bool>(model_.settings(), "back_and_forth", false));
  } else {
    back_and_forth_->Disable();
    back_and_forth_->SetValue(false);
  }
  color_sort_->Enable(font->sortable());
  // The visible rows may have changed height, so the scroll area and the layout are recomputed.
  options_page_->FitInside();
  Layout();
  update_preview();
}

void LetteringPanel::update_description() {
  lettering::Font* font = model_.font();
  if (font == nullptr) return;
  bool has_variant = true;
  // A has_variants that throws counts as having no variant, which shows the red notice.
  try {
    has_variant = !font->has_variants().empty();
  } catch (const std::exception&) {
    has_variant = false;
  }
  if (!has_variant) {
    description_->SetForegroundColour(wxColour(255, 0, 0));
    description_->SetLabel(
        wx_text(_("This font has no available font variant. Please update or remove the font.")));
  } else {
    // Resets the red colour a former notice may have left.
    description_->SetForegroundColour(GetForegroundColour());
    description_->SetLabel(wx_text(font->description()));
  }
  coverage_->SetLabel(wx_text(font_coverage_line(*font)));
  wrap_description();
}

// Asks for a warning at the stored scale and wraps it to the page width less 50 px, at least 100
// px: a 400 px page gives 350, a 120 px page gives 100. Relayout runs only when the visibility
// changes.
void LetteringPanel::update_size_warning() {
  lettering::Font* font = model_.font();
  const std::optional<std::string> warning =
      font == nullptr ? std::nullopt : font_size_warning(*font, setting_or<int>(model_.settings(), "scale", 100));
  if (warning) {
    size_warning_->SetLabel(wx_text(*warning));
    size_warning_->Wrap(std::max(options_page_->GetClientSize().x - 50, 100));
  }
  if (size_warning_->IsShown() != warning.has_value()) {
    size_warning_->Show(warning.has_value());
    options_page_->FitInside();
    Layout();
  }
}

// Turns earlier line breaks back into spaces before wrapping to the current width; otherwise
// breaks made for an older, narrower width would remain. Returns early if called before the page
// exists.
void LetteringPanel::wrap_description() {
  if (description_ == nullptr || options_page_ == nullptr) return;
  wxString text = description_->GetLabel();
  text.Replace("\n", " ");
  description_->SetLabel(text);
  const int width = std::max(options_page_->GetClientSize().x - 50, 100);
  description_->Wrap(width);
  if (coverage_ != nullptr) {
    wxString coverage = coverage_->GetLabel();
    coverage.Replace("\n", " ");
    coverage_->SetLabel(coverage);
    coverage_->Wrap(width);
  }
  options_page_->FitInside();
}

// Combo index 0 ("---") leaves a filter unset; index i picks entry i-1, e.g. index 2 selects the
// second language. A selection of -1 or beyond the list also leaves it unset.
FontFilters LetteringPanel::current_filters() const {
  FontFilters filters;
  filters.size_mm = size_filter_->GetValue();
  filters.glyphs = glyph_filter_->GetValue();
  const int language = language_filter_->GetSelection();
  const auto& languages = lettering::coverage_languages();
  if (language > 0 && static_cast<std::size_t>(language) <= languages.size()) {
    filters.language = languages[static_cast<std::size_t>(language - 1)].id;
  }
  const int category = category_filter_->GetSelection();
  const auto& categories = lettering::font_categories();
  if (category > 0 && static_cast<std::size_t>(category) <= categories.size()) {
    filters.category = categories[static_cast<std::size_t>(category - 1)].id;
  }
  return filters;
}

// Re-filters the fonts, keeping the current font if it is still listed and otherwise taking the
// default. An empty result clears the chooser and reddens the filter box without changing the
// model's font.
void LetteringPanel::on_filter_changed() {
  lettering::Font* previous = model_.font();
  const auto& fonts = model_.update_filter(current_filters());
  if (fonts.empty()) {
    font_chooser_->Clear();
    filter_box_->SetForegroundColour(wxColour(255, 0, 0));
    filter_box_->Refresh();
    // With the chooser empty, later previews snapshot no font and apply skips the rebuild.
    return;
  }
  filter_box_->SetForegroundColour(GetForegroundColour());
  filter_box_->Refresh();
  fill_font_chooser();
  lettering::Font* chosen = previous;
  if (chosen == nullptr || std::find(fonts.begin(), fonts.end(), chosen) == fonts.end())
    chosen = model_.default_font();
  font_chooser_->SetStringSelection(wx_text(chosen->marked_custom_font_name()));
  // A different font goes through on_font_changed; the same font only takes the scale the size
  // filter asks for, if the model returns one.
  if (chosen != previous) {
    on_font_changed();
  } else if (const std::optional<int> scale = model_.scale_for_size_filter(*chosen)) {
    showing_ = true;
    scale_->SetValue(*scale);
    model_.set_scale(scale_->GetValue());
    showing_ = false;
    update_preview();
  }
}

void LetteringPanel::on_text_changed() {
  model_.settings()["text"] = text_->GetValue().utf8_string();
  // With the glyph filter on, which fonts match depends on the text, so each edit re-filters.
  if (glyph_filter_->GetValue()) on_filter_changed();
  update_preview();
}

// Runs the constructor's load steps again for a preset: model first, then controls, then the font
// by marked id with the default as fallback, ending in on_font_changed.
void LetteringPanel::apply_preset_data(const nlohmann::json& data) {
  model_.apply_preset(data);
  show_settings();
  lettering::Font* font = model_.font_by_marked_id(setting_or<std::string>(model_.settings(), "font", ""));
  if (font == nullptr) font = model_.default_font();
  if (font != nullptr) font_chooser_->SetStringSelection(wx_text(font->marked_custom_font_name()));
  on_font_changed();
}

// Built from the two value labels with the same prefixes as the bold labels on the page.
std::string LetteringPanel::size_line_text() const {
  return (_("Height: ") + height_->GetLabel().utf8_string() + " " + _("Scale:") +
          scale_range_->GetLabel().utf8_string());
}

// The size warning is refreshed on every call outside showing_; the settings and font are copied
// under snapshot_mutex_ so the worker reads a matching pair while the window keeps editing.
void LetteringPanel::update_preview() {
  if (size_warning_ != nullptr && options_page_ != nullptr && !showing_) update_size_warning();
  if (!renderer_ || showing_) return;
  {
    std::lock_guard lock(snapshot_mutex_);
    snapshot_settings_ = model_.settings();
    // An empty chooser stores no font, which render_stitch_plan turns into no plan.
    snapshot_font_ = font_chooser_->IsListEmpty() ? nullptr : model_.font();
  }
  renderer_->update();
}

// Copies the snapshot out first, so snapshot_mutex_ is held only briefly, then holds render_mutex_
// for the whole rebuild and stitching. A FontError gives no plan; other exceptions leave this
// method.
std::optional<StitchPlan> LetteringPanel::render_stitch_plan() {
  nlohmann::json settings;
  lettering::Font* font = nullptr;
  {
    std::lock_guard lock(snapshot_mutex_);
    settings = snapshot_settings_;
    font = snapshot_font_;
  }
  if (font == nullptr) return std::nullopt;
  std::lock_guard lock(render_mutex_);
  check_stop_flag();
  try {
    rebuild_lettering(setup_.group, *font, settings);
  } catch (const FontError&) {
    return std::nullopt;
  }
  return stitch_nodes_below(setup_.group, setup_.collapse_len_mm, setup_.min_stitch_len_mm);
}

// Restarts the simulator from the start of the new plan.
void LetteringPanel::on_stitch_plan_rendered(StitchPlan plan) {
  simulator_->stop();
  simulator_->load(plan);
  simulator_->go();
}

bool LetteringPanel::apply() {
  // The worker must not touch the group from here on.
  renderer_.reset();
  // The renderer is gone before the lock is taken, so no preview rebuild can run alongside this
  // one.
  std::lock_guard lock(render_mutex_);
  lettering::Font* font = font_chooser_->IsListEmpty() ? nullptr : model_.font();
  if (font != nullptr) {
    try {
      rebuild_lettering(setup_.group, *font, model_.settings());
    } catch (const std::exception& error) {
      // The document the editor holds stays as it was; the user may choose
      // another font or cancel.
      show_error(this, format_text(_("Error: Text cannot be applied to the document.\n%s"), {error.what()}),
                 "Velunda");
      // The panel stays open after a failure, so previews are restarted with a new renderer.
      renderer_ = std::make_unique<PreviewRenderer>(
          [this] { return render_stitch_plan(); },
          [this](StitchPlan plan) { on_stitch_plan_rendered(std::move(plan)); });
      return false;
    }
  }
  // Written only after a successful rebuild or when there is no font, so the group's stored
  // settings match its stitched text.
  lettering::write_lettering_settings(setup_.group, model_.settings());
  simulator_->stop();
  if (setup_.applied) setup_.applied();
  // If the top-level window is not a SplitSimulatorWindow the deferred call does nothing;
  // deferring lets this handler return before the window acts.
  auto* window = dynamic_cast<SplitSimulatorWindow*>(wxGetTopLevelParent(this));
  call_after([window] {
    if (window != nullptr) window->apply();
  });
  return true;
}

// Stops previews and the simulator and writes nothing to the group; closing is deferred as in
// apply.
void LetteringPanel::cancel() {
  renderer_.reset();
  simulator_->stop();
  auto* window = dynamic_cast<SplitSimulatorWindow*>(wxGetTopLevelParent(this));
  call_after([window] {
    if (window != nullptr) window->cancel();
  });
}

}  // namespace velunda::gui
