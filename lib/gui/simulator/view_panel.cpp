/*
 * Builds the simulator's right-hand column of toggle buttons in three boxes (Show, Info, Settings)
 * and keeps each toggle in step with the shared ViewState, the control panel's slider markers and
 * the drawing panel. The constructor restores the stored states from the global settings, then
 * binds each button to a setter. Each setter updates the state or the slider, sets the button
 * itself so a call from elsewhere also shows on it, writes the value to the settings and refreshes
 * the drawing. The info and preferences dialogs open and close from the same toggle and are
 * tracked by pointers that their close handlers clear, and on_load passes a new simulation to an
 * open info dialog.
 */
#include "gui/simulator/view_panel.hpp"

#include <wx/sizer.h>
#include <wx/statbox.h>

#include "gui/colors.hpp"
#include "gui/icons.hpp"
#include "gui/simulator/design_info_dialog.hpp"
#include "gui/simulator/simulator_preferences.hpp"
#include "i18n.hpp"
#include "utils/settings.hpp"

namespace velunda::gui {

namespace {
// Converts UTF-8 text, such as the translated strings, to a wxString.
wxString text(const std::string& s) { return wxString::FromUTF8(s); }
}  // namespace

// The panel keeps references to drawing, controls and view, so they must outlive it. Scrolling is
// vertical only, so a short window can still reach every button.
ViewPanel::ViewPanel(wxWindow* parent, DrawingPanel& drawing, ControlPanel& controls, ViewState& view,
                     std::function<void()> detach)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL),
      drawing_(drawing),
      controls_(controls),
      view_(view) {
  auto* column = new wxBoxSizer(wxVERTICAL);

  auto* show = new wxStaticBoxSizer(wxVERTICAL, this, text(_("Show")));
  // Controls in a static box sizer are created as children of its static box, not of the panel.
  wxWindow* show_box = show->GetStaticBox();
  // N_ only marks the tooltip for translation, and add_toggle translates it when it sets the
  // tooltip.
  npp_ = add_toggle(show_box, show, "npp", N_("Display needle penetration point (O)"));
  jump_ = add_toggle(show_box, show, "jump", N_("Show jump stitches"));
  trim_ = add_toggle(show_box, show, "trim", N_("Show trims"));
  stop_ = add_toggle(show_box, show, "stop", N_("Show stops"));
  color_change_ = add_toggle(show_box, show, "color_change", N_("Show color changes"));
  column->Add(show, 0, wxALL | wxEXPAND, 3);

  auto* info = new wxStaticBoxSizer(wxVERTICAL, this, text(_("Info")));
  info_ = add_toggle(info->GetStaticBox(), info, "info", N_("Open info dialog"));
  column->Add(info, 0, wxALL | wxEXPAND, 3);

  auto* settings = new wxStaticBoxSizer(wxVERTICAL, this, text(_("Settings")));
  wxWindow* settings_box = settings->GetStaticBox();
  // The picker starts from the drawing panel's background, or white when that has none.
  background_ = new wxColourPickerCtrl(settings_box, wxID_ANY, drawing.background_color().value_or(*wxWHITE),
                                       wxDefaultPosition, wxSize(40, -1));
  background_->SetToolTip(text(_("Change background color")));
  settings->Add(background_, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 2);
  crosshair_ = add_toggle(settings_box, settings, "cursor", N_("Show crosshair"));
  // The page toggle exists only without a detach callback. Otherwise page_ stays nullptr, which is
  // why every later use of page_ checks it first.
  if (!detach) page_ = add_toggle(settings_box, settings, "page", N_("Show page"));
  settings_ = add_toggle(settings_box, settings, "settings", N_("Open settings dialog"));
  if (detach) {
    auto* button = new wxBitmapButton(settings_box, wxID_ANY, load_button_icon("detach_window", this));
    button->SetToolTip(text(_("Detach/attach simulator window")));
    button->Bind(wxEVT_BUTTON, [detach](wxCommandEvent&) { detach(); });
    settings->Add(button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 2);
  }
  column->Add(settings, 0, wxALL | wxEXPAND, 3);
  SetSizer(column);
  FitInside();
  SetScrollRate(0, 10);
  // The panel is 4 pixels wider than the column's minimum so no button is cut off. The height of
  // 100 lets it shrink and scroll.
  SetMinSize(wxSize(column->GetMinSize().x + 4, 100));

  // The stored states, and the marker lists of the toggles that are on.
  const GlobalSettings& stored = global_settings();
  // The defaults are: needle points and jumps off, crosshair and page on. Jumps are read twice
  // from the same key, here for the drawing and in the marker loop for the slider, so both agree.
  view_.show_npp = stored.get<bool>("npp_button_status", false);
  view_.show_jumps = stored.get<bool>("jump_button_status", false);
  view_.show_crosshair = stored.get<bool>("display_crosshair", true);
  view_.show_page = stored.get<bool>("toggle_page_button_status", true);
  npp_->SetValue(view_.show_npp);
  jump_->SetValue(view_.show_jumps);
  crosshair_->SetValue(view_.show_crosshair);
  if (page_ != nullptr) page_->SetValue(view_.show_page);
  struct MarkerToggle {
    wxBitmapToggleButton* button;
    MarkerKind kind;
    const char* key;
  };
  const MarkerToggle markers[] = {{jump_, MarkerKind::Jump, "jump_button_status"},
                                  {trim_, MarkerKind::Trim, "trim_button_status"},
                                  {stop_, MarkerKind::Stop, "stop_button_status"},
                                  {color_change_, MarkerKind::ColorChange, "color_change_button_status"}};
  // The button and the slider's markers of each kind take the stored value. The drawing is not
  // refreshed here because nothing has been drawn yet.
  for (const MarkerToggle& marker : markers) {
    const bool on = stored.get<bool>(marker.key, false);
    marker.button->SetValue(on);
    controls_.slider().enable_markers(marker.kind, on);
  }

  // Each handler passes the button's new checked state to the matching setter. The setter also
  // writes it to the settings.
  npp_->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& event) { set_npp(event.IsChecked()); });
  jump_->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& event) { set_jumps(event.IsChecked()); });
  trim_->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& event) { set_marker(MarkerKind::Trim, event.IsChecked()); });
  stop_->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& event) { set_marker(MarkerKind::Stop, event.IsChecked()); });
  color_change_->Bind(wxEVT_TOGGLEBUTTON,
                      [this](wxCommandEvent& event) { set_marker(MarkerKind::ColorChange, event.IsChecked()); });
  crosshair_->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& event) { set_crosshair(event.IsChecked()); });
  if (page_ != nullptr) page_->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& event) { set_page(event.IsChecked()); });
  // These two handlers ignore the event's state. The toggle methods decide from whether the dialog
  // exists, and they set the button themselves.
  info_->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { toggle_info_dialog(); });
  settings_->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { toggle_settings_dialog(); });
  background_->Bind(wxEVT_COLOURPICKER_CHANGED,
                    [this](wxColourPickerEvent& event) { set_background(event.GetColour()); });
}

