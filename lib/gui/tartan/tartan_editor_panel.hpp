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
#include "gui/presets_panel.hpp"
#include "gui/preview_renderer.hpp"
#include "gui/tartan/tartan_editor_model.hpp"
#include "stitches/tartan_fill.hpp"

class wxBoxSizer;
class wxCheckBox;
class wxChoice;
class wxNotebook;
class wxRadioBox;
class wxScrolledWindow;
class wxSpinCtrl;
class wxSpinCtrlDouble;
class wxTextCtrl;

namespace velunda::gui {

class SimulatorPanel;
class WarningPanel;

inline constexpr const char* TARTAN_HELP_URL = "https://velunda.org/docs/fill-tools/#tartan";

// The fill element's settings that the tartan fill itself does not use.
struct TartanElementChoices {
  bool fill_underlay = true;
  std::string bean_stitch_repeats = "0";
};

class TartanEditorPanel : public wxPanel, public PresetsOwner {
 public:
  // `shapes`: the outlines to preview (stitch coordinates); `fill`: the
  // element settings of the fill (row spacing, angle ...), whose pattern
  // settings the editor replaces.
  TartanEditorPanel(wxWindow* parent, SimulatorPanel* simulator, TartanEditorModel model,
                    std::vector<geos::Geometry> shapes, TartanFillParams fill, std::function<void()> on_apply = {},
                    std::function<void()> on_cancel = {}, TartanElementChoices choices = {});

  // The Underlay and Bean stitch repeats fields of the Embroidery Settings page.
  const TartanElementChoices& element_choices() const { return choices_; }
  // The thread unit of the Palette Code page (mm per register thread).
  double thread_unit() const;

  // Presets of the "tartan" suite hold the settings.
  nlohmann::json get_preset_data() override;
  void apply_preset_data(const nlohmann::json& data) override;
  std::string get_preset_suite_name() override { return "tartan"; }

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
  void show_output_settings();
  std::optional<StitchPlan> render();

  TartanEditorModel model_;
  std::vector<geos::Geometry> shapes_;
  TartanFillParams fill_;  // guarded by snapshot_mutex_ (the preview worker reads it)
  std::function<void()> on_apply_;
  std::function<void()> on_cancel_;
  TartanElementChoices choices_;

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
  wxSpinCtrlDouble* thread_unit_ = nullptr;
  wxWindow* element_settings_ = nullptr;
  wxWindow* svg_settings_ = nullptr;
  wxChoice* stitch_type_ = nullptr;
  // Row spacing, warp angle, weft angle of the separate elements.
  std::array<wxSpinCtrlDouble*, 3> svg_fields_{};
  wxSpinCtrl* svg_bean_repeats_ = nullptr;
  PresetsPanel* presets_ = nullptr;
  // Rotate, Scale, Offset X, Offset Y, minimum stripe width.
  std::array<wxSpinCtrlDouble*, 5> pattern_fields_{};

  std::mutex snapshot_mutex_;
  TartanSettings snapshot_;
  // Last, so that its worker is gone before the fields it reads.
  PreviewRenderer renderer_;
};

}  // namespace velunda::gui
