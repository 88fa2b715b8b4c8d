/*
 * Draws a stitch simulation into a cached canvas bitmap and animates it with a timer. Simulation
 * holds the stitches, pan, zoom and current position. Each paint brings the canvas up to the shown
 * stitch count by drawing only the missing stitches, or by rewinding to the nearest earlier
 * snapshot. Idle time fills a separate builder bitmap and copies it every snapshot_step_ stitches.
 * Any change of size, pan, zoom, page, colours or pen discards the canvas and all snapshots. Timer
 * ticks advance by the real elapsed time and report the current stitch through the callbacks.
 */
#include "gui/simulator/drawing_panel.hpp"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "gui/colors.hpp"
#include "i18n.hpp"
#include "utils/settings.hpp"
#include "utils/units.hpp"

namespace velunda::gui {

namespace {

// Snapshots are at least this many stitches apart (about 10 ms of drawing)
// and never more than MAX_SNAPSHOTS.
constexpr std::size_t MIN_SNAPSHOT_STEP = 8000;
constexpr std::size_t MAX_SNAPSHOTS = 32;

}  // namespace

DrawingPanel::DrawingPanel(wxWindow* parent, ViewState& view)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 300), wxBORDER_SUNKEN | wxWANTS_CHARS),
      view_(view),
      timer_(this) {
  SetMinSize(wxSize(300, 300));
  // wxAutoBufferedPaintDC in on_paint needs this style, and it stops the background being erased
  // before each paint.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  update_pen_size();
  Bind(wxEVT_PAINT, &DrawingPanel::on_paint, this);
  Bind(wxEVT_SIZE, &DrawingPanel::on_size, this);
  Bind(wxEVT_IDLE, &DrawingPanel::on_idle, this);
  Bind(wxEVT_LEFT_DOWN, &DrawingPanel::on_left_down, this);
  Bind(wxEVT_LEFT_UP, &DrawingPanel::on_left_up, this);
  Bind(wxEVT_MOTION, &DrawingPanel::on_motion, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &DrawingPanel::on_capture_lost, this);
  Bind(wxEVT_MOUSEWHEEL, &DrawingPanel::on_wheel, this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { animation_tick(); });
}

DrawingPanel::~DrawingPanel() {
  // Stopping the timer here keeps animation_tick from running on a panel being destroyed.
  timer_.Stop();
  if (HasCapture()) ReleaseMouse();
}

void DrawingPanel::update_pen_size() {
  // The settings are in millimetres and are scaled into drawing units, matching the zoom /
  // DRAWING_DENSITY scale in draw_stitches. Cached bitmaps used the old widths, so they are
  // discarded.
  line_width_ = global_settings().get<double>("simulator_line_width", 0.1) * PIXELS_PER_MM * DRAWING_DENSITY;
  npp_size_ = global_settings().get<double>("simulator_npp_size", 0.5) * PIXELS_PER_MM * DRAWING_DENSITY;
  invalidate_canvas();
}

void DrawingPanel::view_changed() { invalidate_canvas(); }

wxColour DrawingPanel::page_background() const {
  // An explicit background wins over the page colour, which wins over white.
  if (background_) return *background_;
  if (page_specs_) return to_wx_colour(page_specs_->page_color, *wxWHITE);
  return *wxWHITE;
}

void DrawingPanel::load(const StitchPlan& plan) {
  stop();
  simulation_.load(plan, from_wx_colour(page_background()));
  const wxSize size = GetClientSize();
  simulation_.fit_view(size.x, size.y);
  invalidate_canvas();
  // The plan starts at stitch 0, and go() then starts playing it.
  simulation_.set_current_stitch(0);
  const auto [width_mm, height_mm] = std::pair(simulation_.counts().width_mm, simulation_.counts().height_mm);
  char dimensions[64];
  std::snprintf(dimensions, sizeof dimensions, "%.2f x %.2f", width_mm, height_mm);
  write_status(1, wxString::FromUTF8(format_text(_("Dimensions: %s"), {dimensions})));
  show_current_stitch();
  // on_load runs before go(), so a listener is set up before on_start fires.
  if (on_load) on_load();
  go();
}

