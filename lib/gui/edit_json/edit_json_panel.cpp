/*
 * Provides a panel that edits one lettering font's JSON settings, plus two reusable widgets: a
 * list that accepts only numbers in its last column and a combo box that completes typed text
 * inline. Each widget handler writes into the current FontJsonModel, mostly through set_value,
 * while the filling_ flag silences those handlers whenever the panel itself is loading widgets
 * from the model. Edits that affect rendering call update_preview, which stores a copy of the
 * model and the preview texts under snapshot_mutex_ and asks the PreviewRenderer to rerun
 * render_stitch_plan. The renderer's callbacks then load the resulting plan into the simulator or
 * show its error in the warning panel. Apply and Cancel stop rendering and hand the outcome to the
 * enclosing SplitSimulatorWindow through call_after.
 */
#include "gui/edit_json/edit_json_panel.hpp"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>

#include "exceptions.hpp"
#include "gui/app.hpp"
#include "gui/lettering/font_chooser.hpp"
#include "gui/lettering/lettering_model.hpp"
#include "gui/message_box.hpp"
#include "gui/split_simulator_window.hpp"
#include "i18n.hpp"
#include "utils/settings.hpp"

namespace velunda::gui {

namespace {

wxString wx_text(const std::string& s) {
  return wxString::FromUTF8(s);
}

// The whole text must be a finite number apart from surrounding whitespace: "1.5 " gives 1.5,
// while "1.5x", "" and "inf" give nullopt. An empty text makes stod throw, which is caught here.
std::optional<double> parse_number(const std::string& text) {
  std::size_t used = 0;
  try {
    const double value = std::stod(text, &used);
    while (used < text.size() && std::isspace(static_cast<unsigned char>(text[used]))) ++used;
    if (used != text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// %g keeps six significant digits, so 12.3456789 shows as "12.3457" and 100000000 shows as
// "1e+08".
std::string number_text(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The order matches the items of the default variant choice, so a selection index maps directly to
// the stored id.
const std::vector<std::string>& variant_ids() {
  static const std::vector<std::string> ids = {"→", "←", "↓", "↑"};
  return ids;
}

// A missing item maps to 0, so an unknown stored letter case or variant selects the first entry.
int index_of(const std::vector<std::string>& items, const std::string& item) {
  const auto it = std::find(items.begin(), items.end(), item);
  return it == items.end() ? 0 : static_cast<int>(it - items.begin());
}

}  // namespace

// Only the last column can be edited, and it is 140 pixels wide. The other text columns are inert
// and sized to fit. An optional leading toggle column can be activated by clicking.
EditableListCtrl::EditableListCtrl(wxWindow* parent, const std::vector<std::string>& columns,
                                   bool first_column_toggles)
    : wxDataViewListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 250), wxDV_ROW_LINES | wxDV_SINGLE) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const bool last = i + 1 == columns.size();
    if (i == 0 && first_column_toggles) {
      AppendToggleColumn(wx_text(columns[i]), wxDATAVIEW_CELL_ACTIVATABLE);
    } else {
      AppendTextColumn(wx_text(columns[i]), last ? wxDATAVIEW_CELL_EDITABLE : wxDATAVIEW_CELL_INERT,
                       last ? 140 : wxCOL_WIDTH_AUTOSIZE);
    }
  }
  Bind(wxEVT_DATAVIEW_ITEM_EDITING_DONE, [this](wxDataViewEvent& event) {
    if (event.IsEditCancelled()) return;
    // Vetoing a non-numeric edit makes the cell keep its previous text, so edited only ever
    // receives numbers.
    if (!parse_number(event.GetValue().GetString().utf8_string())) event.Veto();
  });
  // Changes are routed by column: toggles go to toggled and the last column goes to edited. Either
  // callback may be left empty and is then skipped. Changes to other columns are ignored.
  Bind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, [this, first_column_toggles](wxDataViewEvent& event) {
    const int row = ItemToRow(event.GetItem());
    if (row == wxNOT_FOUND) return;
    const unsigned column = static_cast<unsigned>(event.GetColumn());
    if (column == 0 && first_column_toggles) {
      if (toggled) toggled(static_cast<unsigned>(row), GetToggleValue(static_cast<unsigned>(row), 0));
    } else if (column + 1 == GetColumnCount()) {
      const std::optional<double> value =
          parse_number(GetTextValue(static_cast<unsigned>(row), column).utf8_string());
      if (value && edited) edited(static_cast<unsigned>(row), *value);
    }
  });
}

