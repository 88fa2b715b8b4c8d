/*
 * The parameter editor window is built here. SettingsPanel holds a notebook with one lazily built
 * ParamsTabPanel per model tab, plus a presets panel and the Cancel, Use Last Settings and Apply
 * and Quit buttons. Each tab panel shows rows of indicator, label, input, optional spin arrows and
 * a re-roll button or unit label. Widget edits go into ParamsModel and then to
 * SettingsPanel::changed, which refreshes the affected tabs and requests a preview.
 * request_preview snapshots the model under a mutex; the PreviewRenderer worker renders that copy
 * through the shared journal and memo and hands the plan to the simulator. Apply validates the
 * inputs, restores the document, then writes the touched values.
 */
#include "gui/params/params_window.hpp"

#include <wx/image.h>
#include <wx/statbox.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

#include "elements/param_bounds.hpp"
#include "exceptions.hpp"
#include "gui/app.hpp"
#include "gui/icons.hpp"
#include "gui/message_box.hpp"
#include "gui/split_simulator_window.hpp"
#include "i18n.hpp"
#include "utils/paths.hpp"

namespace velunda::gui {

namespace {

// Model strings are UTF-8, and every conversion to wxString goes through this helper.
wxString wx(const std::string& text) { return wxString::FromUTF8(text); }

bool is_number_type(const Param& param) {
  // Both "int" and "integer" count. Numeric types get spin arrows and validation colouring.
  return param.type == "float" || param.type == "int" || param.type == "integer";
}

// The spin arrows' step: whole numbers by one, millimetres by a tenth.
double spin_step(const Param& param) {
  // For example, float "spacing_mm" steps by 0.1, float "angle" by 1, and any int by 1.
  if (param.type != "float") return 1.0;
  return param.name.ends_with("_mm") ? 0.1 : 1.0;
}

std::string number_text(double value, bool whole) {
  // llround rounds halves away from zero: 2.5 gives "3" and -2.5 gives "-3".
  if (whole) return std::to_string(static_cast<long long>(std::llround(value)));
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string s = text;
  // Trailing zeros are trimmed from the three-decimal form. For example, 1.250 gives "1.25" and
  // 100.000 gives "100." and then "100"; the dot stops the trim from reaching the integer digits.
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative such as -0.0004 prints "-0.000", which trims to "-0" and is normalised here to
  // "0".
  if (s == "-0") s = "0";
  return s;
}

wxBitmap combo_preview(const ParamOption& option) {
  if (!option.preview_image) return wxNullBitmap;
  wxImage image;
  // A missing or unreadable image gives a null bitmap, so the option is listed without a picture.
  // Otherwise the image is scaled to 60×60.
  if (!wxFileExists(wx(*option.preview_image)) || !image.LoadFile(wx(*option.preview_image))) return wxNullBitmap;
  return wxBitmap(image.Rescale(60, 60, wxIMAGE_QUALITY_HIGH));
}

// This light red background marks a numeric input whose value fails value_error.
const wxColour INVALID_BACKGROUND(255, 205, 205);

}  // namespace

std::vector<wxWindow*> ParamsTabPanel::Row::windows() const {
  std::vector<wxWindow*> out;
  // spin, reroll and unit may be null, so only the widgets that exist are returned; refresh_state
  // shows or hides them together.
  for (wxWindow* w : {static_cast<wxWindow*>(indicator), static_cast<wxWindow*>(label), input,
                      static_cast<wxWindow*>(spin), static_cast<wxWindow*>(reroll), static_cast<wxWindow*>(unit)}) {
    if (w != nullptr) out.push_back(w);
  }
  return out;
}

// ------------------------------------------------------------ one tab

namespace {
// The width the description starts wrapped at, before the tab is laid out.
constexpr int DESCRIPTION_WIDTH = 320;
}  // namespace

ParamsTabPanel::ParamsTabPanel(wxWindow* parent, SettingsPanel& owner, ParamsModel& model, std::size_t index)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxTAB_TRAVERSAL),
      owner_(owner),
      model_(model),
      index_(index) {
  // The widgets are built at once, from the model's tab at index_.
  build();
}