void DrawingPanel::clear() {
  stop();
  simulation_.clear();
  invalidate_canvas();
  Refresh();
}

void DrawingPanel::go() {
  if (!simulation_.loaded()) return;
  // Calling go() again while the timer runs does not reset first_tick_; it only draws one tick at
  // once.
  if (!timer_.IsRunning()) {
    first_tick_ = true;
    timer_.Start(FRAME_PERIOD_MS);
  }
  animation_tick();
  if (on_start) on_start();
}

void DrawingPanel::stop() {
  timer_.Stop();
  if (on_stop) on_stop();
}

void DrawingPanel::set_speed(int speed) { simulation_.speed = speed; }

void DrawingPanel::forward() { simulation_.direction = 1; }

void DrawingPanel::reverse() { simulation_.direction = -1; }

void DrawingPanel::restart() {
  if (simulation_.direction > 0) {
    set_current_stitch(1);
  } else {
    set_current_stitch(static_cast<double>(simulation_.num_stitches()));
  }
  go();
}

// Flooring makes a fractional animation position step to a whole stitch. For example, 12.6 moves
// forward to 13 and backward to 11.
void DrawingPanel::one_stitch_forward() { set_current_stitch(std::floor(simulation_.current_stitch()) + 1); }

void DrawingPanel::one_stitch_backward() { set_current_stitch(std::floor(simulation_.current_stitch()) - 1); }

void DrawingPanel::set_current_stitch(double stitch) {
  if (!simulation_.loaded()) return;
  const bool end = simulation_.set_current_stitch(stitch);
  show_current_stitch();
  // set_current_stitch returns true at the end of the plan, and playback stops there.
  if (end && playing()) stop();
}

void DrawingPanel::animation_tick() {
  if (!simulation_.loaded()) return;
  const auto now = std::chrono::steady_clock::now();
  // The first tick after a start counts as one frame period, so the stale last_frame_ from an
  // earlier run is ignored. Later ticks use the measured time, which keeps the speed steady when
  // frames come late.
  double elapsed = FRAME_PERIOD_MS / 1000.0;
  if (!first_tick_) elapsed = std::chrono::duration<double>(now - last_frame_).count();
  first_tick_ = false;
  last_frame_ = now;
  const bool end = simulation_.advance(elapsed);
  show_current_stitch();
  if (end) stop();
}

void DrawingPanel::show_current_stitch() {
  // Callbacks and the status bar see the integer stitch, while the animation keeps a fractional
  // one.
  const std::size_t stitch = static_cast<std::size_t>(std::floor(simulation_.current_stitch()));
  const StitchCommand command = simulation_.command_at(stitch);
  if (on_current_stitch) on_current_stitch(stitch, command);
  write_status(2, wxString::FromUTF8(format_text(_("Command: %s"), {_(command_name(command))})));
  Refresh(false);
}

void DrawingPanel::write_status(int field, const wxString& text) {
  // Nothing is written when the top-level window is not a wxFrame, has no status bar, or has too
  // few fields.
  auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(this));
  if (frame == nullptr) return;
  wxStatusBar* bar = frame->GetStatusBar();
  if (bar != nullptr && bar->GetFieldsCount() > field) bar->SetStatusText(text, field);
}

void DrawingPanel::set_page_specs(std::optional<PageSpecs> specs) {
  page_specs_ = std::move(specs);
  invalidate_canvas();
}

void DrawingPanel::set_background_color(std::optional<wxColour> colour) {
  background_ = colour;
  invalidate_canvas();
}

void DrawingPanel::set_show_page(bool show) {
  view_.show_page = show;
  invalidate_canvas();
}

void DrawingPanel::invalidate_canvas() {
  canvas_valid_ = false;
  canvas_count_ = 0;
  snapshots_.clear();
  builder_ = wxBitmap();
  builder_count_ = 0;
  const std::size_t n = simulation_.num_stitches();
  // This is the ceiling of n / 32, but never less than 8000. Example: 400000 stitches gives a step
  // of 12500 and 32 snapshots, while 100000 stitches gives 8000 and 12 snapshots.
  snapshot_step_ = std::max(MIN_SNAPSHOT_STEP, (n + MAX_SNAPSHOTS - 1) / MAX_SNAPSHOTS);
  Refresh(false);
}