// Applies a programmatic edit to the last column the same way as a user edit would. Text that is
// not a number returns false and leaves the cell untouched.
bool EditableListCtrl::edit_last_column(unsigned row, const std::string& text) {
  const std::optional<double> value = parse_number(text);
  if (!value) return false;
  SetTextValue(wx_text(text), row, GetColumnCount() - 1);
  if (edited) edited(row, *value);
  return true;
}

PromptingComboBox::PromptingComboBox(wxWindow* parent, const wxArrayString& items)
    : wxComboBox(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1), items, wxCB_DROPDOWN) {
  Bind(wxEVT_TEXT, &PromptingComboBox::on_text, this);
  Bind(wxEVT_KEY_DOWN, &PromptingComboBox::on_key, this);
}

// When a completion tail is selected, Backspace first removes that selection with ignore_ set, so
// on_text does not complete again. The skipped event then lets the control delete one typed
// character. For example, typing "Ab" completed to "Abc" with "c" selected leaves "A".
void PromptingComboBox::on_key(wxKeyEvent& event) {
  // Backspace removes a typed character, not the completion.
  if (event.GetKeyCode() == WXK_BACK) {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    if (from != to) {
      ignore_ = true;
      Remove(from, to);
      ignore_ = false;
    }
  }
  event.Skip();
}

// Completes inline to the first item that starts with the typed text, matching case, and differs
// from it. The added tail is left selected so further typing replaces it. With items " ", "A" and
// "AV", typing "A" skips "A" as equal and becomes "AV" with characters 1..2 selected. Blank text
// is never completed.
void PromptingComboBox::on_text(wxCommandEvent& event) {
  event.Skip();
  if (ignore_) return;
  const wxString typed = GetValue();
  if (wxString(typed).Trim().IsEmpty()) return;
  for (unsigned i = 0; i < GetCount(); ++i) {
    const wxString item = GetString(i);
    if (item.StartsWith(typed) && item != typed) {
      ignore_ = true;
      ChangeValue(item);
      SetSelection(static_cast<long>(typed.length()), static_cast<long>(item.length()));
      ignore_ = false;
      return;
    }
  }
}

LetteringEditJsonPanel::LetteringEditJsonPanel(wxWindow* parent, SimulatorPanel* simulator, Setup setup,
                                               std::vector<std::unique_ptr<lettering::Font>> fonts)
    : wxPanel(parent, wxID_ANY), fonts_(std::move(fonts)), setup_(std::move(setup)), simulator_(simulator) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  warning_ = new WarningPanel(this);
  sizer->Add(warning_, 0, wxEXPAND | wxALL, 5);
  auto* notebook = new wxNotebook(this, wxID_ANY);
  notebook->AddPage(make_settings_page(notebook), wx_text(_("Settings")));
  notebook->AddPage(make_help_page(notebook), wx_text(_("Help")));
  sizer->Add(notebook, 1, wxEXPAND | wxALL, 5);
  SetSizer(sizer);
  warning_->Hide();

  // The three callbacks are: produce a plan, show a finished plan, and show an error. The
  // simulator is stopped before the new plan is loaded. The renderer must exist before
  // on_font_changed below, because update_preview does nothing without it.
  renderer_ = std::make_unique<PreviewRenderer>([this] { return render_stitch_plan(); },
                                                [this](StitchPlan plan) {
                                                  warning_->Hide();
                                                  Layout();
                                                  simulator_->stop();
                                                  simulator_->load(plan);
                                                  simulator_->go();
                                                },
                                                [this](const std::string& message) {
                                                  warning_->set_warning_text(message);
                                                  warning_->Show();
                                                  Layout();
                                                });

  // The saved font is restored by its marked name. An unknown name falls back to the first font.
  // With no fonts there is no selection, on_font_changed finds no font, and model_ stays empty.
  const std::string last = global_settings().get<std::string>("last_font", "");
  if (!font_chooser_->SetStringSelection(wx_text(last)) && font_chooser_->GetCount() > 0) {
    font_chooser_->SetSelection(0);
  }
  on_font_changed();
}

