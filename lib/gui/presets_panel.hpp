// PresetsPanel: a "Presets" box with an editable drop-down of preset names
// and the buttons Load, Add, Overwrite and Delete, over a PresetStore. The
// owning dialog supplies and takes the settings through PresetsOwner.
#pragma once

#include <wx/combobox.h>
#include <wx/panel.h>

#include <nlohmann/json.hpp>
#include <string>

#include "gui/presets.hpp"

namespace velunda::gui {

class PresetsOwner {
 public:
  virtual ~PresetsOwner() = default;
  // The current settings.
  virtual nlohmann::json get_preset_data() = 0;
  // Show and use these settings.
  virtual void apply_preset_data(const nlohmann::json& data) = 0;
  // Names the preset file ("<suite>_presets.json"); empty: "presets.json".
  virtual std::string get_preset_suite_name() { return {}; }
};

class PresetsPanel : public wxPanel {
 public:
  PresetsPanel(wxWindow* parent, PresetsOwner& owner);

  // Also callable by the owner (the parameter editor keeps "__LAST__").
  void store_preset(const std::string& name, const nlohmann::json& data);
  // Hands the preset to the owner; false (after telling the user) when it
  // is missing or empty.
  bool load_preset(const std::string& name);
  void update_preset_list();

  // The buttons' actions on the drop-down's text.
  void on_load();
  void on_add();
  void on_overwrite();
  void on_delete();

  wxComboBox* preset_chooser() { return chooser_; }
  PresetStore& store() { return store_; }

 private:
  // The trimmed drop-down text; empty after telling the user.
  std::string preset_name();
  void not_found(const std::string& name);

  PresetsOwner& owner_;
  PresetStore store_;
  wxComboBox* chooser_;
};

}  // namespace velunda::gui
