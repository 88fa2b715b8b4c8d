/*
 * Connects a combo box of preset names and four buttons to a PresetStore named after the owner's
 * suite. Each button reads the trimmed combo text and does nothing after telling the user when it
 * is empty. Saving asks the owner for get_preset_data, and loading passes the stored JSON to
 * apply_preset_data. After each change to the store, the list is rebuilt from the store's visible
 * names.
 */
#include "gui/presets_panel.hpp"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "gui/message_box.hpp"
#include "i18n.hpp"

namespace velunda::gui {

namespace {
wxString text(const std::string& s) { return wxString::FromUTF8(s); }
}  // namespace

PresetsPanel::PresetsPanel(wxWindow* parent, PresetsOwner& owner)
    : wxPanel(parent, wxID_ANY), owner_(owner), store_(PresetStore::for_suite(owner.get_preset_suite_name())) {
  auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, text(_("Presets")));
  chooser_ = new wxComboBox(box->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1), 0,
                            nullptr, wxCB_DROPDOWN | wxCB_SORT);
  chooser_->SetMinSize(wxSize(200, -1));
  box->Add(chooser_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  struct ButtonSpec {
    const char* label;
    void (PresetsPanel::*action)();
  };
  // N_ only marks the labels; _() translates them when each button is made. Each button's lambda
  // keeps its own member function pointer.
  for (ButtonSpec spec : {ButtonSpec{N_("Load"), &PresetsPanel::on_load}, ButtonSpec{N_("Add"), &PresetsPanel::on_add},
                          ButtonSpec{N_("Overwrite"), &PresetsPanel::on_overwrite},
                          ButtonSpec{N_("Delete"), &PresetsPanel::on_delete}}) {
    auto* button = new wxButton(box->GetStaticBox(), wxID_ANY, text(_(spec.label)));
    button->Bind(wxEVT_BUTTON, [this, action = spec.action](wxCommandEvent&) { (this->*action)(); });
    box->Add(button, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  }
  SetSizerAndFit(box);
  update_preset_list();
}

void PresetsPanel::update_preset_list() {
  // Clear also empties the text field, so the typed or chosen name is saved first and put back
  // afterwards.
  const wxString current = chooser_->GetValue();
  chooser_->Clear();
  for (const std::string& name : store_.names()) chooser_->Append(text(name));
  chooser_->SetValue(current);
}

std::string PresetsPanel::preset_name() {
  // The name is trimmed before every use, so " Bold " and "Bold" are the same preset.
  std::string name = trim_preset_name(chooser_->GetValue().utf8_string());
  if (name.empty()) show_information(this, _("Please enter or select a preset name first."), _("Preset"));
  return name;
}

void PresetsPanel::not_found(const std::string& name) {
  show_information(this, format_text(_("Preset \"%s\" not found."), {name}), _("Preset"));
}

void PresetsPanel::store_preset(const std::string& name, const nlohmann::json& data) {
  store_.store(name, data);
  update_preset_list();
}

bool PresetsPanel::load_preset(const std::string& name) {
  std::optional<nlohmann::json> data = store_.get(name);
  // A missing preset, a null value, or an empty object or array counts as not found; a stored {}
  // therefore gives the message and the owner receives nothing.
  if (!data || data->is_null() || (data->is_structured() && data->empty())) {
    not_found(name);
    return false;
  }
  owner_.apply_preset_data(*data);
  return true;
}

void PresetsPanel::on_load() {
  std::string name = preset_name();
  if (!name.empty()) load_preset(name);
}

void PresetsPanel::on_add() {
  std::string name = preset_name();
  if (name.empty()) return;
  // Add never replaces an existing preset; Overwrite is the button that stores under an existing
  // name.
  if (store_.contains(name)) {
    show_information(this,
                     format_text(_("Preset \"%s\" already exists.  Please use another name or press \"Overwrite\""),
                                 {name}),
                     _("Preset"));
    return;
  }
  store_preset(name, owner_.get_preset_data());
}

void PresetsPanel::on_overwrite() {
  std::string name = preset_name();
  if (!name.empty()) store_preset(name, owner_.get_preset_data());
}

void PresetsPanel::on_delete() {
  std::string name = preset_name();
  if (name.empty()) return;
  // remove() writes the file only when the name existed.
  if (!store_.remove(name)) {
    not_found(name);
    return;
  }
  update_preset_list();
  // The removed name is no longer in the list, so its text is cleared.
  chooser_->SetValue(wxEmptyString);
}

}  // namespace velunda::gui