LetteringEditJsonPanel::~LetteringEditJsonPanel() {
  // The renderer's callbacks capture this panel, so it is released explicitly before any member is
  // destroyed.
  renderer_.reset();
}

wxWindow* LetteringEditJsonPanel::make_settings_page(wxWindow* parent) {
  auto* page = new wxPanel(parent, wxID_ANY);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  font_chooser_ = new wxBitmapComboBox(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(600, 40), 0,
                                       nullptr, wxCB_READONLY);
  fill_font_chooser(font_chooser_, sorted_by_marked_name(fonts_));
  font_chooser_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { on_font_changed(); });
  sizer->Add(font_chooser_, 0, wxEXPAND | wxALL, 5);

  auto* texts = new wxFlexGridSizer(2, 5, 5);
  texts->AddGrowableCol(1);
  texts->Add(new wxStaticText(page, wxID_ANY, wx_text(_("Text before"))), 0, wxALIGN_CENTER_VERTICAL);
  text_before_ = new wxTextCtrl(page, wxID_ANY);
  texts->Add(text_before_, 1, wxEXPAND);
  texts->Add(new wxStaticText(page, wxID_ANY, wx_text(_("Text after"))), 0, wxALIGN_CENTER_VERTICAL);
  text_after_ = new wxTextCtrl(page, wxID_ANY);
  texts->Add(text_after_, 1, wxEXPAND);
  sizer->Add(texts, 0, wxEXPAND | wxALL, 5);
  text_before_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { update_preview(); });
  text_after_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { update_preview(); });

  pages_ = new wxNotebook(page, wxID_ANY);
  // Each settings page scrolls vertically only and holds a two-column label/field grid whose field
  // column grows.
  auto grid_page = [&](const std::string& title) {
    auto* inner = new wxScrolledWindow(pages_, wxID_ANY);
    inner->SetScrollRate(0, 10);
    auto* grid = new wxFlexGridSizer(2, 8, 10);
    grid->AddGrowableCol(1);
    inner->SetSizer(grid);
    pages_->AddPage(inner, wx_text(title));
    return std::pair<wxWindow*, wxFlexGridSizer*>(inner, grid);
  };
  auto label = [](wxWindow* parent, wxFlexGridSizer* grid, const std::string& text) {
    grid->Add(new wxStaticText(parent, wxID_ANY, wx_text(text)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
  };
  auto choice = [](wxWindow* parent, std::initializer_list<std::string> items) {
    wxArrayString list;
    for (const std::string& item : items) list.Add(wx_text(item));
    return new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, list);
  };
  // Every spinner starts at 0 with a lower bound of 0. digits sets the decimal places shown.
  auto spinner = [](wxWindow* parent, double max, double step, int digits) {
    auto* spin = new wxSpinCtrlDouble(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxSP_ARROW_KEYS, 0, max, 0, step);
    spin->SetDigits(digits);
    return spin;
  };

  {
    auto [inner, grid] = grid_page(_("Font Info"));
    label(inner, grid, _("Name"));
    name_ = new wxTextCtrl(inner, wxID_ANY);
    grid->Add(name_, 1, wxEXPAND);
    label(inner, grid, _("Description"));
    description_ =
        new wxTextCtrl(inner, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, 80), wxTE_MULTILINE);
    grid->Add(description_, 1, wxEXPAND);
    label(inner, grid, _("Default Variant"));
    default_variant_ = choice(inner, {"→", "←", "↓", "↑"});
    grid->Add(default_variant_, 0);
    label(inner, grid, _("Text direction"));
    text_direction_ = choice(inner, {_("Left to Right"), _("Right to Left")});
    grid->Add(text_direction_, 0);
    label(inner, grid, _("Keywords"));
    wxArrayString categories;
    for (const lettering::FontCategory& category : lettering::font_categories())
      categories.Add(wx_text(category.name));
    keywords_ = new wxListBox(inner, wxID_ANY, wxDefaultPosition, wxSize(-1, 120), categories, wxLB_MULTIPLE);
    grid->Add(keywords_, 1, wxEXPAND);

    // Name, description, keywords and the check boxes store their value without re-rendering the
    // preview.
    name_->Bind(wxEVT_TEXT,
                [this](wxCommandEvent&) { set_value("name", name_->GetValue().utf8_string(), false); });
    description_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      set_value("description", description_->GetValue().utf8_string(), false);
    });
    default_variant_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      set_value("default_variant", variant_ids()[static_cast<std::size_t>(default_variant_->GetSelection())],
                true);
    });
    // Storing the direction is followed by a refill of the kerning list, which also refreshes the
    // preview.
    text_direction_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      set_value("text_direction", text_direction_->GetSelection() == 1 ? "rtl" : "ltr", true);
      fill_kerning_list();
    });
    keywords_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
      // The whole keyword array is rebuilt from the current selection on each change. Listbox
      // indices follow font_categories(), the order used to fill it.
      nlohmann::json ids = nlohmann::json::array();
      wxArrayInt selected;
      keywords_->GetSelections(selected);
      for (int index : selected)
        ids.push_back(lettering::font_categories()[static_cast<std::size_t>(index)].id);
      set_value("keywords", ids, false);
    });
  }
  {
    auto [inner, grid] = grid_page(_("Font Settings"));
    label(inner, grid, _("Default glyph"));
    default_glyph_ = new wxTextCtrl(inner, wxID_ANY);
    grid->Add(default_glyph_, 0);
    label(inner, grid, _("AutoSatin"));
    auto_satin_ = new wxCheckBox(inner, wxID_ANY, wxEmptyString);
    grid->Add(auto_satin_, 0);
    label(inner, grid, _("Letter case"));
    letter_case_ = choice(inner, {_("None"), _("Upper"), _("Lower")});
    grid->Add(letter_case_, 0);
    label(inner, grid, _("Reversible"));
    reversible_ = new wxCheckBox(inner, wxID_ANY, wxEmptyString);
    grid->Add(reversible_, 0);
    label(inner, grid, _("Sortable"));
    sortable_ = new wxCheckBox(inner, wxID_ANY, wxEmptyString);
    grid->Add(sortable_, 0);
    label(inner, grid, _("Combine Indices"));
    combine_indices_ = new wxTextCtrl(inner, wxID_ANY);
    grid->Add(combine_indices_, 1, wxEXPAND);

    default_glyph_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      set_value("default_glyph", default_glyph_->GetValue().utf8_string(), true);
    });
    auto_satin_->Bind(wxEVT_CHECKBOX,
                      [this](wxCommandEvent&) { set_value("auto_satin", auto_satin_->GetValue(), false); });
    letter_case_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      // Selection 0 ("None") is stored as an empty string, and no selection (-1) clamps to it as
      // well.
      static const char* cases[] = {"", "upper", "lower"};
      set_value("letter_case", cases[std::clamp(letter_case_->GetSelection(), 0, 2)], false);
    });
    reversible_->Bind(wxEVT_CHECKBOX,
                      [this](wxCommandEvent&) { set_value("reversible", reversible_->GetValue(), false); });
    sortable_->Bind(wxEVT_CHECKBOX,
                    [this](wxCommandEvent&) { set_value("sortable", sortable_->GetValue(), false); });
    // The model parses this text itself. When it rejects the text, the text turns red but stays,
    // so the user can keep typing.
    combine_indices_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (filling_ || !model_) return;
      const bool stored = model_->set_combine_indices(combine_indices_->GetValue().utf8_string());
      combine_indices_->SetForegroundColour(stored ? GetForegroundColour() : wxColour(255, 0, 0));
      combine_indices_->Refresh();
    });
  }
  {
    auto [inner, grid] = grid_page(_("General Kerning"));
    label(inner, grid, _("Size"));
    size_ = spinner(inner, 10000, 0.1, 1);
    grid->Add(size_, 0);
    label(inner, grid, _("Min Scale"));
    min_scale_ = spinner(inner, 100, 0.1, 2);
    grid->Add(min_scale_, 0);
    label(inner, grid, _("Max Scale"));
    max_scale_ = spinner(inner, 100, 0.1, 2);
    grid->Add(max_scale_, 0);
    label(inner, grid, _("Leading"));
    leading_ = spinner(inner, 10000, 1, 0);
    grid->Add(leading_, 0);
    label(inner, grid, _("Horizontal advance x"));
    default_advance_ = spinner(inner, 10000, 0.1, 1);
    grid->Add(default_advance_, 0);
    label(inner, grid, _("Horizontal advance x space"));
    space_advance_ = spinner(inner, 10000, 0.1, 1);
    grid->Add(space_advance_, 0);

    // Leading is stored without a preview. The other spinners re-render on each change.
    auto bind_spin = [this](wxSpinCtrlDouble* spin, const char* key, bool preview) {
      spin->Bind(wxEVT_SPINCTRLDOUBLE, [this, spin, key, preview](wxSpinDoubleEvent&) {
        set_value(key, spin->GetValue(), preview);
      });
    };
    bind_spin(size_, "size", true);
    bind_spin(min_scale_, "min_scale", true);
    bind_spin(max_scale_, "max_scale", true);
    bind_spin(leading_, "leading", false);
    bind_spin(space_advance_, "horiz_adv_x_space", true);
    // The default advance goes through the model setter, then the glyph list is refilled so its
    // current-advance column shows the new values.
    default_advance_->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent&) {
      if (filling_ || !model_) return;
      model_->set_default_advance(default_advance_->GetValue());
      fill_glyph_list();
      update_preview();
    });
  }
  {
    auto* inner = new wxPanel(pages_, wxID_ANY);
    auto* list_sizer = new wxBoxSizer(wxVERTICAL);
    glyph_list_ = new EditableListCtrl(
        inner, {_("Use default"), _("Glyph"), _("Current horizontal advance"), _("New horizontal advance")},
        true);
    list_sizer->Add(glyph_list_, 1, wxEXPAND | wxALL, 5);
    inner->SetSizer(list_sizer);
    pages_->AddPage(inner, wx_text(_("Horizontal advance")));
    // After an advance is set, the use-default toggle is re-read from the model. filling_ makes
    // the toggled handler ignore this programmatic change.
    glyph_list_->edited = [this](unsigned row, double value) {
      if (filling_ || !model_) return;
      const std::string glyph = glyph_list_->GetTextValue(row, 1).utf8_string();
      model_->set_advance(glyph, value);
      filling_ = true;
      glyph_list_->SetToggleValue(model_->uses_default_advance(glyph), row, 0);
      filling_ = false;
      update_preview();
    };
    glyph_list_->toggled = [this](unsigned row, bool checked) {
      if (filling_ || !model_) return;
      model_->set_uses_default_advance(glyph_list_->GetTextValue(row, 1).utf8_string(), checked);
      update_preview();
    };
    glyph_list_->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent&) { update_preview(); });
  }
  {
    auto* inner = new wxPanel(pages_, wxID_ANY);
    auto* list_sizer = new wxBoxSizer(wxVERTICAL);
    kerning_filter_ = new PromptingComboBox(inner, wxArrayString());
    list_sizer->Add(kerning_filter_, 0, wxALL, 5);
    kerning_list_ =
        new EditableListCtrl(inner, {_("Kerning pair"), _("Current kerning"), _("New kerning")}, false);
    list_sizer->Add(kerning_list_, 1, wxEXPAND | wxALL, 5);
    inner->SetSizer(list_sizer);
    pages_->AddPage(inner, wx_text(_("Kerning pairs")));
    // The refill is deferred so it reads the filter after the combo box's own inline completion
    // has changed the value.
    kerning_filter_->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
      event.Skip();
      CallAfter([this] { fill_kerning_list(); });
    });
    kerning_filter_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { fill_kerning_list(); });
    kerning_list_->edited = [this](unsigned row, double value) {
      if (filling_ || !model_) return;
      model_->set_kerning(kerning_list_->GetTextValue(row, 0).utf8_string(), value);
      update_preview();
    };
    kerning_list_->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent&) { update_preview(); });
  }
  // The preview depends on which list page is shown, so switching pages re-renders it.
  pages_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    event.Skip();
    update_preview();
  });
  sizer->Add(pages_, 1, wxEXPAND | wxALL, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  auto* cancel_button = new wxButton(page, wxID_CANCEL, wx_text(_("Cancel")));
  auto* apply_button = new wxButton(page, wxID_OK, wx_text(_("Apply")));
  cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
  apply_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); });
  buttons->Add(cancel_button, 0, wxRIGHT, 10);
  buttons->Add(apply_button, 0);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 5);
  page->SetSizer(sizer);
  return page;
}