void DrawingPanel::paint_background(wxBitmap& bitmap) const {
  wxMemoryDC dc(bitmap);
  // Without page specs, or with the page hidden, the bitmap is only filled with the background
  // colour.
  const bool page = page_specs_ && view_.show_page;
  const wxColour panel_colour = page ? to_wx_colour(page_specs_->desk_color, *wxWHITE) : page_background();
  dc.SetBackground(wxBrush(panel_colour));
  dc.Clear();
  if (!page) return;
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  gc->Translate(simulation_.pan.x, simulation_.pan.y);
  // The page is scaled by zoom alone, while the stitches are also divided by DRAWING_DENSITY.
  gc->Scale(simulation_.zoom, simulation_.zoom);
  const PageSpecs& specs = *page_specs_;
  const wxColour border = to_wx_colour(specs.border_color, *wxBLACK);
  const double x = -specs.min_x;
  const double y = -specs.min_y;
  if (specs.show_page_shadow) {
    gc->SetPen(*wxTRANSPARENT_PEN);
    // The shadow is the border colour at alpha 65, drawn 4 units down and right of the page.
    gc->SetBrush(wxBrush(wxColour(border.Red(), border.Green(), border.Blue(), 65)));
    gc->DrawRoundedRectangle(x + 4, y + 4, specs.width, specs.height, 1);
  }
  gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(border).Width(1).Join(wxJOIN_MITER)));
  gc->SetBrush(wxBrush(background_ ? *background_ : to_wx_colour(specs.page_color, *wxWHITE)));
  gc->DrawRectangle(x, y, specs.width, specs.height);
}

void DrawingPanel::draw_stitches(wxBitmap& bitmap, std::size_t from, std::size_t to) const {
  // [from, to) is a half-open range of stitch indices across all blocks.
  if (from >= to) return;
  wxMemoryDC dc(bitmap);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  gc->Translate(simulation_.pan.x, simulation_.pan.y);
  gc->Scale(simulation_.zoom / DRAWING_DENSITY, simulation_.zoom / DRAWING_DENSITY);
  const auto& blocks = simulation_.blocks();
  const auto& starts = simulation_.block_starts();
  // The loop starts at the block holding from and ends at the first block that starts at or after
  // to.
  for (std::size_t b = simulation_.block_of(from); b < blocks.size() && starts[b] < to; ++b) {
    const StitchBlock& block = blocks[b];
    const std::size_t start = starts[b];
    const std::size_t first = std::max(from, start);
    const std::size_t last = std::min(to, start + block.points.size());
    const wxColour colour = to_wx_colour(block.color);
    wxGraphicsPath lines = gc->CreatePath();
    bool open = false;
    for (std::size_t i = first; i < last; ++i) {
      const Point& p = block.points[i - start];
      // Where connects is false the path breaks. The next line that connects first moves to the
      // point before it.
      if (simulation_.connects(i, view_.show_jumps)) {
        if (!open) {
          const Point& q = block.points[i - start - 1];
          lines.MoveToPoint(q.x, q.y);
        }
        lines.AddLineToPoint(p.x, p.y);
        open = true;
      } else {
        open = false;
      }
    }
    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(colour).Width(line_width_).Cap(wxCAP_ROUND).Join(wxJOIN_ROUND)));
    gc->StrokePath(lines);
    if (view_.show_npp) {
      wxGraphicsPath dots = gc->CreatePath();
      for (std::size_t i = first; i < last; ++i) {
        const Point& p = block.points[i - start];
        dots.MoveToPoint(p.x, p.y);
        // A near-zero segment with a round cap draws a dot npp_size_ wide at each needle point.
        dots.AddLineToPoint(p.x + 0.001, p.y);
      }
      gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(colour).Width(npp_size_).Cap(wxCAP_ROUND)));
      gc->StrokePath(dots);
    }
  }
}

