/*
 * Builds the multicolor satin settings panel: a notebook with a Colorize page (a general settings
 * grid, a total-width line and one row of controls per colour stripe) and a Help page, plus Cancel
 * and Apply. Every edit writes into settings_ and goes through changed(). That lets the equalize
 * hook fix widths and the monochrome range, refreshes the fields and the total, and asks the
 * PreviewRenderer for a new preview. The worker renders from snapshot_, a copy taken under
 * snapshot_mutex_, and passes warnings back in warnings_ under the same lock. Finished plans are
 * loaded into the simulator panel on the window thread. Apply and Cancel stop the simulator and
 * destroy the renderer before calling the command's hooks and the enclosing SplitSimulatorWindow.
 */
#include "gui/satin_multicolor_window.hpp"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/hyperlink.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <chrono>
#include <thread>

#include "exceptions.hpp"
#include "gui/preview_renderer.hpp"
#include "gui/simulator/simulator_panel.hpp"
#include "gui/split_simulator_window.hpp"
#include "gui/warning_panel.hpp"
#include "i18n.hpp"
#include "utils/string_utils.hpp"

namespace velunda::gui {

namespace {

// Used both as the link's text and as its target on the Help page.
inline constexpr const char* MULTICOLOR_HELP_URL = "https://velunda.org/docs/satin-tools/#multicolor-satin";

wxString text(const std::string& s) { return wxString::FromUTF8(s); }

wxSpinCtrlDouble* decimal_spinner(wxWindow* parent, double min, double max, double initial, double step, int digits) {
  auto* spin = new wxSpinCtrlDouble(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, min, max, initial, step);
  spin->SetDigits(digits);
  return spin;
}

wxStaticText* headline(wxWindow* parent, const std::string& label) {
  auto* line = new wxStaticText(parent, wxID_ANY, text(label));
  wxFont font = line->GetFont();
  font.SetWeight(wxFONTWEIGHT_BOLD);
  line->SetFont(font);
  return line;
}

// Walks up the parent chain to the nearest SplitSimulatorWindow. It returns null when the panel is
// not inside one, and callers then skip the window's part.
SplitSimulatorWindow* frame_of(wxWindow* window) {
  while (window != nullptr && dynamic_cast<SplitSimulatorWindow*>(window) == nullptr) window = window->GetParent();
  return dynamic_cast<SplitSimulatorWindow*>(window);
}

// Stripe colours are kept in lower-case HTML form, so a picked pure red becomes "#ff0000".
std::string html_colour(const wxColour& colour) {
  return colour.GetAsString(wxC2S_HTML_SYNTAX).Lower().ToStdString();
}

}  // namespace

MulticolorSatinPanel::MulticolorSatinPanel(wxWindow* parent, SimulatorPanel* simulator,
                                           SatinMulticolorSettings initial, MulticolorSatinHooks hooks)
    : wxPanel(parent), simulator_(simulator), settings_(std::move(initial)), hooks_(std::move(hooks)) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  warning_ = new WarningPanel(this);
  sizer->Add(warning_, 0, wxALL | wxEXPAND, 5);
  warning_->Hide();

  notebook_ = new wxNotebook(this, wxID_ANY);
  sizer->Add(notebook_, 1, wxALL | wxEXPAND, 5);

  // ---------------------------------------------------------------- Colorize
  auto* page = new wxScrolledWindow(notebook_, wxID_ANY);
  page->SetScrollRate(0, 10);
  auto* page_sizer = new wxBoxSizer(wxVERTICAL);
  page_sizer->Add(headline(page, _("General Settings")), 0, wxALL, 5);