wxWindow* LetteringEditJsonPanel::make_help_page(wxWindow* parent) {
  auto* page = new wxPanel(parent, wxID_ANY);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(page, wxID_ANY,
                              wx_text(_("Feature to verify or update font information for an existing "
                                        "font."))),
             0, wxALL, 8);
  sizer->Add(new wxStaticText(page, wxID_ANY, wx_text(_("More information on our website:"))), 0,
             wxLEFT | wxRIGHT, 8);
  sizer->Add(new wxHyperlinkCtrl(page, wxID_ANY, EDIT_JSON_URL, EDIT_JSON_URL), 0, wxALL, 8);
  page->SetSizer(sizer);
  return page;
}

// Writes the value straight under key in the model's JSON. It is ignored while fields are being
// filled or when no font loaded.
void LetteringEditJsonPanel::set_value(const char* key, nlohmann::json value, bool preview) {
  if (filling_ || !model_) return;
  model_->values()[key] = std::move(value);
  if (preview) update_preview();
}

// The font is matched by marked name; with duplicate names the last match wins. Failing to save
// the choice is ignored.
void LetteringEditJsonPanel::on_font_changed() {
  const std::string name = font_chooser_->GetValue().utf8_string();
  lettering::Font* font = nullptr;
  for (const auto& candidate : fonts_) {
    if (candidate->marked_custom_font_name() == name) font = candidate.get();
  }
  if (font == nullptr) return;
  try {
    global_settings().set("last_font", font->marked_custom_font_name());
  } catch (const std::exception&) {
  }
  {
    // The worker may still be rendering with the old model.
    std::lock_guard lock(render_mutex_);
    try {
      // If the model cannot be built, model_ is cleared and the error is shown. The widgets keep
      // the previous font's values, and every handler then returns early.
      model_ = std::make_unique<FontJsonModel>(*font);
    } catch (const std::exception& error) {
      model_.reset();
      warning_->set_warning_text(error.what());
      warning_->Show();
      Layout();
      return;
    }
  }
  fill_fields();
  fill_glyph_list();
  wxArrayString names;
  // The leading blank entry lets the filter be cleared from the drop-down without completing to a
  // glyph.
  names.Add(" ");
  for (const std::string& glyph : model_->glyph_names()) names.Add(wx_text(glyph));
  kerning_filter_->Set(names);
  kerning_filter_->ChangeValue(wxEmptyString);
  fill_kerning_list();
  update_preview();
  check_file();
}