void ParamsTabPanel::build() {
  const ParamsTab& tab = model_.tab(index_);
  auto* sizer = new wxBoxSizer(wxVERTICAL);

  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wx(_("Inkscape objects")));
  description_ = new wxStaticText(box->GetStaticBox(), wxID_ANY, wx(model_.description(index_)));
  // Wrapped at once: unwrapped, its longest line would set the width of
  // the whole editor. Resizing wraps it to the tab's width.
  description_->Wrap(DESCRIPTION_WIDTH);
  box->Add(description_, 1, wxALL | wxEXPAND, 5);
  sizer->Add(box, 0, wxALL | wxEXPAND, 5);
  // Skip keeps the default size handling running. The rewrap is deferred 50 ms through call_later,
  // so it uses the settled client size.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    call_later(this, 50, [this] {
      // The label is reset to the unwrapped text before rewrapping, since Wrap puts line breaks
      // into the label and old breaks would otherwise stay.
      description_->SetLabel(wx(model_.description(index_)));
      // The wrap width is the client width less 20, but never under 100: 400 px gives 380, and 90
      // px gives 100.
      description_->Wrap(std::max(GetClientSize().x - 20, 100));
      Layout();
    });
  });

  const wxString saved_tip = wx(_("Click to force this parameter to be saved when you click ") + "\"" +
                                _("Apply and Quit") + "\"");
  // The toggle line is added only when the tab has a toggle parameter, so toggle_ and
  // toggle_indicator_ stay null otherwise.
  if (tab.toggle) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    toggle_indicator_ = new wxButton(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(28, 28),
                                     wxBORDER_NONE | wxBU_EXACTFIT);
    toggle_indicator_->SetToolTip(saved_tip);
    toggle_indicator_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      // Clicking the indicator marks the toggle parameter as touched without changing its value,
      // so Apply writes it.
      model_.touch(index_, model_.tab(index_).toggle->name);
      mark_changed(toggle_indicator_);
      owner_.changed();
    });
    toggle_ = new wxCheckBox(this, wxID_ANY, wx(tab.toggle->description));
    if (tab.toggle->tooltip) toggle_->SetToolTip(wx(*tab.toggle->tooltip));
    toggle_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { click_toggle(toggle_->GetValue()); });
    line->Add(toggle_indicator_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    line->Add(toggle_, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(line, 0, wxALL | wxEXPAND, 10);
  }

  // There are four columns (indicator, label, input cell, and re-roll or unit), with 15 px
  // vertical and 10 px horizontal gaps. Only the input column grows.
  grid_ = new wxFlexGridSizer(4, 15, 10);
  grid_->AddGrowableCol(2);
  for (const Param& param : tab.params) add_row(grid_, param);
  sizer->Add(grid_, 0, wxALL | wxEXPAND, 10);
  SetSizer(sizer);
  SetScrollRate(0, 20);
  SetMinSize(wxSize(-1, 200));
  // Values are loaded before state is computed, so visibility and enabling follow the loaded
  // values.
  refresh_values();
  refresh_state();
}

