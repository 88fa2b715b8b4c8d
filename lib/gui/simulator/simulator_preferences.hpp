// SimulatorPreferencesDialog: "Simulator Preferences", adaptive speed, line
// width and needle penetration point size, stored as they change.
#pragma once

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/spinctrl.h>

#include <functional>

namespace velunda::gui {

class SimulatorPreferencesDialog : public wxDialog {
 public:
  // `changed` runs after each stored change (the simulator repaints and
  // chooses its speed again).
  SimulatorPreferencesDialog(wxWindow* parent, std::function<void()> changed);

  wxCheckBox& adaptive_speed() { return *adaptive_; }
  wxSpinCtrlDouble& line_width() { return *line_width_; }
  wxSpinCtrlDouble& npp_size() { return *npp_size_; }
  void apply();
  void cancel();

 private:
  void store_spinners();
  wxCheckBox* adaptive_;
  wxSpinCtrlDouble* line_width_;
  wxSpinCtrlDouble* npp_size_;
  std::function<void()> changed_;
};

}  // namespace velunda::gui