// Keys missing from the JSON take defaults: leading 100, space advance 20, scales 1, size 0.
// Keyword ids that are unknown or not strings are skipped. Sort indices [1,3] show as "1, 3".
// filling_ keeps the handlers triggered here from writing back.
void LetteringEditJsonPanel::fill_fields() {
  filling_ = true;
  const nlohmann::json& values = model_->values();
  name_->ChangeValue(wx_text(values.value("name", "")));
  description_->ChangeValue(wx_text(values.value("description", "")));
  default_variant_->SetSelection(index_of(variant_ids(), values.value("default_variant", "→")));
  text_direction_->SetSelection(values.value("text_direction", "ltr") == "rtl" ? 1 : 0);
  keywords_->DeselectAll();
  const auto& categories = lettering::font_categories();
  for (const auto& keyword : values.value("keywords", nlohmann::json::array())) {
    for (std::size_t i = 0; i < categories.size(); ++i) {
      if (keyword.is_string() && keyword.get<std::string>() == categories[i].id)
        keywords_->SetSelection(static_cast<int>(i));
    }
  }
  default_glyph_->ChangeValue(wx_text(values.value("default_glyph", "")));
  auto_satin_->SetValue(values.value("auto_satin", false));
  letter_case_->SetSelection(index_of({"", "upper", "lower"}, values.value("letter_case", "")));
  reversible_->SetValue(values.value("reversible", false));
  sortable_->SetValue(values.value("sortable", false));
  std::string indices;
  for (const auto& index : values.value("combine_at_sort_indices", nlohmann::json::array())) {
    if (!indices.empty()) indices += ", ";
    indices += index.dump();
  }
  combine_indices_->ChangeValue(wx_text(indices));
  size_->SetValue(values.value("size", 0.0));
  min_scale_->SetValue(values.value("min_scale", 1.0));
  max_scale_->SetValue(values.value("max_scale", 1.0));
  leading_->SetValue(values.value("leading", 100.0));
  default_advance_->SetValue(model_->default_advance());
  space_advance_->SetValue(values.value("horiz_adv_x_space", 20.0));
  filling_ = false;
}