  // Label, field and the field's unit.
  auto* grid = new wxFlexGridSizer(3, 5, 10);
  grid->AddGrowableCol(2);
  // Adds one grid row. A non-empty tooltip goes on both the caption and the field. An empty unit
  // still adds a label, so every row fills all three cells and the grid stays aligned.
  auto add_setting = [&](const std::string& label, wxWindow* field, const std::string& tooltip,
                         const std::string& unit = {}) {
    auto* caption = new wxStaticText(page, wxID_ANY, text(label));
    if (!tooltip.empty()) {
      caption->SetToolTip(text(tooltip));
      field->SetToolTip(text(tooltip));
    }
    grid->Add(caption, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(field, 0);
    grid->Add(new wxStaticText(page, wxID_ANY, text(unit)), 0, wxALIGN_CENTER_VERTICAL);
  };
  // The checkbox has no label of its own because its caption sits in the grid's first column.
  equidistant_ = new wxCheckBox(page, wxID_ANY, wxEmptyString);
  equidistant_->SetValue(settings_.equidistant);
  add_setting(_("Equidistant colors"), equidistant_, _("Whether colors should be equidistant or have varying widths."));
  // Starts at the range 0–100. changed() later narrows the upper bound to what the equalize hook
  // allows.
  monochrome_ = decimal_spinner(page, 0, 100, settings_.monochrome_width, 1, 2);
  add_setting(_("Monochrome color width"), monochrome_, _("Adapt color width here when equidistance is enabled."),
              "%");
  overflow_left_ = decimal_spinner(page, 0, 100, settings_.overflow_left, 0.1, 2);
  add_setting(_("Overflow left"), overflow_left_, "", "%");
  overflow_right_ = decimal_spinner(page, 0, 100, settings_.overflow_right, 0.1, 2);
  add_setting(_("Overflow right"), overflow_right_, "", "%");
  pull_compensation_ = decimal_spinner(page, 0, 100, settings_.pull_compensation_mm, 0.1, 2);
  add_setting(_("Pull compensation (mm)"), pull_compensation_, "");
  seed_ = new wxTextCtrl(page, wxID_ANY, text(settings_.random_seed));
  add_setting(_("Random seed"), seed_, "");
  keep_original_ = new wxCheckBox(page, wxID_ANY, wxEmptyString);
  keep_original_->SetValue(settings_.keep_original);
  add_setting(_("Keep original satin"), keep_original_, "");
  adjust_underlay_ = new wxCheckBox(page, wxID_ANY, wxEmptyString);
  adjust_underlay_->SetValue(settings_.adjust_underlay_per_color);
  add_setting(_("Adjust underlay per color"), adjust_underlay_,
              _("When disabled existing underlay is applied only to the first color."));
  page_sizer->Add(grid, 0, wxALL | wxEXPAND, 5);

  page_sizer->Add(headline(page, _("Colors")), 0, wxLEFT | wxRIGHT | wxTOP, 5);
  total_ = new wxStaticText(page, wxID_ANY, wxEmptyString);
  total_->SetToolTip(text(_("Overflow excluded")));
  page_sizer->Add(total_, 0, wxALL, 5);
  rows_panel_ = new wxPanel(page);
  rows_sizer_ = new wxBoxSizer(wxVERTICAL);
  rows_panel_->SetSizer(rows_sizer_);
  page_sizer->Add(rows_panel_, 0, wxALL | wxEXPAND, 5);
  auto* add = new wxButton(page, wxID_ANY, text(_("Add")));
  add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { add_color(); });
  page_sizer->Add(add, 0, wxALL, 5);
  page->SetSizer(page_sizer);
  notebook_->AddPage(page, text(_("Colorize")));

  // ---------------------------------------------------------------- Help
  auto* help = new wxPanel(notebook_);
  auto* help_sizer = new wxBoxSizer(wxVERTICAL);
  auto* about = new wxStaticText(
      help, wxID_ANY, text(_("This extension simulates a multicolor satin by creating colored copies of the selected satin(s).")));
  about->Wrap(350);
  help_sizer->Add(about, 0, wxALL, 10);
  help_sizer->Add(new wxStaticText(help, wxID_ANY, text(_("More information on our website:"))), 0, wxLEFT | wxRIGHT, 10);
  help_sizer->Add(new wxHyperlinkCtrl(help, wxID_ANY, MULTICOLOR_HELP_URL, MULTICOLOR_HELP_URL), 0, wxALL, 10);
  help->SetSizer(help_sizer);
  notebook_->AddPage(help, text(_("Help")));

  // ---------------------------------------------------------------- buttons
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* cancel_button = new wxButton(this, wxID_CANCEL, text(_("Cancel")));
  auto* apply_button = new wxButton(this, wxID_APPLY, text(_("Apply")));
  cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
  apply_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); });
  buttons->AddStretchSpacer();
  buttons->Add(cancel_button, 0, wxALL, 5);
  buttons->Add(apply_button, 0, wxALL, 5);
  sizer->Add(buttons, 0, wxEXPAND);
  SetSizer(sizer);

  // One handler for every general field. It copies all of them into settings_, then runs
  // changed(). The seed field's wxEVT_TEXT fires on each keystroke, so each keystroke asks for a
  // new preview.
  auto general = [this](wxEvent&) {
    read_general_settings();
    changed();
  };
  equidistant_->Bind(wxEVT_CHECKBOX, general);
  keep_original_->Bind(wxEVT_CHECKBOX, general);
  adjust_underlay_->Bind(wxEVT_CHECKBOX, general);
  for (wxSpinCtrlDouble* spin : {monochrome_, overflow_left_, overflow_right_, pull_compensation_}) {
    spin->Bind(wxEVT_SPINCTRLDOUBLE, general);
  }
  seed_->Bind(wxEVT_TEXT, general);

  // The renderer must exist before the first changed(). Otherwise request_preview() returns early
  // and no initial preview is started.
  build_rows();
  // The render lambda runs on the worker thread and reads only snapshot_. The completion and
  // failure lambdas run on the window thread.
  renderer_ = std::make_unique<PreviewRenderer>([this] { return render(); },
                                                [this](StitchPlan plan) { on_rendered(std::move(plan)); },
                                                [this](const std::string& message) { show_warning(message); });
  changed();
}

