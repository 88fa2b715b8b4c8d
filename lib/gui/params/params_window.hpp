// The parameter editor's windows: SettingsPanel, the settings panel of the
// "Embroidery Params" split window (warning panel, one notebook tab per
// element type and parameter group, presets, Cancel / Use Last Settings /
// Apply and Quit), and ParamsTabPanel, the view of one ParamsModel tab.
//
// Every edit goes to the model first; the widgets only show it. A preview
// is requested on every change: the model is copied into a PreviewSnapshot
// on the window thread and rendered by the panel's PreviewRenderer.
#pragma once

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui/params/params_model.hpp"
#include "gui/params/params_preview.hpp"
#include "gui/presets_panel.hpp"
#include "gui/preview_renderer.hpp"
#include "gui/simulator/simulator_panel.hpp"
#include "gui/warning_panel.hpp"

namespace velunda::gui {

class SettingsPanel;

class ParamsTabPanel : public wxScrolledWindow {
 public:
  ParamsTabPanel(wxWindow* parent, SettingsPanel& owner, ParamsModel& model, std::size_t index);

  // One parameter row: indicator, label, input (and its spin arrows or
  // Re-roll button), unit.
  struct Row {
    const Param* param = nullptr;
    wxButton* indicator = nullptr;
    wxStaticText* label = nullptr;
    wxWindow* input = nullptr;
    wxSpinButton* spin = nullptr;
    wxButton* reroll = nullptr;
    wxStaticText* unit = nullptr;
    std::vector<wxWindow*> windows() const;
  };

  std::size_t index() const { return index_; }
  // Shows the model's values, rows, enabled states and change marks.
  void refresh_values();
  void refresh_state();

  // For tests: the row of a parameter (null when none), the toggle box.
  Row* row(const std::string& name);
  // The first shown and enabled text field, or null.
  wxWindow* first_text_input();
  wxCheckBox* toggle() { return toggle_; }
  wxStaticText* description() { return description_; }

  // The same as the user's edits (tests drive them too).
  void edit_text(const std::string& name, const std::string& text);
  void click_toggle(bool checked);

 private:
  void build();
  void add_row(wxFlexGridSizer* grid, const Param& param);
  void set_widget_value(Row& row);
  void on_input_changed(Row& row, const std::string& value);
  void on_spin(Row& row, int direction);
  void mark_changed(wxButton* indicator);
  void show_check(Row& row);

  SettingsPanel& owner_;
  ParamsModel& model_;
  std::size_t index_;
  wxStaticText* description_ = nullptr;
  wxCheckBox* toggle_ = nullptr;
  wxButton* toggle_indicator_ = nullptr;
  wxFlexGridSizer* grid_ = nullptr;
  std::vector<std::unique_ptr<Row>> rows_;
  bool loading_ = false;
};

struct SettingsPanelOptions {
  double collapse_len_mm = 3.0;
  double min_stitch_len_mm = 0.1;
};

class SettingsPanel : public wxPanel, public PresetsOwner {
 public:
  SettingsPanel(wxWindow* parent, SimulatorPanel* simulator, ParamsModel& model, SettingsPanelOptions options);
  ~SettingsPanel() override;

  // Stops the preview, puts the document back as it was, writes the
  // touched parameters, stores "__LAST__" and closes the window. False
  // (after telling the user) while a typed value cannot be stored.
  bool apply();
  // Stops the preview and puts the document back as it was; then the
  // window's cancel.
  void cancel();
  void use_last();
  // Stops a rendering in progress and waits until the worker has left it
  // (the window thread is about to write to the document).
  void pause_preview();
  // Stops the worker for good and undoes the preview's writes.
  void shutdown_preview();

  nlohmann::json get_preset_data() override;
  void apply_preset_data(const nlohmann::json& data) override;

  // A change of the model: a new preview (and the tabs it touched).
  void changed(const std::vector<std::size_t>& tabs = {});
  void request_preview();
  // Puts the keyboard focus into the shown tab's first text field.
  void focus_first_input();

  wxNotebook& notebook() { return *notebook_; }
  // The tab's view, made on first use.
  ParamsTabPanel& tab_panel(std::size_t index);
  WarningPanel& warning_panel() { return *warning_; }
  PresetsPanel& presets() { return *presets_; }
  SimulatorPanel& simulator() { return *simulator_; }
  PreviewRenderer* renderer() { return renderer_.get(); }
  // Plans the simulator received from the preview.
  std::size_t previews_shown() const { return previews_shown_; }

 private:
  std::optional<StitchPlan> render_stitch_plan();
  void on_stitch_plan_rendered(StitchPlan plan);
  void show_failure(const std::string& message);
  wxWindow* frame();

  SimulatorPanel* simulator_;
  ParamsModel& model_;
  SettingsPanelOptions options_;
  WarningPanel* warning_ = nullptr;
  wxNotebook* notebook_ = nullptr;
  PresetsPanel* presets_ = nullptr;
  std::vector<wxPanel*> pages_;
  std::vector<ParamsTabPanel*> tab_panels_;
  std::size_t previews_shown_ = 0;

  AttributeJournal journal_;
  PreviewMemo memo_;
  std::mutex snapshot_mutex_;
  PreviewSnapshot snapshot_;
  // Last, so that its worker is gone before the fields it reads.
  std::unique_ptr<PreviewRenderer> renderer_;
};

}  // namespace velunda::gui