// Lists one row per glyph, with an empty new-advance cell, and selects the first row. filling_
// suppresses the per-row previews, so the caller renders once afterwards.
void LetteringEditJsonPanel::fill_glyph_list() {
  if (!model_) return;
  filling_ = true;
  glyph_list_->DeleteAllItems();
  for (const std::string& glyph : model_->glyph_names()) {
    wxVector<wxVariant> row;
    row.push_back(wxVariant(model_->uses_default_advance(glyph)));
    row.push_back(wxVariant(wx_text(glyph)));
    row.push_back(wxVariant(wx_text(number_text(model_->advance(glyph)))));
    row.push_back(wxVariant(wxString()));
    glyph_list_->AppendItem(row);
  }
  if (glyph_list_->GetItemCount() > 0) glyph_list_->SelectRow(0);
  filling_ = false;
}

void LetteringEditJsonPanel::fill_kerning_list() {
  if (!model_) return;
  filling_ = true;
  kerning_list_->DeleteAllItems();
  // The filter text is passed to the model, which decides which pairs are listed.
  for (const std::string& pair : model_->kerning_rows(kerning_filter_->GetValue().utf8_string())) {
    wxVector<wxVariant> row;
    row.push_back(wxVariant(wx_text(pair)));
    row.push_back(wxVariant(wx_text(number_text(model_->kerning(pair)))));
    row.push_back(wxVariant(wxString()));
    kerning_list_->AppendItem(row);
  }
  if (kerning_list_->GetItemCount() > 0) kerning_list_->SelectRow(0);
  filling_ = false;
  // The selected pair may have changed, so the list ends by refreshing the preview.
  update_preview();
}

