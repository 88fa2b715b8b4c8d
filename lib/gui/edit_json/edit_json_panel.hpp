// LetteringEditJsonPanel: the font description editor's settings side (the
// font, a text before and after, and five pages of font.json values with
// the glyph advance and kerning lists) over a FontJsonModel, with a live
// stitched preview of the glyph or pair being edited.
#pragma once

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dataview.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <mutex>

#include "gui/edit_json/font_json_model.hpp"
#include "gui/preview_renderer.hpp"
#include "gui/simulator/simulator_panel.hpp"
#include "gui/warning_panel.hpp"

namespace velunda::gui {

// A list whose last column alone can be edited, and only with a number:
// any other text keeps the previous value.
class EditableListCtrl : public wxDataViewListCtrl {
 public:
  EditableListCtrl(wxWindow* parent, const std::vector<std::string>& columns, bool first_column_toggles);
  // Called with the row and the new number after a valid edit.
  std::function<void(unsigned row, double value)> edited;
  // Called with the row and the new state of the first column's check box.
  std::function<void(unsigned row, bool checked)> toggled;
  // What an edit of the last column does with `text` (tests call it too):
  // false when the text is no number.
  bool edit_last_column(unsigned row, const std::string& text);
};

// A drop-down that completes typed text with the first item beginning with
// it, selecting the completed rest so that typing on replaces it.
class PromptingComboBox : public wxComboBox {
 public:
  PromptingComboBox(wxWindow* parent, const wxArrayString& items);

 private:
  void on_text(wxCommandEvent& event);
  void on_key(wxKeyEvent& event);
  bool ignore_ = false;
};

class LetteringEditJsonPanel : public wxPanel {
 public:
  struct Setup {
    host::Element layer;
    double collapse_len_mm = 3.0;
    double min_stitch_len_mm = 0.1;
  };

  LetteringEditJsonPanel(wxWindow* parent, SimulatorPanel* simulator, Setup setup,
                         std::vector<std::unique_ptr<lettering::Font>> fonts);
  ~LetteringEditJsonPanel() override;

  void on_font_changed();
  void update_preview();
  std::optional<StitchPlan> render_stitch_plan();
  // Writes font.json and closes; the window closes after an error too
  // (after telling the user). Returns whether the file was written.
  bool apply();
  void cancel();

  FontJsonModel* model() { return model_.get(); }
  PreviewRenderer* renderer() { return renderer_.get(); }
  WarningPanel* warning() { return warning_; }
  wxBitmapComboBox* font_chooser() { return font_chooser_; }
  wxNotebook* pages() { return pages_; }
  EditableListCtrl* glyph_list() { return glyph_list_; }
  EditableListCtrl* kerning_list() { return kerning_list_; }
  PromptingComboBox* kerning_filter() { return kerning_filter_; }
  wxTextCtrl* combine_indices() { return combine_indices_; }
  wxSpinCtrlDouble* default_advance() { return default_advance_; }
  wxTextCtrl* text_before() { return text_before_; }
  wxTextCtrl* text_after() { return text_after_; }

  void fill_kerning_list();
  void fill_glyph_list();

 private:
  wxWindow* make_settings_page(wxWindow* parent);
  wxWindow* make_help_page(wxWindow* parent);
  void fill_fields();
  void check_file();
  void set_value(const char* key, nlohmann::json value, bool preview);

  std::vector<std::unique_ptr<lettering::Font>> fonts_;
  Setup setup_;
  SimulatorPanel* simulator_;
  std::unique_ptr<FontJsonModel> model_;
  std::unique_ptr<PreviewRenderer> renderer_;
  std::mutex render_mutex_;
  std::mutex snapshot_mutex_;
  std::shared_ptr<const FontJsonModel> snapshot_;
  std::string snapshot_before_, snapshot_after_, snapshot_names_;
  int preview_page_ = 4;
  bool filling_ = false;

  WarningPanel* warning_ = nullptr;
  wxBitmapComboBox* font_chooser_ = nullptr;
  wxTextCtrl* text_before_ = nullptr;
  wxTextCtrl* text_after_ = nullptr;
  wxNotebook* pages_ = nullptr;
  wxTextCtrl* name_ = nullptr;
  wxTextCtrl* description_ = nullptr;
  wxChoice* default_variant_ = nullptr;
  wxChoice* text_direction_ = nullptr;
  wxListBox* keywords_ = nullptr;
  wxTextCtrl* default_glyph_ = nullptr;
  wxCheckBox* auto_satin_ = nullptr;
  wxChoice* letter_case_ = nullptr;
  wxCheckBox* reversible_ = nullptr;
  wxCheckBox* sortable_ = nullptr;
  wxTextCtrl* combine_indices_ = nullptr;
  wxSpinCtrlDouble* size_ = nullptr;
  wxSpinCtrlDouble* min_scale_ = nullptr;
  wxSpinCtrlDouble* max_scale_ = nullptr;
  wxSpinCtrlDouble* leading_ = nullptr;
  wxSpinCtrlDouble* default_advance_ = nullptr;
  wxSpinCtrlDouble* space_advance_ = nullptr;
  EditableListCtrl* glyph_list_ = nullptr;
  PromptingComboBox* kerning_filter_ = nullptr;
  EditableListCtrl* kerning_list_ = nullptr;
};

}  // namespace velunda::gui
