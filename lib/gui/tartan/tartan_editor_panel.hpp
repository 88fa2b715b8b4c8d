// The tartan editor's settings panel, beside the simulator of a split
// window: the warp and weft stripe rows, the pattern fields and the code
// text, all over a TartanEditorModel. Every change asks the preview worker
// to sew the shapes' tartan fill anew; the worker uses copies of the shapes
// and the settings, never the document.
#pragma once

#include <wx/panel.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "geos/geometry.hpp"
#include "gui/preview_renderer.hpp"
#include "gui/tartan/tartan_editor_model.hpp"
#include "stitches/tartan_fill.hpp"

class wxBoxSizer;
class wxCheckBox;
class wxNotebook;
class wxRadioBox;
class wxScrolledWindow;
class wxSpinCtrlDouble;
class wxTextCtrl;

namespace velunda::gui {

class SimulatorPanel;
class WarningPanel;

class TartanEditorPanel : public wxPanel {
 public:
  // `shapes`: the outlines to preview (stitch coordinates); `fill`: the
  // element settings of the fill (row spacing, angle ...), whose pattern
  // settings the editor replaces.
  TartanEditorPanel(wxWindow* parent, SimulatorPanel* simulator, TartanEditorModel model,
                    std::vector<geos::Geometry> shapes, TartanFillParams fill, std::function<void()> on_apply = {},
                    std::function<void()> on_cancel = {});

  TartanEditorModel& model() { return model_; }
  // The fill's settings as the Embroidery Settings page shows them.
  TartanFillParams fill_params() {
    std::lock_guard<std::mutex> lock(snapshot_mutex_);
    return fill_;
  }
  // After changing the model from outside: rows and fields shown again,
  // preview requested.
  void refresh();
  void update_preview();
  // What the Apply and Cancel buttons do.
  void apply() {
    if (on_apply_) on_apply_();
  }
  void cancel() {
    if (on_cancel_) on_cancel_();
  }

  // Previews delivered to the simulator, and the stitch count of the last.
  std::atomic<int> previews_shown{0};
  std::size_t last_preview_stitches = 0;
  std::vector<std::string> last_preview_colors;  // #RRGGBB, per colour block
  WarningPanel* warning_panel() { return warning_; }

 private:
  void build_rows();
  void add_row(wxScrolledWindow* list, TartanColumn column, std::size_t index);
  void changed();
  std::optional<StitchPlan> render();

  TartanEditorModel model_;
  std::vector<geos::Geometry> shapes_;
  TartanFillParams fill_;  // guarded by snapshot_mutex_ (the preview worker reads it)
  std::function<void()> on_apply_;
  std::function<void()> on_cancel_;

  SimulatorPanel* simulator_;
  WarningPanel* warning_ = nullptr;
  wxScrolledWindow* warp_list_ = nullptr;
  wxScrolledWindow* weft_list_ = nullptr;
  wxWindow* weft_add_ = nullptr;
  wxWindow* weft_title_ = nullptr;
  wxTextCtrl* code_ = nullptr;
  wxCheckBox* symmetry_ = nullptr;
  wxCheckBox* equal_ = nullptr;
  wxRadioBox* output_ = nullptr;  // "Embroidery Element" or "SVG Elements"
  // Rotate, Scale, Offset X, Offset Y, minimum stripe width.
  std::array<wxSpinCtrlDouble*, 5> pattern_fields_{};

  std::mutex snapshot_mutex_;
  TartanSettings snapshot_;
  // Last, so that its worker is gone before the fields it reads.
  PreviewRenderer renderer_;
};

}  // namespace velunda::gui