void ParamsTabPanel::add_row(wxFlexGridSizer* grid, const Param& param) {
  // Each Row lives on the heap, owned by rows_. The &r captured by the lambdas below stays valid
  // when the vector grows.
  auto row = std::make_unique<Row>();
  Row& r = *row;
  r.param = &param;
  // at() throws if the tab has no input entry for this parameter.
  const ParamInput& input = model_.tab(index_).inputs.at(param.name);
  const wxString tooltip = param.tooltip ? wx(*param.tooltip) : wxString();

  r.indicator = new wxButton(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(28, 28),
                             wxBORDER_NONE | wxBU_EXACTFIT);
  r.indicator->SetToolTip(wx(_("Click to force this parameter to be saved when you click ") + "\"" +
                             _("Apply and Quit") + "\""));
  r.indicator->Bind(wxEVT_BUTTON, [this, &r](wxCommandEvent&) {
    model_.touch(index_, r.param->name);
    mark_changed(r.indicator);
    owner_.changed();
  });
  grid->Add(r.indicator, 0, wxALIGN_CENTER_VERTICAL);

  r.label = new wxStaticText(this, wxID_ANY, wx(param.description));
  r.label->Wrap(150);
  if (!tooltip.empty()) r.label->SetToolTip(tooltip);
  grid->Add(r.label, 0, wxALIGN_CENTER_VERTICAL);

  auto* cell = new wxBoxSizer(wxHORIZONTAL);
  if (param.type == "boolean") {
    // The three-state box shows an empty value as undetermined. A user click yields only checked
    // ("true") or unchecked ("false").
    auto* check = new wxCheckBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxCHK_3STATE);
    check->Bind(wxEVT_CHECKBOX, [this, &r, check](wxCommandEvent&) {
      on_input_changed(r, check->Get3StateValue() == wxCHK_CHECKED ? "true" : "false");
    });
    r.input = check;
  } else if (param.type == "dropdown") {
    auto* choice = new wxChoice(this, wxID_ANY);
    for (const std::string& label : param.dropdown_options) choice->Append(wx(label));
    choice->Bind(wxEVT_CHOICE, [this, &r, choice](wxCommandEvent&) {
      // A dropdown's value is the selected index as decimal text.
      on_input_changed(r, std::to_string(choice->GetSelection()));
    });
    r.input = choice;
  } else if (param.type == "combo") {
    auto* combo = new wxBitmapComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                       wxCB_READONLY);
    if (param.combo_options.empty()) {
      combo->Append(wx(_("No options available")));
    } else {
      for (const ParamOption& option : param.combo_options) combo->Append(wx(option.name), combo_preview(option));
    }
    combo->Bind(wxEVT_COMBOBOX, [this, &r, combo](wxCommandEvent&) {
      const int selection = combo->GetSelection();
      // The placeholder "No options available" entry and a missing selection are ignored, so no
      // option id is taken out of range.
      if (r.param->combo_options.empty() || selection < 0) return;
      on_input_changed(r, r.param->combo_options.at(static_cast<std::size_t>(selection)).id);
    });
    r.input = combo;
  } else if (input.differs) {
    wxArrayString choices;
    for (const std::string& value : input.choices) choices.Add(wx(value));
    auto* combo = new wxComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, choices,
                                 wxCB_DROPDOWN);
    combo->Bind(wxEVT_TEXT, [this, &r, combo](wxCommandEvent&) { on_input_changed(r, combo->GetValue().utf8_string()); });
    combo->Bind(wxEVT_COMBOBOX, [this, &r, combo](wxCommandEvent&) {
      on_input_changed(r, combo->GetValue().utf8_string());
    });
    r.input = combo;
  } else {
    auto* text = new wxTextCtrl(this, wxID_ANY);
    text->Bind(wxEVT_TEXT, [this, &r, text](wxCommandEvent&) { on_input_changed(r, text->GetValue().utf8_string()); });
    r.input = text;
  }
  if (!tooltip.empty()) r.input->SetToolTip(tooltip);
  cell->Add(r.input, 1, wxALIGN_CENTER_VERTICAL);
  // The button's own position is never read: only the up and down events matter, each moving the
  // shown value by one step.
  if (is_number_type(param)) {
    r.spin = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
    r.spin->SetRange(-1000000, 1000000);
    r.spin->SetValue(0);
    r.spin->Bind(wxEVT_SPIN_UP, [this, &r](wxSpinEvent&) { on_spin(r, 1); });
    r.spin->Bind(wxEVT_SPIN_DOWN, [this, &r](wxSpinEvent&) { on_spin(r, -1); });
    cell->Add(r.spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
  }
  grid->Add(cell, 1, wxEXPAND);

  if (param.type == "random_seed") {
    r.reroll = new wxButton(this, wxID_ANY, wx(_("Re-roll")));
    // The icon follows the dark or light appearance; if it fails to load, the button keeps its
    // text only.
    wxBitmap icon = load_icon_sized(dark_appearance() ? "randomize_20x20_dark" : "randomize_20x20", 20);
    if (icon.IsOk()) r.reroll->SetBitmap(icon);
    r.reroll->Bind(wxEVT_BUTTON, [this, &r](wxCommandEvent&) {
      // The seed mixes the steady clock with random_device, so quick repeated clicks still differ.
      const auto entropy = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                           std::random_device{}();
      // With several objects the seeds go straight into the document,
      // which the preview worker must not be reading meanwhile.
      owner_.pause_preview();
      model_.reroll(index_, entropy);
      // The row is reloaded from the model, which now holds the re-rolled value.
      set_widget_value(r);
      mark_changed(r.indicator);
      owner_.changed();
    });
    grid->Add(r.reroll, 0, wxALIGN_CENTER_VERTICAL);
  } else {
    // Rows without a re-roll get a unit label, empty if there is no unit, so each row fills
    // exactly four grid cells.
    r.unit = new wxStaticText(this, wxID_ANY, wx(param.unit.value_or("")));
    grid->Add(r.unit, 0, wxALIGN_CENTER_VERTICAL);
  }
  rows_.push_back(std::move(row));
}