MulticolorSatinPanel::~MulticolorSatinPanel() { shutdown_preview(); }

void MulticolorSatinPanel::shutdown_preview() {
  // Destroying the PreviewRenderer stops and waits for its worker and drops results still pending,
  // so none of the three lambdas runs afterwards. A second call finds renderer_ null and does
  // nothing.
  if (renderer_) renderer_.reset();
}

// Recreates every row from settings_.stripes. Each handler captures its row index i, so any
// reorder or removal needs a full rebuild to keep indexes matching stripes.
void MulticolorSatinPanel::build_rows() {
  // Clear(true) also destroys the rows' windows, not just the sizer items.
  rows_sizer_->Clear(true);
  rows_.clear();
  const std::size_t n = settings_.stripes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const MulticolorStripe& stripe = settings_.stripes[i];
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    Row row;
    row.up = new wxButton(rows_panel_, wxID_ANY, wxString::FromUTF8("↑"), wxDefaultPosition, wxDefaultSize,
                           wxBU_EXACTFIT);
    row.up->SetToolTip(text(_("Click to move color up.")));
    auto* picker = new wxColourPickerCtrl(rows_panel_, wxID_ANY, wxColour(text(stripe.color)));
    picker->SetToolTip(text(_("Select color")));
    row.colour = picker;
    row.width = decimal_spinner(rows_panel_, 0, 100, stripe.width, 1, 2);
    row.width->SetToolTip(text(_("Monochrome width. Can be changed individually when equidistance is disabled.")));
    row.margin = decimal_spinner(rows_panel_, 0, 100, stripe.margin, 1, 2);
    row.margin->SetToolTip(
        text(_("Margin right (bicolor section). Can be changed individually when equidistance is disabled.")));
    row.remove = new wxButton(rows_panel_, wxID_ANY, "X", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    row.remove->SetToolTip(text(_("Remove color")));
    line->Add(row.up, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 3);
    // Keeps the first row's fields in line with the others.
    if (i == 0) line->Add(row.up->GetBestSize().GetWidth() + 3, 0);
    line->Add(picker, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 3);
    line->Add(row.width, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 3);
    line->Add(row.margin, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 3);
    line->Add(row.remove, 0, wxALIGN_CENTER_VERTICAL);
    rows_sizer_->Add(line, 0, wxBOTTOM, 3);
    // The first row has nothing to move above; the last has no neighbour
    // to share a margin with.
    row.up->Show(i > 0);
    row.margin->Show(i + 1 < n);
    // One colour always stays.
    row.remove->Enable(n > 1);

    row.up->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { move_color_up(i); });
    row.remove->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { remove_color(i); });
    picker->Bind(wxEVT_COLOURPICKER_CHANGED,
                 [this, i](wxColourPickerEvent& event) { set_color(i, html_colour(event.GetColour())); });
    row.width->Bind(wxEVT_SPINCTRLDOUBLE, [this, i](wxSpinDoubleEvent&) {
      // rows_.at(i) exists by the time any event fires, because the push_back below runs before
      // control returns to the event loop.
      settings_.stripes.at(i).width = rows_.at(i).width->GetValue();
      changed();
    });
    row.margin->Bind(wxEVT_SPINCTRLDOUBLE, [this, i](wxSpinDoubleEvent&) {
      settings_.stripes.at(i).margin = rows_.at(i).margin->GetValue();
      changed();
    });
    rows_.push_back(row);
  }
  rows_panel_->Layout();
  // The sizing below applies only when the rows panel sits on the scrolled Colorize page.
  if (auto* page = dynamic_cast<wxScrolledWindow*>(rows_panel_->GetParent())) {
    // As wide as its fields with room for the scroll bar, so that the
    // splitter gives the page its whole width.
    const int width = page->GetSizer()->CalcMin().x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) + 10;
    page->SetMinSize(wxSize(width, -1));
    notebook_->SetMinSize(wxSize(width + 20, -1));
    Layout();
    // A new row may be wider than the rows the splitter was set up for.
    if (SplitSimulatorWindow* window = frame_of(this); window != nullptr && window->splitter()->IsSplit() &&
                                                      window->splitter()->GetSashPosition() < width + 30) {
      // For example, a page needing 400 px moves a sash sitting at 380 to 430. A sash already
      // wider is left alone.
      window->splitter()->SetSashPosition(width + 30);
    }
    page->Layout();
    // FitInside() updates the scrollable area so that added rows can be scrolled to.
    page->FitInside();
  }
}

