// LetteringPanel: the settings side of the lettering window (text, font
// chooser with filters, options, presets) over a LetteringModel, with the
// live preview of the lettering group in the split simulator window.
//
// Previews run on the PreviewRenderer's worker and rebuild the lettering
// group of the document under a lock; Apply first stops and joins the
// worker, so that the window thread rebuilds the group alone.
#pragma once

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <mutex>

#include "gui/lettering/lettering_model.hpp"
#include "gui/presets_panel.hpp"
#include "gui/preview_renderer.hpp"
#include "gui/simulator/simulator_panel.hpp"

class wxStaticBox;
class wxScrolledWindow;

namespace velunda::gui {

class LetteringPanel : public wxPanel, public PresetsOwner {
 public:
  struct Setup {
    host::Element group;
    double collapse_len_mm = 3.0;
    double min_stitch_len_mm = 0.1;
    // Called on Apply, before the window closes.
    std::function<void()> applied;
  };

  LetteringPanel(wxWindow* parent, SimulatorPanel* simulator, Setup setup,
                 std::vector<std::unique_ptr<lettering::Font>> fonts);
  ~LetteringPanel() override;

  // PresetsOwner.
  nlohmann::json get_preset_data() override { return model_.preset_data(); }
  void apply_preset_data(const nlohmann::json& data) override;
  std::string get_preset_suite_name() override { return "lettering"; }

  // "Apply and Quit": false (after telling the user) when the text cannot
  // be set with the chosen font; the window then stays open.
  bool apply();
  void cancel();

  // Asks the worker for a new preview.
  void update_preview();
  // Runs on the worker.
  std::optional<StitchPlan> render_stitch_plan();
  void on_stitch_plan_rendered(StitchPlan plan);

  // The controls change the model through these (the widgets' handlers
  // call them too).
  void on_font_changed();
  void on_filter_changed();
  void on_text_changed();

  LetteringModel& model() { return model_; }
  PreviewRenderer* renderer() { return renderer_.get(); }
  wxTextCtrl* text_editor() { return text_; }
  wxBitmapComboBox* font_chooser() { return font_chooser_; }
  wxSpinCtrl* scale_spinner() { return scale_; }
  wxSpinCtrlDouble* size_filter() { return size_filter_; }
  wxCheckBox* glyph_filter() { return glyph_filter_; }
  wxComboBox* category_filter() { return category_filter_; }
  wxComboBox* language_filter() { return language_filter_; }
  wxStaticText* coverage() { return coverage_; }
  wxStaticText* size_warning() { return size_warning_; }
  wxCheckBox* back_and_forth() { return back_and_forth_; }
  wxChoice* align_text() { return align_text_; }
  wxChoice* color_sort() { return color_sort_; }
  wxChoice* trim_option() { return trim_option_; }
  wxCheckBox* use_trim_symbols() { return trim_symbols_; }
  wxStaticText* description() { return description_; }
  wxStaticBox* filter_box() { return filter_box_; }
  PresetsPanel* presets() { return presets_; }
  // The text of the size line ("Height: 10.0mm Scale: 60% - 300% (...)").
  std::string size_line_text() const;

 private:
  wxWindow* make_options_page(wxWindow* parent);
  wxWindow* make_help_page(wxWindow* parent);
  void fill_font_chooser();
  void show_settings();
  void select_initial_font(const std::optional<std::string>& missing_font);
  void update_description();
  void wrap_description();
  // Shows or hides the warning about text too small for the font's style.
  void update_size_warning();
  FontFilters current_filters() const;

  LetteringModel model_;
  Setup setup_;
  SimulatorPanel* simulator_;
  std::unique_ptr<PreviewRenderer> renderer_;
  // Held while the group is rebuilt; guards the group, the fonts (they load
  // their glyphs on first use) and the snapshot below.
  std::mutex render_mutex_;
  std::mutex snapshot_mutex_;
  nlohmann::json snapshot_settings_;
  lettering::Font* snapshot_font_ = nullptr;
  bool showing_ = false;

  wxScrolledWindow* options_page_ = nullptr;
  wxStaticBox* filter_box_ = nullptr;
  wxSpinCtrlDouble* size_filter_ = nullptr;
  wxCheckBox* glyph_filter_ = nullptr;
  wxComboBox* category_filter_ = nullptr;
  wxComboBox* language_filter_ = nullptr;
  wxStaticText* coverage_ = nullptr;
  wxStaticText* size_warning_ = nullptr;
  wxBitmapComboBox* font_chooser_ = nullptr;
  wxStaticText* description_ = nullptr;
  wxStaticText* height_ = nullptr;
  wxStaticText* scale_range_ = nullptr;
  wxSpinCtrl* scale_ = nullptr;
  wxCheckBox* back_and_forth_ = nullptr;
  wxChoice* align_text_ = nullptr;
  wxChoice* color_sort_ = nullptr;
  wxChoice* trim_option_ = nullptr;
  wxCheckBox* trim_symbols_ = nullptr;
  wxTextCtrl* text_ = nullptr;
  PresetsPanel* presets_ = nullptr;
  wxButton* apply_button_ = nullptr;
};

}  // namespace velunda::gui