void ParamsTabPanel::set_widget_value(Row& row) {
  const ParamInput& input = model_.tab(index_).inputs.at(row.param->name);
  const Param& param = *row.param;
  // loading_ makes on_input_changed ignore events raised while the model's value is being shown,
  // so loading does not count as an edit.
  loading_ = true;
  if (auto* check = dynamic_cast<wxCheckBox*>(row.input)) {
    check->Set3StateValue(input.value.empty() ? wxCHK_UNDETERMINED
                                              : (input.value == "true" ? wxCHK_CHECKED : wxCHK_UNCHECKED));
  } else if (auto* choice = dynamic_cast<wxChoice*>(row.input)) {
    // atoi yields 0 for non-numeric text. An index outside the choices leaves the selection as it
    // was.
    const int selection = std::atoi(input.value.c_str());
    if (selection >= 0 && static_cast<unsigned>(selection) < choice->GetCount()) choice->SetSelection(selection);
  } else if (auto* bitmap_combo = dynamic_cast<wxBitmapComboBox*>(row.input)) {
    // An id that matches no option selects the first entry; with duplicate ids, the last match
    // wins.
    int selection = 0;
    for (std::size_t i = 0; i < param.combo_options.size(); ++i) {
      if (param.combo_options[i].id == input.value) selection = static_cast<int>(i);
    }
    bitmap_combo->SetSelection(selection);
  } else if (auto* combo = dynamic_cast<wxComboBox*>(row.input)) {
    combo->ChangeValue(wx(input.value));
  } else if (auto* text = dynamic_cast<wxTextCtrl*>(row.input)) {
    text->ChangeValue(wx(input.value));
  }
  loading_ = false;
  // The validation colouring is refreshed after each load, since the model value may have changed.
  show_check(row);
}

void ParamsTabPanel::show_check(Row& row) {
  // Only numeric rows are validated and coloured.
  if (!is_number_type(*row.param)) return;
  const std::string value = model_.tab(index_).inputs.at(row.param->name).value;
  const std::optional<std::string> error = value_error(*row.param, value);
  const wxString tooltip = row.param->tooltip ? wx(*row.param->tooltip) : wxString();
  if (error) {
    row.input->SetBackgroundColour(INVALID_BACKGROUND);
    // The error comes first, then a blank line, then the parameter's own tooltip if it has one.
    row.input->SetToolTip(wx(*error) + (tooltip.empty() ? wxString() : "\n\n" + tooltip));
  } else {
    row.input->SetBackgroundColour(wxNullColour);
    row.input->SetToolTip(tooltip);
  }
  row.input->Refresh();
}

void ParamsTabPanel::mark_changed(wxButton* indicator) {
  if (indicator == nullptr) return;
  // A pencil icon marks the parameter as touched; the ✎ character is the fallback when the icon
  // cannot be loaded.
  wxBitmap pencil = load_icon_sized("pencil_20x20", 20);
  if (pencil.IsOk()) {
    indicator->SetBitmap(pencil);
  } else {
    indicator->SetLabel(wxString::FromUTF8("\u270e"));
  }
  indicator->SetToolTip(wx(_("This parameter will be saved when you click ") + "\"" + _("Apply and Quit") + "\""));
}

void ParamsTabPanel::on_input_changed(Row& row, const std::string& value) {
  // Events raised while set_widget_value fills the widget are ignored here.
  if (loading_) return;
  model_.set_input(index_, row.param->name, value);
  mark_changed(row.indicator);
  show_check(row);
  // A method choice shows other rows; a boolean enables others.
  if (row.param->type == "dropdown" || row.param->type == "combo" || row.param->type == "boolean") refresh_state();
  owner_.changed();
}

