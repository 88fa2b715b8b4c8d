/*
 * Paints the stitch slider and turns mouse input into stitch values. SliderModel holds the colour
 * sections, the marker lists and the value, and maps between stitch numbers and x positions. This
 * panel draws them in horizontal bands scaled to its height. Only user input reports a value
 * through on_slider_changed; set_value from code does not.
 */
#include "gui/simulator/simulator_slider.hpp"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <cmath>

#include "gui/icons.hpp"

namespace velunda::gui {

SimulatorSlider::SimulatorSlider(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  // Paint-only background is what wxAutoBufferedPaintDC in on_paint expects.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  const int h = slider_height();
  SetMinSize(wxSize(h, h));
  for (MarkerKind kind : {MarkerKind::Stop, MarkerKind::ColorChange, MarkerKind::Jump, MarkerKind::Trim}) {
    // Icons are stored by the kind's enum value and scaled to a sixth of the slider height.
    marker_icons_[static_cast<std::size_t>(kind)] = load_icon_sized(model_.markers(kind).icon, h / 6);
  }
  Bind(wxEVT_PAINT, &SimulatorSlider::on_paint, this);
  Bind(wxEVT_LEFT_DOWN, &SimulatorSlider::on_left_down, this);
  Bind(wxEVT_LEFT_UP, &SimulatorSlider::on_left_up, this);
  Bind(wxEVT_MOTION, &SimulatorSlider::on_motion, this);
  // An empty handler still counts as handling capture loss, which wxWidgets requires of a window
  // that captures the mouse.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
}

int SimulatorSlider::slider_height() const { return 6 * GetTextExtent("M").GetHeight(); }

void SimulatorSlider::load(const StitchPlan& plan) {
  model_.load(plan);
  Refresh(false);
}

void SimulatorSlider::clear() {
  model_.clear();
  Refresh(false);
}

void SimulatorSlider::set_value(std::size_t value) {
  // Unchanged values skip the repaint.
  if (value == model_.value()) return;
  model_.set_value(value);
  Refresh(false);
}

void SimulatorSlider::enable_markers(MarkerKind kind, bool enabled) {
  model_.enable_markers(kind, enabled);
  Refresh(false);
}

void SimulatorSlider::on_paint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  const double width = size.x;
  const double h = size.y;
#ifdef _WIN32
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
#else
  dc.SetBackground(wxBrush(wxGetTopLevelParent(this)->GetBackgroundColour()));
#endif
  dc.Clear();
  // An empty model paints only the background and leaves tab_rect_ from the last paint;
  // on_left_down ignores clicks in that state.
  if (model_.empty()) return;

  // The colour bar spans 22% to 39% of the height: at h = 120, it starts at 26 and is 20 px tall.
  const int bar_top = static_cast<int>(0.22 * h);
  const int bar_height = std::max(1, static_cast<int>(0.17 * h));
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (const ColorSection& section : model_.sections()) {
    const int x0 = static_cast<int>(model_.x_of(static_cast<double>(section.start), width));
    const int x1 = static_cast<int>(model_.x_of(static_cast<double>(section.end), width));
    dc.SetBrush(wxBrush(wxColour(static_cast<unsigned char>(section.rgb[0]), static_cast<unsigned char>(section.rgb[1]),
                                 static_cast<unsigned char>(section.rgb[2]))));
    // Each section is at least 1 px wide, so very short sections still show.
    dc.DrawRectangle(x0, bar_top, std::max(1, x1 - x0), bar_height);
  }

  const bool dark = dark_appearance();
  const wxColour outline = dark ? *wxBLACK : *wxWHITE;
  const wxColour fill = dark ? *wxWHITE : *wxBLACK;
  const int x = static_cast<int>(std::lround(model_.x_of(static_cast<double>(model_.value()), width)));
  dc.SetPen(wxPen(outline));
  dc.SetBrush(wxBrush(fill));
  // The value line is 3 px wide, centred on x, and runs from the top to the bottom of the bar.
  dc.DrawRectangle(x - 1, 0, 3, bar_top + bar_height);
  const int tab = std::max(3, static_cast<int>(0.15 * h));
  // The tab's square is kept for hit testing in on_left_down, so clicks test against the last
  // painted position.
  tab_rect_ = wxRect(x - tab / 2, 0, tab, tab);
  dc.DrawRectangle(tab_rect_);

  const wxColour marker_colour = dark ? wxColour(155, 155, 155) : *wxBLACK;
  dc.SetPen(wxPen(marker_colour));
  for (MarkerKind kind : {MarkerKind::Stop, MarkerKind::ColorChange, MarkerKind::Jump, MarkerKind::Trim}) {
    const MarkerList& list = model_.markers(kind);
    if (!list.enabled) continue;
    // Each kind's stems end at its own depth below the middle, and its icons hang under that
    // point.
    const int bottom = static_cast<int>((0.5 + list.offset) * h);
    const wxBitmap& icon = marker_icons_[static_cast<std::size_t>(kind)];
    for (std::size_t stitch : list.stitches) {
      const int mx = static_cast<int>(std::lround(model_.x_of(static_cast<double>(stitch), width)));
      dc.DrawLine(mx, bar_top, mx, bottom);
      if (icon.IsOk()) dc.DrawBitmap(icon, mx - icon.GetWidth() / 2, bottom, true);
    }
  }
}

void SimulatorSlider::set_value_from_position(int x) {
  // This always notifies, even when the value is unchanged, unlike set_value.
  const std::size_t value = model_.value_at(x, GetClientSize().x);
  model_.set_value(value);
  Refresh(false);
  if (on_slider_changed) on_slider_changed(value);
}

void SimulatorSlider::on_left_down(wxMouseEvent& event) {
  if (model_.empty()) return;
  const double h = GetClientSize().y;
  const wxPoint position = event.GetPosition();
  wxRect grab = tab_rect_;
  // The tab's grab area reaches 2 px beyond its edges on every side.
  grab.Inflate(2);
  if (grab.Contains(position)) {
    // Grabbing the tab captures the mouse, so dragging continues outside the panel.
    if (!HasCapture()) CaptureMouse();
    set_value_from_position(position.x);
  } else if (position.y > 0.22 * h && position.y < 0.39 * h) {
    set_value_from_position(position.x);
  }
}

void SimulatorSlider::on_motion(wxMouseEvent& event) {
  // The tab moves only while the mouse is captured and the button is held.
  if (HasCapture() && event.LeftIsDown()) set_value_from_position(event.GetPosition().x);
}

void SimulatorSlider::on_left_up(wxMouseEvent& event) {
  if (!HasCapture()) return;
  // The capture is released before the final value is set from the release point.
  ReleaseMouse();
  set_value_from_position(event.GetPosition().x);
}

}  // namespace velunda::gui
