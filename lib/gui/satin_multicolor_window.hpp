// The settings panel of the "Velunda Multicolor Satin" window: general
// settings and one row per colour stripe, a live preview of the coloured
// copies in the split simulator window, and Apply and Cancel.
//
// The panel edits a SatinMulticolorSettings; what the settings mean (the
// equal widths, the total width, the copies and their stitches) comes from
// the command through MulticolorSatinHooks.
#pragma once

#include <wx/panel.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "extensions/satin_multicolor_stripes.hpp"
#include "stitch_plan/stitch_plan.hpp"

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxNotebook;
class wxSpinCtrlDouble;
class wxStaticText;
class wxTextCtrl;

namespace velunda::gui {

class PreviewRenderer;
class SimulatorPanel;
class WarningPanel;

struct MulticolorSatinHooks {
  // Sets equal widths and margins (when equidistant); returns the largest
  // width one colour may have.
  std::function<double(SatinMulticolorSettings&)> equalize;
  std::function<double(const SatinMulticolorSettings&)> total_width;
  // Runs on the preview worker: makes the copies and stitches them; the
  // copies that could not be stitched are described in `warnings`.
  std::function<std::optional<StitchPlan>(const SatinMulticolorSettings&, std::vector<std::string>& warnings)> render;
  // Window thread, the preview stopped.
  std::function<void(const SatinMulticolorSettings&)> apply;
  std::function<void()> cancel;
};

class MulticolorSatinPanel : public wxPanel {
 public:
  MulticolorSatinPanel(wxWindow* parent, SimulatorPanel* simulator, SatinMulticolorSettings initial,
                       MulticolorSatinHooks hooks);
  ~MulticolorSatinPanel() override;

  const SatinMulticolorSettings& settings() const { return settings_; }

  // What the controls do.
  void add_color();
  void remove_color(std::size_t index);
  void move_color_up(std::size_t index);
  void set_color(std::size_t index, const std::string& html_colour);
  void set_equidistant(bool on);
  void set_monochrome_width(double width);
  void set_stripe(std::size_t index, double width, double margin);
  void apply();
  void cancel();
  // Stops the preview worker for good (before the window goes).
  void shutdown_preview();

  std::string total_width_text() const;
  bool total_width_too_large() const;
  std::string warning_text() const;
  std::size_t previews_shown() const { return previews_shown_; }
  wxNotebook& notebook() { return *notebook_; }
  wxSpinCtrlDouble& monochrome_field() { return *monochrome_; }
  // The controls of one colour row.
  struct Row {
    wxButton* up = nullptr;
    wxWindow* colour = nullptr;
    wxSpinCtrlDouble* width = nullptr;
    wxSpinCtrlDouble* margin = nullptr;
    wxButton* remove = nullptr;
  };
  const std::vector<Row>& rows() const { return rows_; }

 private:
  void build_rows();
  void read_general_settings();
  // Equal widths, the fields' states and the total, then a new preview.
  void changed();
  void refresh_fields();
  void request_preview();
  std::optional<StitchPlan> render();
  void on_rendered(StitchPlan plan);
  void show_warning(const std::string& message);

  SimulatorPanel* simulator_;
  SatinMulticolorSettings settings_;
  MulticolorSatinHooks hooks_;

  WarningPanel* warning_;
  wxNotebook* notebook_;
  wxCheckBox* equidistant_;
  wxSpinCtrlDouble* monochrome_;
  wxSpinCtrlDouble* overflow_left_;
  wxSpinCtrlDouble* overflow_right_;
  wxSpinCtrlDouble* pull_compensation_;
  wxTextCtrl* seed_;
  wxCheckBox* keep_original_;
  wxCheckBox* adjust_underlay_;
  wxStaticText* total_;
  wxWindow* rows_panel_;
  wxBoxSizer* rows_sizer_;
  std::vector<Row> rows_;

  std::unique_ptr<PreviewRenderer> renderer_;
  std::mutex snapshot_mutex_;
  SatinMulticolorSettings snapshot_;
  std::vector<std::string> warnings_;
  std::size_t previews_shown_ = 0;
  bool closing_ = false;
};

}  // namespace velunda::gui