void ParamsTabPanel::on_spin(Row& row, int direction) {
  const Param& param = *row.param;
  const ParamInput& input = model_.tab(index_).inputs.at(param.name);
  // From the shown number, else the default, else zero.
  auto parsed = [](const std::string& text) -> std::optional<double> {
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(number)) return std::nullopt;
    while (*end == ' ') ++end;
    if (*end != '\0') return std::nullopt;
    return number;
  };
  // For example, an empty float "_mm" input with default "3" becomes 3.1 on the up arrow. An int
  // at "4" becomes "5".
  double value = parsed(input.value).value_or(parsed(param.default_value.value_or("")).value_or(0.0));
  value += direction * spin_step(param);
  const ParamBounds bounds = param_bounds(param.name);
  // The result is clamped to param_bounds for this name, so pressing past a limit keeps the limit.
  if (bounds.min) value = std::max(value, *bounds.min);
  if (bounds.max) value = std::min(value, *bounds.max);
  edit_text(param.name, number_text(value, param.type != "float"));
}

void ParamsTabPanel::edit_text(const std::string& name, const std::string& text) {
  Row* r = row(name);
  if (r == nullptr) return;
  if (auto* combo = dynamic_cast<wxComboBox*>(r->input)) {
    // SetValue emits the text event, so the new text flows through on_input_changed into the
    // model. Inputs of other kinds are left alone.
    combo->SetValue(wx(text));  // emits the text event
  } else if (auto* field = dynamic_cast<wxTextCtrl*>(r->input)) {
    field->SetValue(wx(text));
  }
}

void ParamsTabPanel::click_toggle(bool checked) {
  if (toggle_ != nullptr) toggle_->SetValue(checked);
  // set_toggle returns the tab indices it touched, so changed refreshes each of those panels, not
  // only this one.
  const std::vector<std::size_t> touched = model_.set_toggle(index_, checked);
  owner_.changed(touched);
}

wxWindow* ParamsTabPanel::first_text_input() {
  for (auto& r : rows_) {
    // Only a visible, enabled wxTextCtrl is chosen, so a focused field can take typing at once.
    const bool text = dynamic_cast<wxTextCtrl*>(r->input) != nullptr;
    if (text && r->input->IsShown() && r->input->IsEnabled()) return r->input;
  }
  return nullptr;
}

ParamsTabPanel::Row* ParamsTabPanel::row(const std::string& name) {
  for (auto& r : rows_) {
    // This is a linear search by parameter name; it returns null when no row has that name.
    if (r->param->name == name) return r.get();
  }
  return nullptr;
}

void ParamsTabPanel::refresh_values() {
  for (auto& r : rows_) set_widget_value(*r);
  const ParamsTab& tab = model_.tab(index_);
  for (auto& r : rows_) {
    // Rows already in the tab's changed set keep their pencil after a reload, such as after a
    // preset is applied.
    if (tab.changed.count(r->param->name) != 0) mark_changed(r->indicator);
  }
  if (tab.toggle && tab.changed.count(tab.toggle->name) != 0) mark_changed(toggle_indicator_);
}

void ParamsTabPanel::refresh_state() {
  const ParamsTab& tab = model_.tab(index_);
  if (toggle_ != nullptr) {
    // The checkbox reflects the model's toggle state, which may have been set from another tab.
    toggle_->SetValue(tab.toggle_checked);
    toggle_->Enable(tab.toggle_clickable);
    if (tab.changed.count(tab.toggle->name) != 0) mark_changed(toggle_indicator_);
  }
  for (auto& r : rows_) {
    const bool visible = model_.param_visible(index_, *r->param);
    const bool enabled = model_.param_enabled(index_, *r->param);
    for (wxWindow* w : r->windows()) w->Show(visible);
    // The indicator stays usable so that a value can be forced.
    r->label->Enable(enabled);
    r->input->Enable(enabled);
    if (r->spin) r->spin->Enable(enabled);
    if (r->reroll) r->reroll->Enable(enabled);
    // The indicator follows the tab's enabled state, not the parameter's.
    r->indicator->Enable(tab.enabled());
    if (r->unit) r->unit->Enable(enabled);
  }
  Layout();
  // FitInside updates the scrolled area after rows are shown or hidden.
  FitInside();
}

// ------------------------------------------------------------ the panel