void DrawingPanel::update_canvas(std::size_t count) {
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  // A new or resized canvas starts as a bare background with no stitches.
  if (!canvas_valid_ || canvas_.GetWidth() != size.x || canvas_.GetHeight() != size.y) {
    canvas_ = wxBitmap(size.x, size.y, 24);
    paint_background(canvas_);
    canvas_count_ = 0;
    canvas_valid_ = true;
  }
  // Start from the latest snapshot that does not pass the target when it
  // saves drawing: always when going back, and when it lies ahead.
  const Snapshot* best = nullptr;
  for (const Snapshot& snapshot : snapshots_) {
    if (snapshot.count <= count && (best == nullptr || snapshot.count > best->count)) best = &snapshot;
  }
  // Drawn stitches cannot be erased, so a lower count forces a rewind. A snapshot ahead of the
  // canvas also saves drawing. Example: with the canvas at 3000, snapshots at 8000 and 16000, and
  // a target of 17000, the 16000 snapshot is copied and 1000 stitches are drawn.
  if (count < canvas_count_ || (best != nullptr && best->count > canvas_count_)) {
    if (best != nullptr) {
      // A sub-bitmap copy keeps the snapshot unchanged by later drawing on the canvas.
      canvas_ = best->bitmap.GetSubBitmap(wxRect(0, 0, size.x, size.y));
      canvas_count_ = best->count;
    } else {
      paint_background(canvas_);
      canvas_count_ = 0;
    }
  }
  draw_stitches(canvas_, canvas_count_, count);
  canvas_count_ = count;
}

void DrawingPanel::on_idle(wxIdleEvent& event) {
  const std::size_t n = simulation_.num_stitches();
  // No snapshot is built while dragging or before a canvas exists. None is built either when less
  // than one full step remains.
  if (!simulation_.loaded() || !canvas_valid_ || dragging_ || builder_count_ + snapshot_step_ > n) return;
  const wxSize size = GetClientSize();
  // The builder is reset by invalidate_canvas and is created again here on the next idle pass.
  if (!builder_.IsOk()) {
    builder_ = wxBitmap(size.x, size.y, 24);
    paint_background(builder_);
    builder_count_ = 0;
  }
  const std::size_t next = builder_count_ + snapshot_step_;
  draw_stitches(builder_, builder_count_, next);
  builder_count_ = next;
  snapshots_.push_back({next, builder_.GetSubBitmap(wxRect(0, 0, size.x, size.y))});
  // RequestMore asks for another idle event while at least one full step remains.
  if (builder_count_ + snapshot_step_ <= n) event.RequestMore();
}

void DrawingPanel::build_snapshots() {
  while (simulation_.loaded() && canvas_valid_ && builder_count_ + snapshot_step_ <= simulation_.num_stitches()) {
    wxIdleEvent idle;
    on_idle(idle);
  }
}

void DrawingPanel::paint_overlay(wxDC& dc, std::size_t count) const {
  const wxSize size = GetClientSize();
  const wxPen grey(wxColour(128, 128, 128), 1);
  if (view_.show_crosshair && count > 0) {
    // The crosshair follows the drag offset, so it moves with the canvas picture.
    if (auto point = simulation_.point_of(count)) {
      const Point screen = simulation_.design_to_screen(*point);
      const int x = static_cast<int>(std::lround(screen.x)) + drag_offset_.x;
      const int y = static_cast<int>(std::lround(screen.y)) + drag_offset_.y;
      dc.SetPen(grey);
      dc.DrawLine(x - 10, y, x + 11, y);
      dc.DrawLine(x, y - 10, x, y + 11);
    }
  }
  const std::optional<ScaleBar> bar = scale_bar(simulation_.zoom, size.x);
  if (!bar) return;
  // The bar sits 20 px from the left and 30 px above the bottom. Its ticks are 6 px high at the
  // ends and 3 px high in the middle.
  const int left = 20;
  const int y = size.y - 30;
  const int right = left + static_cast<int>(std::lround(bar->pixels));
  const int middle = (left + right) / 2;
  dc.SetPen(grey);
  dc.DrawLine(left, y, right, y);
  dc.DrawLine(left, y, left, y - 6);
  dc.DrawLine(right, y, right, y - 6);
  dc.DrawLine(middle, y, middle, y - 3);
  dc.SetFont(wxFontInfo(12));
  dc.SetTextForeground(*wxBLACK);
  char length[32];
  // %g drops trailing zeros from the length.
  std::snprintf(length, sizeof length, "%g", bar->millimetres);
  dc.DrawText(wxString::FromUTF8(format_text(_("%s mm"), {length})), left, size.y - 25);
}

