// DrawingPanel: paints the stitch plan of a Simulation up to the current
// stitch and plays it over time.
//
// The stitches shown are kept on an off-screen canvas that only grows while
// playing forwards, so a frame draws just the new stitches. Snapshots of the
// canvas at regular stitch counts, made while the window is idle, let a
// jump to any stitch redraw at most one snapshot's worth of stitches. Any
// change of view (zoom, pan, size, colours, toggles) starts the canvas and
// the snapshots afresh.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "gui/simulator/simulation.hpp"

namespace velunda::gui {

// The view panel's toggles that the drawing reads when painting.
struct ViewState {
  bool show_npp = false;
  bool show_jumps = false;
  bool show_crosshair = true;
  bool show_page = true;
};

class DrawingPanel : public wxPanel {
 public:
  DrawingPanel(wxWindow* parent, ViewState& view);
  ~DrawingPanel() override;

  void load(const StitchPlan& plan);
  void clear();
  void go();
  void stop();
  bool playing() const { return timer_.IsRunning(); }
  void set_speed(int speed);
  void forward();
  void reverse();
  void restart();
  void one_stitch_forward();
  void one_stitch_backward();
  void set_current_stitch(double stitch);
  void set_page_specs(std::optional<PageSpecs> specs);
  // Absent: the page colour (or white).
  void set_background_color(std::optional<wxColour> colour);
  std::optional<wxColour> background_color() const { return background_; }
  void set_show_page(bool show);
  // Pen widths follow the user settings again.
  void update_pen_size();
  // The view toggles changed: repaint everything.
  void view_changed();

  Simulation& simulation() { return simulation_; }
  const Simulation& simulation() const { return simulation_; }

  // Told on the window thread.
  std::function<void(std::size_t stitch, StitchCommand command)> on_current_stitch;
  std::function<void()> on_start;
  std::function<void()> on_stop;
  std::function<void()> on_load;

  // One animation frame as the timer would do it (tests, benchmarks).
  void animation_tick();
  // Builds every snapshot now instead of when idle (benchmarks).
  void build_snapshots();
  // Paints the panel to a bitmap the size of the panel.
  wxBitmap render_to_bitmap();
  // How many times the panel was painted on screen.
  std::size_t frames_painted() const { return frames_painted_; }

 private:
  struct Snapshot {
    std::size_t count;
    wxBitmap bitmap;
  };

  void on_paint(wxPaintEvent& event);
  void on_size(wxSizeEvent& event);
  void on_idle(wxIdleEvent& event);
  void on_left_down(wxMouseEvent& event);
  void on_left_up(wxMouseEvent& event);
  void on_motion(wxMouseEvent& event);
  void on_capture_lost(wxMouseCaptureLostEvent& event);
  void on_wheel(wxMouseEvent& event);
  void end_drag();

  void show_current_stitch();
  void write_status(int field, const wxString& text);
  void invalidate_canvas();
  wxColour page_background() const;
  // Brings the canvas to the stitches shown.
  void update_canvas(std::size_t count);
  void paint_background(wxBitmap& bitmap) const;
  void draw_stitches(wxBitmap& bitmap, std::size_t from, std::size_t to) const;
  void paint_overlay(wxDC& dc, std::size_t count) const;
  void paint(wxDC& dc);

  ViewState& view_;
  Simulation simulation_;
  wxTimer timer_;
  std::chrono::steady_clock::time_point last_frame_{};
  bool first_tick_ = true;
  std::optional<PageSpecs> page_specs_;
  std::optional<wxColour> background_;
  double line_width_ = 0;
  double npp_size_ = 0;

  wxBitmap canvas_;
  std::size_t canvas_count_ = 0;
  bool canvas_valid_ = false;
  std::vector<Snapshot> snapshots_;
  std::size_t snapshot_step_ = 0;
  wxBitmap builder_;
  std::size_t builder_count_ = 0;

  std::size_t frames_painted_ = 0;
  bool dragging_ = false;
  wxPoint drag_start_;
  wxPoint drag_offset_;
};

}  // namespace velunda::gui
