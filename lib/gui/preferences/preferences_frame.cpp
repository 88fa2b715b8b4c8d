/*
 * Builds the Preferences window from clamped values: a "This SVG" page with the document's two
 * lengths, each with a button that copies it into the matching global default, and a "Global" page
 * with those defaults and the cache size. Nothing is stored while the window is open. OK passes
 * the spinners' clamped values to on_ok_ and marks the frame accepted. Cancel and closing only
 * destroy it. Clearing the cache is the one action that takes effect at once, through
 * on_clear_cache_.
 */
#include "gui/preferences/preferences_frame.hpp"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "i18n.hpp"

namespace velunda::gui {

namespace {

// Translated texts and labels are UTF-8 std::strings, so every label goes through this conversion
// before it reaches a widget.
wxString wx(const std::string& text) { return wxString::FromUTF8(text); }

wxSpinCtrlDouble* length_spinner(wxWindow* parent, double value) {
  // Every length spinner accepts 0 to MAX_LENGTH_MM in steps of 0.1 and shows two decimals, the
  // same range that clamp_preferences enforces.
  auto* spinner = new wxSpinCtrlDouble(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       wxSP_ARROW_KEYS, 0.0, MAX_LENGTH_MM, value, 0.1);
  spinner->SetDigits(2);
  return spinner;
}

// One row of a page's grid: label (with tooltip), control, unit, and an
// optional button.
void add_row(wxWindow* page, wxFlexGridSizer* grid, const std::string& label, const std::string& tooltip,
             wxWindow* control, const std::string& unit, wxWindow* button) {
  auto* text = new wxStaticText(page, wxID_ANY, wx(label));
  // The tooltip goes on both the label and the control, so hovering either one explains the row.
  // An empty tooltip sets neither.
  if (!tooltip.empty()) {
    text->SetToolTip(wx(tooltip));
    control->SetToolTip(wx(tooltip));
  }
  grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(control, 0, wxEXPAND);
  grid->Add(new wxStaticText(page, wxID_ANY, wx(unit)), 0, wxALIGN_CENTER_VERTICAL);
  // Rows without a button get a spacer, so each row fills all four cells of the grid. Without it,
  // the next row's label would slide into the button column.
  if (button != nullptr) {
    grid->Add(button, 0, wxALIGN_CENTER_VERTICAL);
  } else {
    grid->AddSpacer(0);
  }
}

}  // namespace

PreferencesFrame::PreferencesFrame(wxWindow* parent, const PreferencesValues& given,
                                   std::function<void(const PreferencesValues&)> on_ok,
                                   std::function<void()> on_clear_cache)
    : wxFrame(parent, wxID_ANY, wx(_("Preferences")), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      on_ok_(std::move(on_ok)),
      on_clear_cache_(std::move(on_clear_cache)) {
  // Clamping first keeps the spinners from receiving values outside their ranges, for example a
  // stored length of 150 shows as 100.
  const PreferencesValues values = clamp_preferences(given);
  auto* main = new wxPanel(this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  notebook_ = new wxNotebook(main, wxID_ANY);
  const std::string jump_tooltip = _("Jump stitches smaller than this will be treated as normal stitches.");

  auto* document_page = new wxPanel(notebook_);
  // Four columns hold the label, the control, the unit and the button; column 1, the control,
  // takes the extra width.
  auto* document_grid = new wxFlexGridSizer(4, 10, 10);
  document_grid->AddGrowableCol(1);
  collapse_ = length_spinner(document_page, values.collapse_len_mm);
  set_collapse_default_ = new wxButton(document_page, wxID_ANY, wx(_("Set As Default")));
  add_row(document_page, document_grid, _("Minimum jump stitch length"), jump_tooltip, collapse_, _("mm"),
          set_collapse_default_);
  min_stitch_ = length_spinner(document_page, values.min_stitch_len_mm);
  set_min_stitch_default_ = new wxButton(document_page, wxID_ANY, wx(_("Set As Default")));
  add_row(document_page, document_grid, _("Minimum stitch length"), "", min_stitch_, _("mm"), set_min_stitch_default_);
  auto* document_sizer = new wxBoxSizer(wxVERTICAL);
  document_sizer->Add(document_grid, 0, wxALL | wxEXPAND, 10);
  document_page->SetSizer(document_sizer);
  notebook_->AddPage(document_page, wx(_("This SVG")));

  auto* global_page = new wxPanel(notebook_);
  auto* global_grid = new wxFlexGridSizer(4, 10, 10);
  global_grid->AddGrowableCol(1);
  default_collapse_ = length_spinner(global_page, values.default_collapse_len_mm);
  add_row(global_page, global_grid, _("Default minimum jump stitch length"), jump_tooltip, default_collapse_, _("mm"),
          nullptr);
  default_min_stitch_ = length_spinner(global_page, values.default_min_stitch_len_mm);
  add_row(global_page, global_grid, _("Minimum stitch length"), "", default_min_stitch_, _("mm"), nullptr);
  cache_size_ = new wxSpinCtrl(global_page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxSP_ARROW_KEYS, 0, MAX_CACHE_SIZE_MB, values.cache_size);
  // The arrows and keys move the cache size by 10 MB within 0 to MAX_CACHE_SIZE_MB.
  cache_size_->SetIncrement(10);
  clear_cache_ = new wxButton(global_page, wxID_ANY, wx(_("Clear Stitch Plan Cache")));
  add_row(global_page, global_grid, _("Stitch plan cache size (0 to disable cache)"), "", cache_size_, _("MB"),
          clear_cache_);
  auto* global_sizer = new wxBoxSizer(wxVERTICAL);
  global_sizer->Add(global_grid, 0, wxALL | wxEXPAND, 10);
  global_page->SetSizer(global_sizer);
  notebook_->AddPage(global_page, wx(_("Global")));

  sizer->Add(notebook_, 1, wxALL | wxEXPAND, 10);
  auto* buttons = new wxStdDialogButtonSizer();
  auto* ok_button = new wxButton(main, wxID_OK);
  auto* cancel_button = new wxButton(main, wxID_CANCEL);
  buttons->AddButton(ok_button);
  buttons->AddButton(cancel_button);
  buttons->Realize();
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
  main->SetSizer(sizer);
  auto* frame_sizer = new wxBoxSizer(wxVERTICAL);
  frame_sizer->Add(main, 1, wxEXPAND);
  SetSizerAndFit(frame_sizer);

  // Only the default spinner changes here; the new default is stored with everything else when OK
  // is pressed.
  set_collapse_default_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { default_collapse_->SetValue(collapse_->GetValue()); });
  set_min_stitch_default_->Bind(wxEVT_BUTTON,
                                [this](wxCommandEvent&) { default_min_stitch_->SetValue(min_stitch_->GetValue()); });
  // on_clear_cache_ may be empty, in which case the button does nothing.
  clear_cache_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (on_clear_cache_) on_clear_cache_();
  });
  ok_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ok(); });
  cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
  // Closing the window by its frame acts like Cancel: on_ok_ is not called and accepted_ stays
  // false.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
}

PreferencesValues PreferencesFrame::values() const {
  PreferencesValues values;
  values.collapse_len_mm = collapse_->GetValue();
  values.min_stitch_len_mm = min_stitch_->GetValue();
  values.default_collapse_len_mm = default_collapse_->GetValue();
  values.default_min_stitch_len_mm = default_min_stitch_->GetValue();
  values.cache_size = cache_size_->GetValue();
  // The spinners already keep their ranges, but clamping again gives on_ok_ the same guarantee as
  // read_preferences.
  return clamp_preferences(values);
}

void PreferencesFrame::ok() {
  // on_ok_ runs before Destroy, while the spinners still exist, and values() reads them.
  if (on_ok_) on_ok_(values());
  accepted_ = true;
  Destroy();
}

void PreferencesFrame::cancel() { Destroy(); }

}  // namespace velunda::gui
