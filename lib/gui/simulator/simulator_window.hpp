// SimulatorWindow: "Embroidery Simulation", a frame with a simulator panel
// and a status bar of three fields. Built alone it makes its own panel (the
// simulator command); built for a split window it takes over that window's
// panel, and closing it gives the panel back.
#pragma once

#include <wx/frame.h>

#include <optional>

#include "gui/simulator/simulator_panel.hpp"

namespace velunda::gui {

class SplitSimulatorWindow;

class SimulatorWindow : public wxFrame {
 public:
  SimulatorWindow(wxWindow* parent, const wxSize& size, const wxColour& background = *wxWHITE,
                  std::optional<double> target_duration = DEFAULT_TARGET_DURATION);
  SimulatorWindow(SimulatorPanel* panel, SplitSimulatorWindow* split);

  SimulatorPanel& panel() { return *panel_; }
  void load(const StitchPlan& plan) { panel_->load(plan); }
  void go() { panel_->go(); }
  void set_page_specs(std::optional<PageSpecs> specs) { panel_->set_page_specs(std::move(specs)); }

 private:
  void make_status_bar();
  SimulatorPanel* panel_;
  SplitSimulatorWindow* split_ = nullptr;
};

}  // namespace velunda::gui