void LetteringEditJsonPanel::check_file() {
  if (!model_) return;
  // The Ok state hides the warning panel, which also clears any earlier warning.
  switch (model_->file_state()) {
    case FontFileState::Missing:
      warning_->set_warning_text(_("Could not read json file."));
      warning_->Show();
      break;
    case FontFileState::ReadOnly:
      warning_->set_warning_text(
          _("Changes will not be saved: cannot write to json file (permission denied)."));
      warning_->Show();
      break;
    case FontFileState::Ok:
      warning_->Hide();
      break;
  }
  Layout();
}

// Pages 3 and 4 are the glyph and kerning lists; on other pages the last list page seen stays in
// use. For example, after the glyph list page is viewed, the Font Info page (0) still previews the
// selected glyph. With no selected row the snapshot is null, so the next render only clears the
// layer.
void LetteringEditJsonPanel::update_preview() {
  if (!renderer_ || !model_ || filling_) return;
  const int page = pages_->GetSelection();
  if (page == 3 || page == 4) preview_page_ = page;
  std::string names;
  if (preview_page_ == 3) {
    const int row = glyph_list_->GetSelectedRow();
    if (row != wxNOT_FOUND) names = glyph_list_->GetTextValue(static_cast<unsigned>(row), 1).utf8_string();
  } else {
    const int row = kerning_list_->GetSelectedRow();
    if (row != wxNOT_FOUND) names = kerning_list_->GetTextValue(static_cast<unsigned>(row), 0).utf8_string();
  }
  {
    std::lock_guard lock(snapshot_mutex_);
    // The copy lets rendering read a fixed model while the user keeps editing model_.
    snapshot_ = names.empty() ? nullptr : std::make_shared<const FontJsonModel>(*model_);
    snapshot_names_ = names;
    snapshot_before_ = text_before_->GetValue().utf8_string();
    snapshot_after_ = text_after_->GetValue().utf8_string();
  }
  renderer_->update();
}

