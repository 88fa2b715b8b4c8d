// ViewPanel: the column of toggle buttons at the simulator's right (what to
// show, the design info, background colour, crosshair, page, preferences
// and detaching). Each toggle is stored in the user settings at once.
#pragma once

#include <wx/bmpbuttn.h>
#include <wx/clrpicker.h>
#include <wx/scrolwin.h>
#include <wx/tglbtn.h>

#include <functional>

#include "gui/simulator/control_panel.hpp"
#include "gui/simulator/drawing_panel.hpp"

namespace velunda::gui {

class DesignInfoDialog;
class SimulatorPreferencesDialog;

class ViewPanel : public wxScrolledWindow {
 public:
  // `detach` absent: the simulator command's own window, with the page
  // toggle; present: a split window's simulator, with the detach button.
  ViewPanel(wxWindow* parent, DrawingPanel& drawing, ControlPanel& controls, ViewState& view,
            std::function<void()> detach);

  void toggle_npp();
  void set_npp(bool on);
  void set_jumps(bool on);
  void set_marker(MarkerKind kind, bool on);
  void set_crosshair(bool on);
  void set_page(bool on);
  void set_background(const wxColour& colour);
  void toggle_info_dialog();
  void toggle_settings_dialog();
  // The plan changed: the info dialog follows.
  void on_load();

  DesignInfoDialog* info_dialog() { return info_dialog_; }
  SimulatorPreferencesDialog* settings_dialog() { return settings_dialog_; }
  wxToggleButton* npp_button() { return npp_; }
  wxToggleButton* jump_button() { return jump_; }
  wxToggleButton* trim_button() { return trim_; }
  wxToggleButton* page_button() { return page_; }

 private:
  wxBitmapToggleButton* add_toggle(wxWindow* box, wxSizer* sizer, const char* icon, const char* tooltip);
  void store(const char* key, bool value);

  DrawingPanel& drawing_;
  ControlPanel& controls_;
  ViewState& view_;
  wxBitmapToggleButton* npp_ = nullptr;
  wxBitmapToggleButton* jump_ = nullptr;
  wxBitmapToggleButton* trim_ = nullptr;
  wxBitmapToggleButton* stop_ = nullptr;
  wxBitmapToggleButton* color_change_ = nullptr;
  wxBitmapToggleButton* info_ = nullptr;
  wxBitmapToggleButton* crosshair_ = nullptr;
  wxBitmapToggleButton* page_ = nullptr;
  wxBitmapToggleButton* settings_ = nullptr;
  wxColourPickerCtrl* background_ = nullptr;
  DesignInfoDialog* info_dialog_ = nullptr;
  SimulatorPreferencesDialog* settings_dialog_ = nullptr;
};

}  // namespace velunda::gui