void DrawingPanel::paint(wxDC& dc) {
  if (!simulation_.loaded()) {
    dc.SetBackground(wxBrush(page_background()));
    dc.Clear();
    return;
  }
  const std::size_t count = simulation_.shown_stitches();
  update_canvas(count);
  // A dragged canvas leaves part of the panel uncovered, so that part is cleared to the desk or
  // page colour first.
  if (drag_offset_ != wxPoint(0, 0)) {
    dc.SetBackground(wxBrush(page_specs_ && view_.show_page ? to_wx_colour(page_specs_->desk_color, *wxWHITE)
                                                            : page_background()));
    dc.Clear();
  }
  if (canvas_.IsOk()) dc.DrawBitmap(canvas_, drag_offset_.x, drag_offset_.y);
  paint_overlay(dc, count);
}

void DrawingPanel::on_paint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  paint(dc);
  ++frames_painted_;
}

wxBitmap DrawingPanel::render_to_bitmap() {
  const wxSize size = GetClientSize();
  // The bitmap is at least 1 x 1, so a hidden or unsized panel still gives a valid bitmap.
  wxBitmap bitmap(std::max(size.x, 1), std::max(size.y, 1), 24);
  wxMemoryDC dc(bitmap);
  paint(dc);
  // Deselecting the bitmap from the memory DC lets the caller use it.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

void DrawingPanel::on_size(wxSizeEvent& event) {
  // Skip lets the default size handling run as well.
  event.Skip();
  if (simulation_.loaded()) {
    const wxSize size = GetClientSize();
    simulation_.fit_view(size.x, size.y);
  }
  invalidate_canvas();
}

void DrawingPanel::on_left_down(wxMouseEvent& event) {
  event.Skip();
  if (!simulation_.loaded()) return;
  // Capturing the mouse keeps motion and release events arriving when the pointer leaves the
  // panel.
  if (!HasCapture()) CaptureMouse();
  dragging_ = true;
  drag_start_ = event.GetPosition();
  drag_offset_ = {0, 0};
}

void DrawingPanel::on_motion(wxMouseEvent& event) {
  if (!dragging_ || !event.LeftIsDown()) return;
  // The canvas moves as a picture while dragging; it is drawn afresh at the
  // new pan when the drag ends.
  drag_offset_ = event.GetPosition() - drag_start_;
  Refresh(false);
}

void DrawingPanel::on_left_up(wxMouseEvent& event) {
  if (HasCapture()) ReleaseMouse();
  if (!dragging_) return;
  drag_offset_ = event.GetPosition() - drag_start_;
  end_drag();
}

// Losing capture ends the drag with the last offset seen in on_motion.
void DrawingPanel::on_capture_lost(wxMouseCaptureLostEvent&) { end_drag(); }

void DrawingPanel::end_drag() {
  if (!dragging_) return;
  dragging_ = false;
  // The drag offset goes into the pan only once, at the end. The canvas is then redrawn at the new
  // pan.
  simulation_.pan += Point(drag_offset_.x, drag_offset_.y);
  drag_offset_ = {0, 0};
  invalidate_canvas();
}

void DrawingPanel::on_wheel(wxMouseEvent& event) {
  if (!simulation_.loaded() || event.GetWheelRotation() == 0) return;
  // Each wheel event zooms by a fixed 3% whatever its rotation amount, and the point under the
  // cursor stays put.
  const double factor = event.GetWheelRotation() > 0 ? 1.03 : 0.97;
  simulation_.zoom_at(factor, Point(event.GetPosition().x, event.GetPosition().y));
  invalidate_canvas();
}

}  // namespace velunda::gui