void MulticolorSatinPanel::read_general_settings() {
  settings_.equidistant = equidistant_->GetValue();
  settings_.monochrome_width = monochrome_->GetValue();
  settings_.overflow_left = overflow_left_->GetValue();
  settings_.overflow_right = overflow_right_->GetValue();
  settings_.pull_compensation_mm = pull_compensation_->GetValue();
  settings_.random_seed = seed_->GetValue().ToStdString(wxConvUTF8);
  settings_.keep_original = keep_original_->GetValue();
  settings_.adjust_underlay_per_color = adjust_underlay_->GetValue();
}

void MulticolorSatinPanel::add_color() {
  // Appends a black stripe whose second value is the monochrome width when equidistant, otherwise
  // 0. changed() then lets the equalize hook rebalance.
  settings_.stripes.push_back({"#000000", settings_.equidistant ? settings_.monochrome_width : 0, 0});
  build_rows();
  changed();
}

void MulticolorSatinPanel::remove_color(std::size_t index) {
  // Keeps at least one stripe and ignores out-of-range indexes.
  if (settings_.stripes.size() <= 1 || index >= settings_.stripes.size()) return;
  settings_.stripes.erase(settings_.stripes.begin() + static_cast<std::ptrdiff_t>(index));
  // Removing the last button's row from inside its own handler: rebuild
  // once the event is over.
  CallAfter([this] {
    build_rows();
    changed();
  });
}

void MulticolorSatinPanel::move_color_up(std::size_t index) {
  // Index 0 has nothing above it to swap with.
  if (index == 0 || index >= settings_.stripes.size()) return;
  std::swap(settings_.stripes[index - 1], settings_.stripes[index]);
  // Deferred for the same reason as in remove_color: the rebuild destroys the up button whose
  // handler is running.
  CallAfter([this] {
    build_rows();
    changed();
  });
}

void MulticolorSatinPanel::set_color(std::size_t index, const std::string& html_colour) {
  if (index >= settings_.stripes.size()) return;
  settings_.stripes[index].color = html_colour;
  // Only the picker itself is updated, with no rebuild, so the picker that raised the event stays
  // alive.
  if (auto* picker = dynamic_cast<wxColourPickerCtrl*>(rows_[index].colour)) picker->SetColour(wxColour(text(html_colour)));
  changed();
}

void MulticolorSatinPanel::set_equidistant(bool on) {
  // After setting the control, all general fields are read back so that settings_ matches every
  // control.
  equidistant_->SetValue(on);
  read_general_settings();
  changed();
}

void MulticolorSatinPanel::set_monochrome_width(double width) {
  monochrome_->SetValue(width);
  read_general_settings();
  changed();
}

// Writes the stripe directly. refresh_fields() in changed() then copies the values into the row's
// spins.
void MulticolorSatinPanel::set_stripe(std::size_t index, double width, double margin) {
  if (index >= settings_.stripes.size()) return;
  settings_.stripes[index].width = width;
  settings_.stripes[index].margin = margin;
  changed();
}

void MulticolorSatinPanel::changed() {
  // After Apply or Cancel has begun, edits no longer trigger equalizing or a preview.
  if (closing_) return;
  if (hooks_.equalize) {
    // For example, if equalize returns 30 while the monochrome width is 40, SetRange clamps the
    // spin to 30 and that value replaces the setting.
    const double maximum = hooks_.equalize(settings_);
    monochrome_->SetRange(0, maximum);
    if (settings_.monochrome_width > maximum) {
      // The spin keeps the value within its new range; the stripes already
      // have the largest width.
      settings_.monochrome_width = monochrome_->GetValue();
    }
  }
  refresh_fields();
  request_preview();
}

