/*
 * Builds the Generate Swatches frame from three parts: an Options page whose combo box and
 * spinners feed settings(), a Help page, and below them a red warning label with an Apply button.
 * apply() reads the fields into a SwatchSettings and passes them to the stored apply function. If
 * that function returns a refusal message, the label shows it and the frame refits; otherwise the
 * window closes. Closing always destroys the frame.
 */
#include "gui/test_swatches_window.hpp"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/hyperlink.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "i18n.hpp"

namespace velunda::gui {

namespace {

// wx strings are built from UTF-8 here explicitly, and settings() converts back with utf8_string,
// so non-ASCII names and translations survive the round trip.
wxString text(const std::string& s) { return wxString::FromUTF8(s); }

// Steps by 0.01 and shows two decimals to match, so a value such as 2.5 reads as 2.50.
wxSpinCtrlDouble* decimal_spinner(wxWindow* parent, double min, double max, double initial) {
  auto* spin = new wxSpinCtrlDouble(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, min, max, initial, 0.01);
  spin->SetDigits(2);
  return spin;
}

}  // namespace

TestSwatchesWindow::TestSwatchesWindow(wxWindow* parent, const std::vector<ParamOption>& choices, ApplyFunction apply)
    : wxFrame(parent, wxID_ANY, text(_("Generate Swatches")), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      apply_(std::move(apply)) {
  auto* background = new wxPanel(this);
  notebook_ = new wxNotebook(background, wxID_ANY);

  // ---------------------------------------------------------------- options
  auto* options = new wxPanel(notebook_);
  // Two columns (label, field) with a 5 px vertical gap and a 10 px horizontal gap; column 1 grows
  // so the fields take the spare width.
  auto* grid = new wxFlexGridSizer(2, 5, 10);
  grid->AddGrowableCol(1);
  auto add_row = [&](const std::string& label, wxWindow* field) {
    grid->Add(new wxStaticText(options, wxID_ANY, text(label)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(field, 1, wxEXPAND);
  };
  wxArrayString labels;
  // The labels name the parameters as stored and are shown untranslated.
  for (const ParamOption& choice : choices) labels.Add(text(choice.name));
  // Starts on the first choice, or empty when there are none. wxCB_DROPDOWN also lets the user
  // type a name that is not in the list, and settings() returns such text as typed.
  parameter_ = new wxComboBox(options, wxID_ANY, labels.empty() ? wxString() : labels[0], wxDefaultPosition,
                              wxSize(420, -1), labels, wxCB_DROPDOWN);
  add_row(_("Param"), parameter_);
  start_ = decimal_spinner(options, 0.0, 500.0, 2.5);
  add_row(_("Start Value"), start_);
  // The 0.01 minimum keeps the step above zero.
  step_ = decimal_spinner(options, 0.01, 500.0, 0.5);
  add_row(_("Increase by"), step_);
  // Columns and rows both range from 1 to 100 and start at 1, so the grid never has fewer than one
  // swatch.
  columns_ = new wxSpinCtrl(options, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                            100, 1);
  add_row(_("Columns"), columns_);
  rows_ = new wxSpinCtrl(options, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 100,
                         1);
  add_row(_("Rows"), rows_);
  spacing_ = decimal_spinner(options, 0.0, 100.0, 5.0);
  add_row(_("Spacing"), spacing_);
  auto* options_sizer = new wxBoxSizer(wxVERTICAL);
  options_sizer->Add(grid, 1, wxALL | wxEXPAND, 10);
  options->SetSizer(options_sizer);
  notebook_->AddPage(options, text(_("Options")));

  // ---------------------------------------------------------------- help
  auto* help = new wxPanel(notebook_);
  auto* help_sizer = new wxBoxSizer(wxVERTICAL);
  auto* help_text = new wxStaticText(
      help, wxID_ANY,
      text(_("This extension generates test swatches from a selection.") + "\n" +
           _("Test swatches help to find best stitch settings for your design.") + "\n" +
           _("Sew them out with the same thread and fabric as the final designs.")));
  help_text->Wrap(500);
  help_sizer->Add(help_text, 0, wxALL, 10);
  help_sizer->Add(new wxStaticText(help, wxID_ANY, text(_("Get more information on our website"))), 0,
                  wxLEFT | wxRIGHT | wxTOP, 10);
  help_sizer->Add(new wxHyperlinkCtrl(help, wxID_ANY, TEST_SWATCHES_URL, TEST_SWATCHES_URL), 0, wxALL, 10);
  help->SetSizer(help_sizer);
  notebook_->AddPage(help, text(_("Help")));

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(notebook_, 1, wxALL | wxEXPAND, 10);
  // Stays empty until apply() receives a refusal; warning() reads it back.
  warning_ = new wxStaticText(background, wxID_ANY, wxEmptyString);
  warning_->SetForegroundColour(wxColour(200, 0, 0));
  sizer->Add(warning_, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
  auto* apply_button = new wxButton(background, wxID_APPLY, text(_("Apply")));
  apply_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { this->apply(); });
  sizer->Add(apply_button, 0, wxALL | wxALIGN_RIGHT, 10);
  background->SetSizer(sizer);
  auto* frame_sizer = new wxBoxSizer(wxVERTICAL);
  frame_sizer->Add(background, 1, wxEXPAND);
  SetSizerAndFit(frame_sizer);
  // The handler never vetoes, so the Close() in apply() always ends the window.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
  Centre();
}

SwatchSettings TestSwatchesWindow::settings() const {
  SwatchSettings s;
  s.parameter = parameter_->GetValue().utf8_string();
  s.start_value = start_->GetValue();
  s.step = step_->GetValue();
  s.columns = columns_->GetValue();
  s.rows = rows_->GetValue();
  s.spacing = spacing_->GetValue();
  return s;
}

std::string TestSwatchesWindow::warning() const { return warning_->GetLabel().utf8_string(); }

void TestSwatchesWindow::apply() {
  // With no apply function set, nothing is refused and the window simply closes.
  std::optional<std::string> refusal = apply_ ? apply_(settings()) : std::nullopt;
  if (refusal) {
    warning_->SetLabel(text(*refusal));
    // The new label must be wrapped again; Fit then resizes the frame so the whole message shows,
    // and the window stays open for another try.
    warning_->Wrap(500);
    GetSizer()->Fit(this);
    Layout();
    return;
  }
  Close();
}

}  // namespace velunda::gui
