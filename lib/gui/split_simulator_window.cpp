/*
 * Builds a maximised frame with a vertical splitter: the caller's settings panel on the left and a
 * SimulatorPanel on the right, which can be moved into a separate SimulatorWindow and back. The
 * status bar's first field is kept as wide as the left pane, so the other two fields sit under the
 * simulator. Both apply() and a cancel() the panel accepts end in close_window(), which stops the
 * simulator, destroys a detached simulator window and then the frame. The closing_ flag keeps
 * later close calls from running twice. The "pop_out_simulator" setting records each detach and
 * attach, and the constructor reads it to decide whether the simulator starts detached.
 */
#include "gui/split_simulator_window.hpp"

#include <wx/display.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "gui/app.hpp"
#include "gui/icons.hpp"
#include "gui/simulator/simulator_window.hpp"
#include "utils/settings.hpp"

namespace velunda::gui {

namespace {

// If the write fails it is ignored, and the current window keeps its layout.
void store_pop_out(bool value) {
  try {
    global_settings().set("pop_out_simulator", value);
  } catch (const std::exception&) {
    // Only the next dialog's layout depends on it.
  }
}

// A panel's own minimum may be set below what its sizer needs: the sizer's
// figure counts, so that no button of the panel is cut off.
wxSize panel_min_size(wxWindow* panel) {
  // IncTo keeps the larger value in each direction: an effective minimum of 200x50 with a sizer
  // minimum of 320x400 gives 320x400.
  wxSize size = panel->GetEffectiveMinSize();
  if (wxSizer* sizer = panel->GetSizer()) size.IncTo(sizer->GetMinSize());
  return size;
}

wxRect client_area_under_pointer() {
  int display = wxDisplay::GetFromPoint(wxGetMousePosition());
  // When the pointer is on no display, the first display is used.
  if (display == wxNOT_FOUND) display = 0;
  return wxDisplay(static_cast<unsigned>(display)).GetClientArea();
}

}  // namespace

SplitSimulatorWindow::SplitSimulatorWindow(wxWindow* parent, const std::string& title,
                                           const SettingsPanelFactory& make_settings_panel,
                                           std::optional<double> target_duration, const wxColour& background,
                                           std::function<void()> cancel_hook)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      cancel_hook_(std::move(cancel_hook)) {
  wxStatusBar* bar = CreateStatusBar(3);
  // The first field stays 0 wide until the sash is placed. A width of -1 means the other two share
  // the rest equally.
  const int widths[] = {0, -1, -1};
  bar->SetStatusWidths(3, widths);

  splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3D);
  splitter_->SetMinimumPaneSize(100);
  // The simulator's detach button calls back into this window's toggle.
  simulator_ = new SimulatorPanel(splitter_, background, target_duration, [this] { toggle_detach_simulator(); });
  // The factory is called after the simulator exists because it receives it, and it is given the
  // splitter as parent because the splitter holds both panes.
  settings_panel_ = make_settings_panel(splitter_, simulator_);
  splitter_->SplitVertically(settings_panel_, simulator_);

  wxBitmap icon = load_icon("velunda256x256");
  // The window icon is set only when the bitmap loads.
  if (icon.IsOk()) {
    wxIcon window_icon;
    window_icon.CopyFromBitmap(icon);
    SetIcon(window_icon);
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(splitter_, 1, wxEXPAND);
  SetSizer(sizer);
  set_min_size();
  Bind(wxEVT_CLOSE_WINDOW, &SplitSimulatorWindow::on_close, this);
  splitter_->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [this](wxSplitterEvent& event) {
    // Skip lets the splitter handle the event too. The first field then becomes the simulator's
    // offset from the frame's left edge, so the other fields line up under it.
    event.Skip();
    const int widths[] = {simulator_->GetScreenPosition().x - GetScreenPosition().x, -1, -1};
    GetStatusBar()->SetStatusWidths(3, widths);
  });

  Maximize();
  Show();
  simulator_->SetFocus();
  call_later(this, 100, [this] { set_sash_position(); });
  if (global_settings().get<bool>("pop_out_simulator", false)) detach_simulator();
}

SplitSimulatorWindow::~SplitSimulatorWindow() = default;