void MulticolorSatinPanel::refresh_fields() {
  const bool equidistant = settings_.equidistant;
  monochrome_->Enable(equidistant);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // Copies every stripe's width and margin into its row, since equalize may have changed them.
    // The spins are editable only when equidistance is off.
    rows_[i].width->SetValue(settings_.stripes[i].width);
    rows_[i].margin->SetValue(settings_.stripes[i].margin);
    rows_[i].width->Enable(!equidistant);
    rows_[i].margin->Enable(!equidistant);
  }
  total_->SetLabel(text(total_width_text()));
  // The total turns red once it exceeds 100.
  total_->SetForegroundColour(total_width_too_large() ? *wxRED : GetForegroundColour());
  total_->Refresh();
}

std::string MulticolorSatinPanel::total_width_text() const {
  const double total = hooks_.total_width ? hooks_.total_width(settings_) : 0;
  std::string label = _("Total width: {width}%");
  const auto at = label.find("{width}");
  // The translated template must keep its {width} placeholder, whose length is the 7 replaced
  // here. If a translation drops it, the label is shown without a number.
  if (at != std::string::npos) label.replace(at, 7, shortest_number_text(total));
  return label;
}

bool MulticolorSatinPanel::total_width_too_large() const {
  // Without a total_width hook, the total is never reported as too large.
  return hooks_.total_width && hooks_.total_width(settings_) > 100;
}

// Empty whenever the warning panel is hidden.
std::string MulticolorSatinPanel::warning_text() const { return warning_->IsShown() ? warning_->warning_text() : ""; }

void MulticolorSatinPanel::request_preview() {
  if (!renderer_) return;
  {
    // The worker reads only snapshot_, never settings_, so the window thread can keep editing
    // while a rendering runs.
    std::lock_guard lock(snapshot_mutex_);
    snapshot_ = settings_;
  }
  // The old preview and any old warning are cleared before asking for a new rendering, so nothing
  // stale stays on screen while it runs.
  simulator_->stop();
  simulator_->clear();
  if (warning_->IsShown()) {
    warning_->Hide();
    Layout();
  }
  renderer_->update();
}

// Runs on the preview worker. It copies snapshot_ under the lock so that a newer request may
// overwrite snapshot_ during the rendering.
std::optional<StitchPlan> MulticolorSatinPanel::render() {
  SatinMulticolorSettings snapshot;
  {
    std::lock_guard lock(snapshot_mutex_);
    snapshot = snapshot_;
  }
  if (!hooks_.render) return std::nullopt;
  std::vector<std::string> warnings;
  std::optional<StitchPlan> plan = hooks_.render(snapshot, warnings);
  std::string message;
  for (const std::string& warning : warnings) message += (message.empty() ? "" : "\n") + warning;
  // No plan but some warnings becomes an exception, whose text the renderer hands to show_warning
  // through the failure hook. No plan and no warnings means there is nothing to show.
  if (!plan && !message.empty()) throw VelundaException(message);
  std::lock_guard lock(snapshot_mutex_);
  // Stored for on_rendered(), which runs later on the window thread and reads them under the same
  // lock.
  warnings_ = std::move(warnings);
  return plan;
}

// Window thread. It restarts the simulator on the new plan, then shows any warnings for copies
// that could not be stitched.
void MulticolorSatinPanel::on_rendered(StitchPlan plan) {
  simulator_->stop();
  simulator_->load(plan);
  simulator_->go();
  ++previews_shown_;
  std::string message;
  {
    std::lock_guard lock(snapshot_mutex_);
    for (const std::string& warning : warnings_) message += (message.empty() ? "" : "\n") + warning;
  }
  if (!message.empty()) show_warning(message);
}

void MulticolorSatinPanel::show_warning(const std::string& message) {
  warning_->set_warning_text(message);
  warning_->Show();
  Layout();
}

void MulticolorSatinPanel::apply() {
  // Reads the fields once more and equalizes, so the apply hook gets final values. closing_ is set
  // before the preview is shut down, so no later changed() starts a new one.
  read_general_settings();
  if (hooks_.equalize) hooks_.equalize(settings_);
  closing_ = true;
  simulator_->stop();
  shutdown_preview();
  if (hooks_.apply) hooks_.apply(settings_);
  if (SplitSimulatorWindow* window = frame_of(this)) window->apply();
}

void MulticolorSatinPanel::cancel() {
  simulator_->stop();
  // The preview is shut down before the cancel hook runs, so no rendering still uses the copies
  // the hook removes.
  shutdown_preview();
  // The copies of the preview go before the window does.
  if (hooks_.cancel) hooks_.cancel();
  if (SplitSimulatorWindow* window = frame_of(this)) {
    // closing_ is set only when an enclosing window exists to be cancelled.
    closing_ = true;
    window->cancel();
  }
}

}  // namespace velunda::gui
