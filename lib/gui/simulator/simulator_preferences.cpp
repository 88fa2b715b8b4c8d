/*
 * Builds a preferences dialog with three settings: adaptive speed, line width and needle point
 * size. Each control starts from global settings with a fallback. Each change is written back at
 * once and then runs the changed callback. Apply and Cancel both write the two spinner values
 * again and close the dialog; only Cancel runs the callback as well.
 */
#include "gui/simulator/simulator_preferences.hpp"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "i18n.hpp"
#include "utils/settings.hpp"

namespace velunda::gui {

namespace {

wxString text(const std::string& s) { return wxString::FromUTF8(s); }

// Any std::exception from writing the setting is swallowed, so a failed save never reaches the
// event handler that called store.
void store(const char* key, nlohmann::json value) {
  try {
    global_settings().set(key, std::move(value));
  } catch (const std::exception&) {
    // The setting stays for this process.
  }
}

}  // namespace

SimulatorPreferencesDialog::SimulatorPreferencesDialog(wxWindow* parent, std::function<void()> changed)
    : wxDialog(parent, wxID_ANY, text(_("Simulator Preferences")), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxFRAME_FLOAT_ON_PARENT),
      changed_(std::move(changed)) {
  // Two columns, labels on the left and controls on the right, with 8 px between rows and 15 px
  // between columns.
  auto* grid = new wxFlexGridSizer(2, 8, 15);
  grid->Add(new wxStaticText(this, wxID_ANY, text(_("Adapt speed to stitch count"))), 0, wxALIGN_CENTER_VERTICAL);
  adaptive_ = new wxCheckBox(this, wxID_ANY, wxEmptyString);
  adaptive_->SetToolTip(text(_("When enabled simulation speed adapts itself to the stitch count.")));
  adaptive_->SetValue(global_settings().get<bool>("simulator_adaptive_speed", true));
  grid->Add(adaptive_, 0, wxALIGN_CENTER_VERTICAL);

  // The label is only marked with N_ at the call site and is translated here with _. Values run
  // from 0.03 to 2.0 in steps of 0.01, show two decimals and wrap around at either end.
  auto spinner = [this, grid](const char* label, const char* key, double fallback) {
    grid->Add(new wxStaticText(this, wxID_ANY, text(_(label))), 0, wxALIGN_CENTER_VERTICAL);
    auto* spin = new wxSpinCtrlDouble(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxSP_ARROW_KEYS | wxSP_WRAP, 0.03, 2.0, global_settings().get<double>(key, fallback),
                                      0.01);
    spin->SetDigits(2);
    grid->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    return spin;
  };
  line_width_ = spinner(N_("Line width (mm)"), "simulator_line_width", 0.1);
  npp_size_ = spinner(N_("Needle penetration point size (mm)"), "simulator_npp_size", 0.5);

  // Each control writes only its own key and then notifies, so the simulator reacts while the
  // dialog is still open.
  adaptive_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
    store("simulator_adaptive_speed", event.IsChecked());
    if (changed_) changed_();
  });
  line_width_->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent& event) {
    store("simulator_line_width", event.GetValue());
    if (changed_) changed_();
  });
  npp_size_->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent& event) {
    store("simulator_npp_size", event.GetValue());
    if (changed_) changed_();
  });

  auto* buttons = new wxStdDialogButtonSizer();
  auto* cancel_button = new wxButton(this, wxID_CANCEL, text(_("Cancel")));
  auto* apply_button = new wxButton(this, wxID_APPLY, text(_("Apply")));
  buttons->AddButton(cancel_button);
  buttons->AddButton(apply_button);
  buttons->Realize();
  cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
  apply_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); });

  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(grid, 1, wxALL | wxEXPAND, 15);
  outer->Add(buttons, 0, wxALL | wxEXPAND, 10);
  SetSizerAndFit(outer);
}

// Both spinners are written even when unchanged.
void SimulatorPreferencesDialog::store_spinners() {
  store("simulator_line_width", line_width_->GetValue());
  store("simulator_npp_size", npp_size_->GetValue());
}

// Apply does not call changed_, because each change already did.
void SimulatorPreferencesDialog::apply() {
  store_spinners();
  Close();
}

// Cancel writes the current spinner values rather than earlier ones, then notifies once more.
void SimulatorPreferencesDialog::cancel() {
  store_spinners();
  if (changed_) changed_();
  Close();
}

}  // namespace velunda::gui
