// ControlPanel: the slider with the stitch number field and total, the
// playback buttons and the speed, under the simulator's drawing.
#pragma once

#include <wx/bmpbuttn.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <functional>
#include <optional>
#include <vector>

#include "gui/simulator/controls.hpp"
#include "gui/simulator/drawing_panel.hpp"
#include "gui/simulator/simulator_slider.hpp"

namespace velunda::gui {

class ControlPanel : public wxPanel {
 public:
  ControlPanel(wxWindow* parent, DrawingPanel& drawing, std::optional<double> target_duration);

  void load(const StitchPlan& plan);
  void clear();
  // The drawing reports the integer stitch it shows.
  void on_current_stitch(std::size_t stitch, StitchCommand command);
  void on_start();
  void on_stop();
  void choose_speed();
  void set_speed(double speed);
  int speed() const { return speed_; }
  int direction() const { return direction_; }
  std::size_t current_stitch() const { return current_stitch_; }
  std::size_t num_stitches() const { return num_stitches_; }

  // The actions of the buttons and keys.
  void animation_forward();
  void animation_reverse();
  void toggle_direction();
  void animation_slow_down();
  void animation_speed_up();
  void one_stitch_forward();
  void one_stitch_backward();
  void one_command_forward();
  void one_command_backward();
  void play_or_pause();
  void restart();

  // The stitch field: typing switches the key bindings off, Enter or
  // leaving it takes its value.
  void enter_stitch_field();
  void accept_stitch_field();
  void slider_changed(std::size_t value);

  bool key_bindings_enabled() const { return key_bindings_enabled_; }
  SimulatorSlider& slider() { return *slider_; }
  wxTextCtrl& stitch_field() { return *stitch_field_; }
  wxToggleButton& play_button() { return *play_button_; }
  wxString speed_label() const { return speed_text_->GetLabel(); }
  wxString total_label() const { return total_->GetLabel(); }
  // Gives the keyboard focus back to the simulator panel.
  std::function<void()> focus_simulator;

 private:
  void set_num_stitches(std::size_t n);
  void update_speed_text();
  wxBitmapButton* add_button(wxWindow* parent, wxSizer* sizer, const char* icon, const char* tooltip,
                             std::function<void()> action);

  DrawingPanel& drawing_;
  std::optional<double> target_duration_;
  std::vector<StitchCommand> commands_;
  std::size_t num_stitches_ = 2;
  std::size_t current_stitch_ = 0;
  int speed_ = DEFAULT_SPEED;
  int direction_ = 1;
  bool key_bindings_enabled_ = true;

  SimulatorSlider* slider_;
  wxTextCtrl* stitch_field_;
  wxStaticText* total_;
  wxBitmapToggleButton* play_button_;
  wxStaticText* speed_text_;
};

}  // namespace velunda::gui