wxBitmapToggleButton* ViewPanel::add_toggle(wxWindow* box, wxSizer* sizer, const char* icon, const char* tooltip) {
  auto* button = new wxBitmapToggleButton(box, wxID_ANY, load_button_icon(icon, this));
  button->SetToolTip(text(_(tooltip)));
  sizer->Add(button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 2);
  return button;
}

// If writing the setting fails, the exception is swallowed, so the view changes but the state may
// not be there next time.
void ViewPanel::store(const char* key, bool value) {
  try {
    global_settings().set(key, value);
  } catch (const std::exception&) {
    // The toggle still works for this window.
  }
}

// Flips from the ViewState rather than from the button, so it works when called from outside the
// panel.
void ViewPanel::toggle_npp() { set_npp(!view_.show_npp); }

void ViewPanel::set_npp(bool on) {
  view_.show_npp = on;
  npp_->SetValue(on);
  store("npp_button_status", on);
  drawing_.view_changed();
}

// Jumps affect both the drawing and the slider, so both are updated and the drawing gets
// view_changed.
void ViewPanel::set_jumps(bool on) {
  view_.show_jumps = on;
  jump_->SetValue(on);
  store("jump_button_status", on);
  controls_.slider().enable_markers(MarkerKind::Jump, on);
  drawing_.view_changed();
}

void ViewPanel::set_marker(MarkerKind kind, bool on) {
  switch (kind) {
    // Jump goes through set_jumps so that view_.show_jumps also changes. It returns at once so the
    // slider and drawing are not updated twice.
    case MarkerKind::Jump: set_jumps(on); return;
    case MarkerKind::Trim: trim_->SetValue(on); store("trim_button_status", on); break;
    case MarkerKind::Stop: stop_->SetValue(on); store("stop_button_status", on); break;
    case MarkerKind::ColorChange: color_change_->SetValue(on); store("color_change_button_status", on); break;
  }
  controls_.slider().enable_markers(kind, on);
  // Trim, stop and colour-change markers leave the ViewState untouched, so a repaint without
  // erasing the background is enough.
  drawing_.Refresh(false);
}

void ViewPanel::set_crosshair(bool on) {
  view_.show_crosshair = on;
  crosshair_->SetValue(on);
  store("display_crosshair", on);
  drawing_.Refresh(false);
}

void ViewPanel::set_page(bool on) {
  // Also runs in a split window, where page_ is null: the value is still stored and the drawing
  // panel still told.
  if (page_ != nullptr) page_->SetValue(on);
  store("toggle_page_button_status", on);
  drawing_.set_show_page(on);
}

void ViewPanel::set_background(const wxColour& colour) {
  // Sets the picker too, so a call that does not come from the picker still shows on it.
  background_->SetColour(colour);
  drawing_.set_background_color(colour);
}

void ViewPanel::toggle_info_dialog() {
  if (info_dialog_ != nullptr) {
    // A second press closes the dialog. Its close handler below then destroys it, clears the
    // pointer and releases the button.
    info_dialog_->Close();
    return;
  }
  info_dialog_ = new DesignInfoDialog(this);
  // A new dialog is filled with the current simulation at once.
  info_dialog_->update(drawing_.simulation());
  info_dialog_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    // The handler does not Skip, so the default close does not run. Destroy does it instead, and
    // the null pointer lets the next press open a fresh dialog.
    info_dialog_->Destroy();
    info_dialog_ = nullptr;
    info_->SetValue(false);
  });
  info_->SetValue(true);
  info_dialog_->Show();
}

void ViewPanel::toggle_settings_dialog() {
  if (settings_dialog_ != nullptr) {
    settings_dialog_->Close();
    return;
  }
  // The dialog's callback makes the drawing reread the pen size and the control panel choose its
  // speed again.
  settings_dialog_ = new SimulatorPreferencesDialog(this, [this] {
    drawing_.update_pen_size();
    controls_.choose_speed();
  });
  settings_dialog_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    settings_dialog_->Destroy();
    settings_dialog_ = nullptr;
    settings_->SetValue(false);
  });
  settings_->SetValue(true);
  settings_dialog_->Show();
}

void ViewPanel::on_load() {
  // Nothing happens when the info dialog is not open.
  if (info_dialog_ != nullptr) info_dialog_->update(drawing_.simulation());
}

}  // namespace velunda::gui
