/*
 * Builds the simulator's control strip: a stitch slider with a numeric stitch field and total, a
 * row of step, direction, play and restart buttons, and a speed box. User actions become calls on
 * the DrawingPanel. The drawing side reports back through on_current_stitch, on_start and on_stop,
 * which keep the slider, field and play toggle in step. load() turns a stitch plan into a
 * per-stitch command list used for command jumps. It also sets the stitch count, which picks the
 * animation speed from global settings. While the stitch field is being edited,
 * key_bindings_enabled_ is false; the typed value is applied when the field loses focus, on Enter,
 * or on a click on the panel.
 */
#include "gui/simulator/control_panel.hpp"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/valnum.h>

#include <cmath>

#include "gui/icons.hpp"
#include "i18n.hpp"
#include "utils/settings.hpp"

namespace velunda::gui {

namespace {
wxString text(const std::string& s) { return wxString::FromUTF8(s); }
}  // namespace

ControlPanel::ControlPanel(wxWindow* parent, DrawingPanel& drawing, std::optional<double> target_duration)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN),
      drawing_(drawing),
      target_duration_(target_duration) {
  auto* main = new wxBoxSizer(wxVERTICAL);

  auto* first_row = new wxBoxSizer(wxHORIZONTAL);
  slider_ = new SimulatorSlider(this);
  slider_->on_slider_changed = [this](std::size_t value) { slider_changed(value); };
  first_row->Add(slider_, 1, wxEXPAND | wxALL, 5);
  // wxTE_PROCESS_ENTER makes Enter raise the wxEVT_TEXT_ENTER handled below.
  stitch_field_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(100, -1), wxTE_PROCESS_ENTER);
  stitch_field_->SetMinSize(wxSize(100, -1));
  wxIntegerValidator<unsigned long> validator;
  // With this style a zero value is shown as an empty field rather than 0.
  validator.SetStyle(wxNUM_VAL_ZERO_AS_BLANK);
  stitch_field_->SetValidator(validator);
  first_row->Add(stitch_field_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
  total_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
  // Reserves the width of a seven-digit total, so the row does not change size as stitch counts
  // change.
  total_->SetMinSize(wxSize(GetTextExtent("/ 0000000").x, -1));
  first_row->Add(total_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
  main->Add(first_row, 0, wxEXPAND);

  // Only the controls box grows: boxes that all stretch would ask for
  // several times the widest box as the row's minimum width.
  auto* second_row = new wxBoxSizer(wxHORIZONTAL);
  auto* controls = new wxStaticBoxSizer(wxHORIZONTAL, this, text(_("Controls")));
  wxWindow* box = controls->GetStaticBox();
  controls->AddStretchSpacer();
  add_button(box, controls, "backward_command", N_("Go backward one command (page-down)"),
             [this] { one_command_backward(); });
  add_button(box, controls, "backward_stitch", N_("Go backward one stitch (-)"), [this] { one_stitch_backward(); });
  add_button(box, controls, "forward_stitch", N_("Go forward one stitch (+)"), [this] { one_stitch_forward(); });
  add_button(box, controls, "forward_command", N_("Go forward one command (page-up)"),
             [this] { one_command_forward(); });
  add_button(box, controls, "direction", N_("Switch animation direction (arrow left, arrow right)"),
             [this] { toggle_direction(); });
  play_button_ = new wxBitmapToggleButton(box, wxID_ANY, load_button_icon("play", this), wxDefaultPosition,
                                          wxDefaultSize, wxBU_EXACTFIT);
  play_button_->SetToolTip(text(_("Play (P)")));
  play_button_->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& event) {
    if (event.IsChecked()) {
      drawing_.go();
    } else {
      drawing_.stop();
    }
  });
  controls->Add(play_button_, 0, wxALL, 2);
  add_button(box, controls, "restart", N_("Restart (R)"), [this] { restart(); });
  controls->AddStretchSpacer();
  second_row->Add(controls, 1, wxEXPAND | wxALL, 5);

  auto* speed = new wxStaticBoxSizer(wxVERTICAL, this, text(_("Speed")));
  wxWindow* speed_box = speed->GetStaticBox();
  auto* speed_buttons = new wxBoxSizer(wxHORIZONTAL);
  add_button(speed_box, speed_buttons, "slower", N_("Slow down (arrow down)"), [this] { animation_slow_down(); });
  add_button(speed_box, speed_buttons, "faster", N_("Speed up (arrow up)"), [this] { animation_speed_up(); });
  speed->Add(speed_buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  speed_text_ = new wxStaticText(speed_box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  speed_text_->SetFont(wxFontInfo(10).Bold());
  // The label does not resize itself, so it is sized up front from the text for a speed of 100000.
  speed_text_->SetMinSize(wxSize(speed_text_->GetTextExtent(text(speed_text(100000, 1))).x + 10, -1));
  speed->Add(speed_text_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
  second_row->Add(speed, 0, wxEXPAND | wxALL, 5);
  main->Add(second_row, 0, wxEXPAND);
  SetSizerAndFit(main);

  // Focusing or clicking the field stops the animation and clears key_bindings_enabled_, which
  // marks the field as being edited.
  stitch_field_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    enter_stitch_field();
  });
  stitch_field_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    event.Skip();
    enter_stitch_field();
  });
  // Applies the value only if the field was being edited. The focus loss caused by
  // accept_stitch_field's own SetFocus finds the flag already set and does nothing.
  stitch_field_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    if (!key_bindings_enabled_) accept_stitch_field();
  });
  stitch_field_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { accept_stitch_field(); });
  // A click elsewhere on the panel also applies a pending edit.
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    event.Skip();
    if (!key_bindings_enabled_) accept_stitch_field();
  });

  // Loads the stored speed first. clear() then reaches choose_speed() through set_num_stitches(0),
  // which may replace it.
  speed_ = effective_speed(global_settings().get<double>("simulator_speed", DEFAULT_SPEED));
  clear();
}

