// SimulatorSlider: the whole design as coloured sections with markers for
// trims, stops, jumps and colour changes, and a tab at the current stitch
// that the user drags or clicks to any stitch.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

#include <array>
#include <functional>

#include "gui/simulator/controls.hpp"

namespace velunda::gui {

class SimulatorSlider : public wxPanel {
 public:
  explicit SimulatorSlider(wxWindow* parent);

  SliderModel& model() { return model_; }
  void load(const StitchPlan& plan);
  void clear();
  void set_value(std::size_t value);
  std::size_t value() const { return model_.value(); }
  void enable_markers(MarkerKind kind, bool enabled);
  // The user moved the slider to a stitch.
  std::function<void(std::size_t)> on_slider_changed;

  // Height h: six times the height of the letter M.
  int slider_height() const;
  // Sets the value from a position as a click would (tests).
  void set_value_from_position(int x);

 private:
  void on_paint(wxPaintEvent& event);
  void on_left_down(wxMouseEvent& event);
  void on_left_up(wxMouseEvent& event);
  void on_motion(wxMouseEvent& event);

  SliderModel model_;
  wxRect tab_rect_;
  std::array<wxBitmap, 4> marker_icons_;
};

}  // namespace velunda::gui