// Copies the snapshot under snapshot_mutex_, then holds render_mutex_ for the rest so
// on_font_changed cannot replace the model meanwhile. The previous preview's nodes are removed
// before anything is drawn.
std::optional<StitchPlan> LetteringEditJsonPanel::render_stitch_plan() {
  std::shared_ptr<const FontJsonModel> model;
  std::string before, names, after;
  {
    std::lock_guard lock(snapshot_mutex_);
    model = snapshot_;
    before = snapshot_before_;
    names = snapshot_names_;
    after = snapshot_after_;
  }
  std::lock_guard lock(render_mutex_);
  for (host::Element child : setup_.layer.child_list()) child.remove();
  if (!model) return std::nullopt;
  check_stop_flag();
  model->render_preview(setup_.layer, before, names, after);
  return stitch_nodes_below(setup_.layer, setup_.collapse_len_mm, setup_.min_stitch_len_mm);
}

bool LetteringEditJsonPanel::apply() {
  // Rendering is stopped before writing. Only VelundaException is shown to the user; other
  // exceptions propagate. A failed write makes the window cancel instead of apply.
  renderer_.reset();
  bool written = false;
  if (model_) {
    try {
      model_->write();
      written = true;
    } catch (const VelundaException& error) {
      show_error(this, error.what(), "Velunda");
    }
  }
  simulator_->stop();
  auto* window = dynamic_cast<SplitSimulatorWindow*>(wxGetTopLevelParent(this));
  // Deferring lets the window act after this button handler has returned. window is null when the
  // top-level parent is not a SplitSimulatorWindow.
  call_after([window, written] {
    if (window == nullptr) return;
    if (written)
      window->apply();
    else
      window->cancel();
  });
  return written;
}

// Same as apply without writing: the preview and simulator stop, and the window is told to cancel
// after this handler returns.
void LetteringEditJsonPanel::cancel() {
  renderer_.reset();
  simulator_->stop();
  auto* window = dynamic_cast<SplitSimulatorWindow*>(wxGetTopLevelParent(this));
  call_after([window] {
    if (window != nullptr) window->cancel();
  });
}

}  // namespace velunda::gui
