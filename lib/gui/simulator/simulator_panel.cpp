/*
 * Assembles the simulator from a drawing, a control row and a view panel that share one ViewState,
 * and routes the drawing's callbacks into the other two. load and clear go to the drawing first
 * and then the controls. A char hook turns keys into control actions while the controls allow key
 * bindings.
 */
#include "gui/simulator/simulator_panel.hpp"

#include <wx/sizer.h>

namespace velunda::gui {

SimulatorPanel::SimulatorPanel(wxWindow* parent, const wxColour& background, std::optional<double> target_duration,
                               std::function<void()> detach)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxWANTS_CHARS) {
  // The drawing must exist first, because the controls and the view panel take references to it.
  drawing_ = new DrawingPanel(this, view_);
  drawing_->set_background_color(background);
  controls_ = new ControlPanel(this, *drawing_, target_duration);
  view_panel_ = new ViewPanel(this, *drawing_, *controls_, view_, std::move(detach));

  // These lambdas capture this, so the callbacks reach the controls and the view panel that live
  // inside this panel.
  drawing_->on_current_stitch = [this](std::size_t stitch, StitchCommand command) {
    controls_->on_current_stitch(stitch, command);
  };
  drawing_->on_start = [this] { controls_->on_start(); };
  drawing_->on_stop = [this] { controls_->on_stop(); };
  drawing_->on_load = [this] { view_panel_->on_load(); };
  // Lets the controls hand keyboard focus back to the drawing.
  controls_->focus_simulator = [this] { drawing_->SetFocus(); };

  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(drawing_, 1, wxEXPAND);
  left->Add(controls_, 0, wxEXPAND);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(left, 1, wxEXPAND);
  row->Add(view_panel_, 0, wxEXPAND);
  SetSizer(row);

  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    // Unbound keys are skipped so they keep travelling to other handlers, such as the window's
    // Escape handler.
    if (!handle_key(event.GetKeyCode(), static_cast<int>(event.GetUnicodeKey()))) event.Skip();
  });
}

void SimulatorPanel::go() { drawing_->go(); }

void SimulatorPanel::stop() { drawing_->stop(); }

void SimulatorPanel::load(const StitchPlan& plan) {
  drawing_->load(plan);
  controls_->load(plan);
  // The controls were cleared after the drawing showed stitch 1.
  controls_->on_current_stitch(static_cast<std::size_t>(drawing_->simulation().current_stitch()), StitchCommand::Stitch);
}

void SimulatorPanel::clear() {
  drawing_->clear();
  controls_->clear();
}

void SimulatorPanel::set_page_specs(std::optional<PageSpecs> specs) { drawing_->set_page_specs(std::move(specs)); }

// Named keys, arrows and their numpad twins are matched by key code first. Printable keys are
// matched afterwards by their character. Page Down steps one command back and Page Up one command
// forward.
bool SimulatorPanel::handle_key(int key_code, int unicode_key) {
  if (!controls_->key_bindings_enabled()) return false;
  ControlPanel& c = *controls_;
  switch (key_code) {
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: c.animation_forward(); return true;
    case WXK_LEFT: case WXK_NUMPAD_LEFT: c.animation_reverse(); return true;
    case WXK_UP: case WXK_NUMPAD_UP: c.animation_speed_up(); return true;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: c.animation_slow_down(); return true;
    case WXK_ADD: case WXK_NUMPAD_ADD: c.one_stitch_forward(); return true;
    case WXK_SUBTRACT: case WXK_NUMPAD_SUBTRACT: c.one_stitch_backward(); return true;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: c.one_command_backward(); return true;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: c.one_command_forward(); return true;
    case WXK_SPACE: c.play_or_pause(); return true;
    default: break;
  }
  // The character is used when there is one, else the key code. So '=' steps forward like '+', and
  // both cases of R, P and O work.
  const int key = unicode_key != 0 ? unicode_key : key_code;
  switch (key) {
    case '+': case '=': c.one_stitch_forward(); return true;
    case '-': case '_': c.one_stitch_backward(); return true;
    case 'R': case 'r': c.restart(); return true;
    case 'P': case 'p': c.play_or_pause(); return true;
    case 'O': case 'o': view_panel_->toggle_npp(); return true;
    default: return false;
  }
}

}  // namespace velunda::gui