wxBitmapButton* ControlPanel::add_button(wxWindow* parent, wxSizer* sizer, const char* icon, const char* tooltip,
                                         std::function<void()> action) {
  // Fitted to the picture: the toolkit's padding would make the row of
  // buttons, and with it the simulator, much wider.
  auto* button = new wxBitmapButton(parent, wxID_ANY, load_button_icon(icon, this), wxDefaultPosition, wxDefaultSize,
                                    wxBU_EXACTFIT);
  // The tooltip is translated here; the N_ markers at the call sites only mark the strings.
  button->SetToolTip(text(_(tooltip)));
  button->Bind(wxEVT_BUTTON, [action = std::move(action)](wxCommandEvent&) { action(); });
  sizer->Add(button, 0, wxALL, 2);
  return button;
}

// clear() resets the slider, field and current stitch. commands_ then gets one command per stitch
// in plan order, which the command jumps search.
void ControlPanel::load(const StitchPlan& plan) {
  clear();
  commands_.clear();
  commands_.reserve(plan.num_stitches());
  for (const ColorBlock& block : plan) {
    for (const Stitch& stitch : block) commands_.push_back(stitch_command(stitch));
  }
  slider_->load(plan);
  set_num_stitches(commands_.size());
}

void ControlPanel::clear() {
  commands_.clear();
  set_num_stitches(0);
  slider_->clear();
  stitch_field_->ChangeValue(wxEmptyString);
  total_->SetLabel(wxEmptyString);
  current_stitch_ = 0;
}

void ControlPanel::set_num_stitches(std::size_t n) {
  num_stitches_ = counted_stitches(n);
  // The field starts at 1 whatever the count is, including for an empty plan.
  stitch_field_->ChangeValue("1");
  slider_->model().set_maximum(num_stitches_);
  total_->SetLabel(wxString::Format("/ %zu", num_stitches_));
  choose_speed();
}

void ControlPanel::choose_speed() {
  const bool adaptive = global_settings().get<bool>("simulator_adaptive_speed", true);
  const double stored = global_settings().get<double>("simulator_speed", DEFAULT_SPEED);
  // The free function gui::choose_speed decides from the adaptive flag, the stored speed, the
  // stitch count and the optional target duration.
  set_speed(gui::choose_speed(adaptive, stored, num_stitches_, target_duration_));
}