void SplitSimulatorWindow::set_min_size() {
  // Both sides at their smallest, never more than the screen the window
  // opens on: a window manager would otherwise place its buttons off-screen.
  const wxSize settings = panel_min_size(settings_panel_);
  const wxSize simulator = simulator_->GetEffectiveMinSize();
  // Example: a settings minimum of 300x500, a 5 px sash and a simulator minimum of 400x300 give a
  // client size of 705x500. That is converted to a window size, then capped by the screen's client
  // area.
  wxSize size = ClientToWindowSize(
      wxSize(settings.x + splitter_->GetSashSize() + simulator.x, std::max(settings.y, simulator.y)));
  size.DecTo(client_area_under_pointer().GetSize());
  SetMinSize(size);
}

void SplitSimulatorWindow::set_sash_position() {
  if (!splitter_->IsSplit()) return;
  // The sash goes at the larger of the panel's best width and its sizer minimum, and the first
  // status field takes the same width.
  const int width = std::max(settings_panel_->GetBestSize().x, panel_min_size(settings_panel_).x);
  splitter_->SetSashPosition(width);
  const int widths[] = {width, -1, -1};
  GetStatusBar()->SetStatusWidths(3, widths);
}

void SplitSimulatorWindow::apply() {
  // Set before closing, so applied() is already true by the time the window goes.
  applied_ = true;
  close_window();
}

bool SplitSimulatorWindow::cancel() {
  // The hook runs on every cancel, even when the panel then refuses. Only a panel that derives
  // from ConfirmClose can refuse.
  if (cancel_hook_) cancel_hook_();
  if (auto* confirm = dynamic_cast<ConfirmClose*>(settings_panel_); confirm != nullptr && !confirm->confirm_close()) {
    return false;
  }
  close_window();
  return true;
}

void SplitSimulatorWindow::on_close(wxCloseEvent& event) {
  // Once closing has started, further close events are ignored.
  if (closing_) return;
  if (!cancel() && event.CanVeto()) event.Veto();
}

void SplitSimulatorWindow::close_window() {
  if (closing_) return;
  closing_ = true;
  // The simulator is stopped before any window goes. The detached window is destroyed explicitly
  // and its pointer cleared, so detached() turns false.
  simulator_->stop();
  if (simulator_window_ != nullptr) {
    simulator_window_->Destroy();
    simulator_window_ = nullptr;
  }
  Destroy();
}

void SplitSimulatorWindow::toggle_detach_simulator() {
  if (detached()) {
    attach_simulator();
  } else {
    detach_simulator();
  }
}

void SplitSimulatorWindow::detach_simulator() {
  if (detached()) return;
  // Unsplit takes the simulator out of the splitter without deleting it, and SimulatorWindow then
  // takes the panel over.
  splitter_->Unsplit(simulator_);
  simulator_window_ = new SimulatorWindow(simulator_, this);

  const wxRect area = client_area_under_pointer();
  // Example: a display 1920 wide with a best width of 600 gives a 600-wide settings frame at the
  // left edge and a 1320-wide simulator window beside it. The frame is un-maximised first so the
  // SetSize takes effect.
  const int settings_width = std::min(settings_panel_->GetBestSize().x, area.width / 2);
  Maximize(false);
  SetMinSize(wxSize(settings_width, -1));
  SetSize(area.x, area.y, settings_width, area.height);
  simulator_window_->SetSize(area.x + settings_width, area.y, area.width - settings_width, area.height);

  wxStatusBar* bar = GetStatusBar();
  // Field 1's text moves with the simulator to the new window's field 1.
  simulator_window_->GetStatusBar()->SetStatusText(bar->GetStatusText(1), 1);
  bar->SetStatusText(wxEmptyString, 1);
  simulator_window_->Show();
  store_pop_out(true);
}

void SplitSimulatorWindow::attach_simulator() {
  if (!detached()) return;
  // The panel must be a child of the splitter again before SplitVertically can show it.
  simulator_->Reparent(splitter_);
  splitter_->SplitVertically(settings_panel_, simulator_);
  // The status text is taken back before the simulator window is destroyed.
  GetStatusBar()->SetStatusText(simulator_window_->GetStatusBar()->GetStatusText(1), 1);
  simulator_window_->Destroy();
  simulator_window_ = nullptr;
  set_min_size();
  Maximize();
  simulator_->SetFocus();
  Raise();
  // The minimum size is recomputed for both panes, and the sash is placed after a delay as in the
  // constructor.
  call_later(this, 100, [this] { set_sash_position(); });
  store_pop_out(false);
}

}  // namespace velunda::gui
