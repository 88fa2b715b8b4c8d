// SplitSimulatorWindow: the frame of a dialog with a live preview: its
// settings panel on the left and a simulator on the right, which the user
// can detach into a window of its own and attach again.
//
// The settings panel is made by the caller's factory with the splitter as
// parent and the simulator panel; it drives the simulator (stop, clear,
// load, go), usually from a PreviewRenderer. It applies with apply(), which
// closes the window with applied() true; closing in any other way cancels.
// A settings panel that derives from ConfirmClose may refuse a cancel.
#pragma once

#include <wx/frame.h>
#include <wx/splitter.h>

#include <functional>
#include <optional>
#include <string>

#include "gui/simulator/simulator_panel.hpp"

namespace velunda::gui {

class SimulatorWindow;

class ConfirmClose {
 public:
  virtual ~ConfirmClose() = default;
  // False keeps the window open.
  virtual bool confirm_close() = 0;
};

class SplitSimulatorWindow : public wxFrame {
 public:
  using SettingsPanelFactory = std::function<wxWindow*(wxWindow* parent, SimulatorPanel* simulator)>;

  SplitSimulatorWindow(wxWindow* parent, const std::string& title, const SettingsPanelFactory& make_settings_panel,
                       std::optional<double> target_duration = DEFAULT_TARGET_DURATION,
                       const wxColour& background = *wxWHITE, std::function<void()> cancel_hook = {});
  ~SplitSimulatorWindow() override;

  // The user applied: closes the window; applied() is then true.
  void apply();
  // Closing as cancel: the cancel hook, then the settings panel's
  // confirmation; false when the panel refused.
  bool cancel();
  bool applied() const { return applied_; }

  void toggle_detach_simulator();
  void detach_simulator();
  void attach_simulator();
  bool detached() const { return simulator_window_ != nullptr; }

  SimulatorPanel& simulator() { return *simulator_; }
  wxWindow* settings_panel() { return settings_panel_; }
  SimulatorWindow* simulator_window() { return simulator_window_; }
  wxSplitterWindow* splitter() { return splitter_; }

 private:
  void on_close(wxCloseEvent& event);
  void set_min_size();
  void set_sash_position();
  void close_window();

  wxSplitterWindow* splitter_;
  wxWindow* settings_panel_ = nullptr;
  SimulatorPanel* simulator_;
  SimulatorWindow* simulator_window_ = nullptr;
  std::function<void()> cancel_hook_;
  bool applied_ = false;
  bool closing_ = false;
};

}  // namespace velunda::gui