SettingsPanel::SettingsPanel(wxWindow* parent, SimulatorPanel* simulator, ParamsModel& model, SettingsPanelOptions options)
    : wxPanel(parent, wxID_ANY), simulator_(simulator), model_(model), options_(options) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  warning_ = new WarningPanel(this);
  sizer->Add(warning_, 0, wxALL | wxEXPAND, 5);
  notebook_ = new wxNotebook(this, wxID_ANY);
  // A page gets its widgets when it is first shown: a fill alone has some
  // fifty parameters, and most tabs are never looked at.
  for (std::size_t i = 0; i < model_.size(); ++i) {
    // Each page starts as an empty placeholder with a sizer. tab_panels_ runs parallel to pages_,
    // with null until a page is built.
    auto* page = new wxPanel(notebook_);
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    pages_.push_back(page);
    tab_panels_.push_back(nullptr);
    notebook_->AddPage(page, wx(model_.tab(i).name));
  }
  notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    event.Skip();
    // Switching pages builds that tab's panel the first time it is shown.
    if (event.GetSelection() >= 0) tab_panel(static_cast<std::size_t>(event.GetSelection()));
  });
  // The first page is built at once, since it is shown on opening.
  if (!pages_.empty()) tab_panel(0);
  sizer->Add(notebook_, 1, wxALL | wxEXPAND, 5);
  presets_ = new PresetsPanel(this, *this);
  sizer->Add(presets_, 0, wxALL | wxEXPAND, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* cancel_button = new wxButton(this, wxID_CANCEL, wx(_("Cancel")));
  cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
  auto* last_button = new wxButton(this, wxID_ANY, wx(_("Use Last Settings")));
  last_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { use_last(); });
  auto* apply_button = new wxButton(this, wxID_APPLY, wx(_("Apply and Quit")));
  apply_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); });
  buttons->Add(cancel_button, 0, wxALL, 5);
  buttons->Add(last_button, 0, wxALL, 5);
  buttons->Add(apply_button, 0, wxALL, 5);
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
  SetSizer(sizer);
  SetMinSize(wxSize(350, 100));
  // The warning stays hidden until show_failure reports a rendering error.
  warning_->Hide();
  Layout();

  // Ctrl+Enter applies from any field; Escape is left to the simulator.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    // Ctrl with either Enter key applies the values and consumes the key; every other key passes
    // on.
    if ((event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) && event.ControlDown()) {
      apply();
      return;
    }
    event.Skip();
  });
  // The user can type into the shown tab's first field at once.
  call_later(this, 300, [this] { focus_first_input(); });

  // The renderer's callbacks render from the current snapshot, load a finished plan into the
  // simulator, and show a failure message.
  renderer_ = std::make_unique<PreviewRenderer>([this] { return render_stitch_plan(); },
                                                [this](StitchPlan plan) { on_stitch_plan_rendered(std::move(plan)); },
                                                [this](const std::string& message) { show_failure(message); });
  // A first preview is requested as soon as the panel is built.
  request_preview();
}

// Tearing down the renderer before restoring also puts the document back when the window closes
// without Apply.
SettingsPanel::~SettingsPanel() { shutdown_preview(); }

void SettingsPanel::focus_first_input() {
  const int shown = notebook_->GetSelection();
  if (shown < 0) return;
  if (wxWindow* input = tab_panel(static_cast<std::size_t>(shown)).first_text_input()) {
    input->SetFocus();
    if (auto* text = dynamic_cast<wxTextCtrl*>(input)) text->SelectAll();
  }
}

wxWindow* SettingsPanel::frame() {
  wxWindow* window = GetParent();
  while (window != nullptr && dynamic_cast<SplitSimulatorWindow*>(window) == nullptr) window = window->GetParent();
  return window;
}

