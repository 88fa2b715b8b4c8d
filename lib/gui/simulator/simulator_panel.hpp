// SimulatorPanel: the drawing (top left), the controls below it and the
// view panel at the right, with the simulator's key bindings.
#pragma once

#include <wx/panel.h>

#include <functional>
#include <optional>

#include "gui/simulator/control_panel.hpp"
#include "gui/simulator/drawing_panel.hpp"
#include "gui/simulator/view_panel.hpp"

namespace velunda::gui {

inline constexpr double DEFAULT_TARGET_DURATION = 5.0;

class SimulatorPanel : public wxPanel {
 public:
  // `detach` present: the panel lives in a split window and offers the
  // detach button instead of the page toggle.
  SimulatorPanel(wxWindow* parent, const wxColour& background = *wxWHITE,
                 std::optional<double> target_duration = DEFAULT_TARGET_DURATION,
                 std::function<void()> detach = {});

  void go();
  void stop();
  void load(const StitchPlan& plan);
  void clear();
  void set_page_specs(std::optional<PageSpecs> specs);

  // Runs the action bound to a key; false when the key has none or the
  // bindings are off (typing in the stitch field).
  bool handle_key(int key_code, int unicode_key = 0);

  DrawingPanel& drawing() { return *drawing_; }
  ControlPanel& controls() { return *controls_; }
  ViewPanel& view_panel() { return *view_panel_; }

 private:
  ViewState view_;
  DrawingPanel* drawing_;
  ControlPanel* controls_;
  ViewPanel* view_panel_;
};

}  // namespace velunda::gui
