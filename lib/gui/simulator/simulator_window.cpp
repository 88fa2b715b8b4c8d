/*
 * Frames the simulator in two ways. The standalone form builds its own SimulatorPanel, maximises,
 * and closes on Escape. The detached form takes an existing panel from a split window and
 * reparents it here. When a close can be vetoed, the detached form returns the panel through
 * attach_simulator instead of destroying itself. Both forms create the same three-field status
 * bar.
 */
#include "gui/simulator/simulator_window.hpp"

#include <wx/sizer.h>

#include "gui/split_simulator_window.hpp"
#include "i18n.hpp"

namespace velunda::gui {

SimulatorWindow::SimulatorWindow(wxWindow* parent, const wxSize& size, const wxColour& background,
                                 std::optional<double> target_duration)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8(_("Embroidery Simulation")), wxDefaultPosition, size,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT) {
  make_status_bar();
  panel_ = new SimulatorPanel(this, background, target_duration);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel_, 1, wxEXPAND);
  SetSizer(sizer);
  // Each side of the minimum size is capped at the requested size.
  SetMinSize(wxSize(std::min(size.x, GetBestSize().x), std::min(size.y, GetBestSize().y)));
  // Escape closes the window of the simulator command.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
      Close();
      return;
    }
    event.Skip();
  });
  Maximize();
}

SimulatorWindow::SimulatorWindow(SimulatorPanel* panel, SplitSimulatorWindow* split)
    : wxFrame(split, wxID_ANY, wxString::FromUTF8(_("Embroidery Simulation")), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      panel_(panel),
      split_(split) {
  make_status_bar();
  panel_->Reparent(this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel_, 1, wxEXPAND);
  SetSizer(sizer);
  // The reparented panel is shown and laid out again in this frame.
  panel_->Show();
  Layout();
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    // Closing a detached simulator puts it back into its dialog.
    if (split_ != nullptr && event.CanVeto()) {
      event.Veto();
      split_->attach_simulator();
      return;
    }
    Destroy();
  });
}

void SimulatorWindow::make_status_bar() {
  wxStatusBar* bar = CreateStatusBar(3);
  // Field 0 has zero width, so it is hidden; the other two share the rest equally.
  const int widths[] = {0, -1, -1};
  bar->SetStatusWidths(3, widths);
}

}  // namespace velunda::gui