void SettingsPanel::pause_preview() {
  if (!renderer_) return;
  // Stopping twice, 5 ms apart, also catches a request that reached the worker just after the
  // first stop.
  renderer_->stop();
  // A request made just before may still be on its way to the worker.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  renderer_->stop();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The wait polls every 1 ms for at most five seconds, then returns even if the worker is still
  // busy.
  while (renderer_->busy() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void SettingsPanel::shutdown_preview() {
  // The worker is destroyed before restore, so it cannot write attributes while the journal puts
  // them back.
  if (renderer_) renderer_.reset();
  journal_.restore();
}

ParamsTabPanel& SettingsPanel::tab_panel(std::size_t index) {
  // The panel is built on first request and cached, so later calls return the same panel.
  if (tab_panels_.at(index) == nullptr) {
    wxPanel* page = pages_.at(index);
    auto* panel = new ParamsTabPanel(page, *this, model_, index);
    page->GetSizer()->Add(panel, 1, wxEXPAND);
    page->Layout();
    tab_panels_[index] = panel;
  }
  return *tab_panels_[index];
}

void SettingsPanel::changed(const std::vector<std::size_t>& tabs) {
  for (std::size_t index : tabs) {
    // Indices outside the range, and tabs not yet built, are skipped; an unbuilt tab reads its
    // state from the model when it is built.
    if (index < tab_panels_.size() && tab_panels_[index] != nullptr) tab_panels_[index]->refresh_state();
  }
  request_preview();
}

void SettingsPanel::request_preview() {
  if (!renderer_) return;
  {
    // The worker copies snapshot_ under the same mutex, so the lock is needed while it is
    // replaced.
    std::lock_guard lock(snapshot_mutex_);
    snapshot_ = make_preview_snapshot(model_, options_.collapse_len_mm, options_.min_stitch_len_mm);
  }
  // The simulator is stopped and cleared, so an outdated plan is not shown while the new one
  // renders.
  simulator_->stop();
  simulator_->clear();
  if (warning_->IsShown()) {
    warning_->Hide();
    Layout();
  }
  renderer_->update();
}

std::optional<StitchPlan> SettingsPanel::render_stitch_plan() {
  PreviewSnapshot snapshot;
  {
    std::lock_guard lock(snapshot_mutex_);
    // The snapshot is copied under the lock and rendered outside it, so the window thread can post
    // the next snapshot at once.
    snapshot = snapshot_;
  }
  return render_preview(snapshot, journal_, &memo_);
}

void SettingsPanel::on_stitch_plan_rendered(StitchPlan plan) {
  simulator_->stop();
  simulator_->load(plan);
  simulator_->go();
  ++previews_shown_;
}

void SettingsPanel::show_failure(const std::string& message) {
  warning_->set_warning_text(message);
  warning_->Show();
  Layout();
}

bool SettingsPanel::apply() {
  // invalid_inputs gives (tab index, parameter name) pairs for inputs that fail validation.
  const auto invalid = model_.invalid_inputs();
  if (!invalid.empty()) {
    std::string message = _("These values cannot be used; correct them or undo the change:");
    for (const auto& [tab, name] : invalid) {
      const Param* param = model_.tab(tab).find_param(name);
      // Each line reads tab: description = "value" (error), for example: Fill: Spacing = "abc"
      // (the error text).
      message += "\n" + model_.tab(tab).name + ": " + param->description + " = \"" +
                 model_.tab(tab).inputs.at(name).value + "\" (" +
                 value_error(*param, model_.tab(tab).inputs.at(name).value).value_or("") + ")";
    }
    // The notebook switches to the tab of the first invalid input before the error is shown.
    notebook_->SetSelection(invalid.front().first);
    show_error(this, message, _("Embroidery Params"));
    return false;
  }
  // The preview's writes are undone first. apply_all then writes only the touched parameters into
  // the original document.
  shutdown_preview();
  model_.apply_all();
  try {
    // The applied values are saved as the "__LAST__" preset, which Use Last Settings reloads.
    presets_->store_preset("__LAST__", get_preset_data());
  } catch (const std::exception&) {
    // The parameters are written; only "Use Last Settings" misses them.
  }
  simulator_->stop();
  // The enclosing split window is told to apply, if there is one.
  if (auto* window = dynamic_cast<SplitSimulatorWindow*>(frame())) window->apply();
  return true;
}

void SettingsPanel::cancel() {
  simulator_->stop();
  // Cancelling restores every attribute the preview wrote, so the document is left unchanged.
  shutdown_preview();
  if (auto* window = dynamic_cast<SplitSimulatorWindow*>(frame())) window->cancel();
}

void SettingsPanel::use_last() {
  presets_->load_preset("__LAST__");
  // The loaded values pass the same validation as a manual Apply, so an invalid stored value stops
  // here with an error.
  apply();
}

nlohmann::json SettingsPanel::get_preset_data() {
  const int shown = notebook_->GetSelection();
  // The preset data is taken with the shown tab's index, or 0 when no page is selected.
  return model_.get_preset_data(shown < 0 ? 0 : static_cast<std::size_t>(shown));
}

void SettingsPanel::apply_preset_data(const nlohmann::json& data) {
  model_.apply_preset_data(data);
  // Only built pages are refreshed; an unbuilt page reads the new values from the model when it is
  // first shown.
  for (ParamsTabPanel* page : tab_panels_) {
    if (page == nullptr) continue;
    page->refresh_values();
    page->refresh_state();
  }
  request_preview();
}

}  // namespace velunda::gui