void ControlPanel::set_speed(double speed) {
  try {
    global_settings().set("simulator_speed", speed);
  } catch (const std::exception&) {
    // An unwritable settings file must not stop playing.
  }
  // The setting keeps the requested value, while speed_ and the drawing panel get its
  // effective_speed().
  speed_ = effective_speed(speed);
  update_speed_text();
  drawing_.set_speed(speed_);
}

void ControlPanel::update_speed_text() { speed_text_->SetLabel(text(speed_text(speed_, direction_))); }

void ControlPanel::on_current_stitch(std::size_t stitch, StitchCommand) {
  // Repeated reports of the same stitch are ignored, so the slider and field change only when the
  // position moves.
  if (stitch == current_stitch_) return;
  current_stitch_ = stitch;
  slider_->set_value(stitch);
  // The field never shows more than the total: a reported stitch 105 with 100 stitches shows 100.
  stitch_field_->ChangeValue(wxString::Format("%zu", std::min(stitch, num_stitches_)));
}

void ControlPanel::on_start() { play_button_->SetValue(true); }

void ControlPanel::on_stop() { play_button_->SetValue(false); }

void ControlPanel::animation_forward() {
  direction_ = 1;
  drawing_.forward();
  update_speed_text();
  // Playback resumes only when the simulation is not already at its end.
  if (!drawing_.simulation().at_end()) drawing_.go();
}

void ControlPanel::animation_reverse() {
  direction_ = -1;
  drawing_.reverse();
  update_speed_text();
  if (!drawing_.simulation().at_end()) drawing_.go();
}

void ControlPanel::toggle_direction() {
  if (direction_ > 0) {
    animation_reverse();
  } else {
    animation_forward();
  }
}

// Halving or doubling goes through set_speed, so the new value is stored and then passed through
// effective_speed().
void ControlPanel::animation_slow_down() { set_speed(speed_ / 2.0); }

void ControlPanel::animation_speed_up() { set_speed(speed_ * 2.0); }

void ControlPanel::one_stitch_forward() {
  // Playback is stopped before a single step so the step is not followed by further animation.
  drawing_.stop();
  drawing_.one_stitch_forward();
}

void ControlPanel::one_stitch_backward() {
  drawing_.stop();
  drawing_.one_stitch_backward();
}

void ControlPanel::one_command_backward() {
  drawing_.stop();
  // previous_command_stitch searches commands_ from current_stitch_, which on_current_stitch keeps
  // up to date.
  drawing_.set_current_stitch(static_cast<double>(previous_command_stitch(commands_, current_stitch_)));
}

void ControlPanel::one_command_forward() {
  drawing_.stop();
  drawing_.set_current_stitch(static_cast<double>(next_command_stitch(commands_, current_stitch_)));
}

void ControlPanel::play_or_pause() {
  if (drawing_.playing()) {
    drawing_.stop();
  } else {
    drawing_.go();
  }
}

void ControlPanel::restart() { drawing_.restart(); }

void ControlPanel::enter_stitch_field() {
  drawing_.stop();
  key_bindings_enabled_ = false;
}

void ControlPanel::accept_stitch_field() {
  key_bindings_enabled_ = true;
  unsigned long value = 0;
  // An empty, non-numeric or zero entry becomes stitch 1, and the field is rewritten to show 1;
  // for example, typing "abc" goes to stitch 1.
  if (!stitch_field_->GetValue().ToULong(&value) || value == 0) {
    value = 1;
    stitch_field_->ChangeValue("1");
  }
  // Larger values are clamped to the total: 500 with 120 stitches goes to stitch 120. The field
  // itself is not rewritten here.
  value = std::min<unsigned long>(value, num_stitches_);
  slider_->set_value(value);
  drawing_.set_current_stitch(static_cast<double>(value));
  // Moving focus to the slider ends editing. The kill-focus event this causes finds key bindings
  // already on and does not apply the value a second time.
  slider_->SetFocus();
}

// Dragging the slider stops the animation, mirrors the value into the field and jumps there.
// focus_simulator, when set, is then called.
void ControlPanel::slider_changed(std::size_t value) {
  drawing_.stop();
  stitch_field_->ChangeValue(wxString::Format("%zu", value));
  drawing_.set_current_stitch(static_cast<double>(value));
  if (focus_simulator) focus_simulator();
}

}  // namespace velunda::gui
