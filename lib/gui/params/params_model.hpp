// The parameter editor's model, free of windows: which element types the
// edited objects can become, one tab per element type and parameter group
// with the objects' common values, the toggles that switch tabs on and off,
// the rows that the chosen method shows, the inputs the user touched (only
// those are written), presets, and checking typed values.
//
// The window (params_window.hpp) binds widgets to a ParamsModel; the
// preview (params_preview.hpp) renders a snapshot of it on a worker.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "elements/element.hpp"
#include "host/element.hpp"

namespace velunda::gui {

// Element type class names in the order the editor processes them.
inline constexpr const char* CLONE_TYPE = "Clone";
inline constexpr const char* FILL_TYPE = "FillStitch";
inline constexpr const char* SATIN_TYPE = "SatinColumn";
inline constexpr const char* STROKE_TYPE = "Stroke";

// The element types a node can become in the editor, in class-name order:
// none for command symbols and connectors and for shapes without a path;
// Clone alone for clones; otherwise FillStitch for a visible fill, Stroke for
// a stroke and SatinColumn too when the stroked path has several subpaths.
std::vector<std::string> editor_element_types(host::Element node);
// A new element of that type for the node.
ElementPtr make_editor_element(const std::string& type, host::Element node);

// The problem with a typed value of a parameter, absent when it can be
// stored: numbers must parse completely ("int" and "integer" as whole
// numbers) and lie within the declared bounds. Empty text is always fine
// (it stands for the default).
std::optional<std::string> value_error(const Param& param, const std::string& text);

// What one input shows and holds.
struct ParamInput {
  // Check boxes: "true", "false", or "" when the objects disagree.
  // Dropdowns: the chosen position; combos: the chosen option id; other
  // types: the text.
  std::string value;
  // The objects disagree: a three-state check box or an editable drop-down
  // offering `choices`.
  bool differs = false;
  std::vector<std::string> choices{};
};

struct ParamsTab {
  std::string name;
  std::string element_type;
  // Without the toggle, in (group, sort_index) order; `values` filled.
  std::vector<Param> params;
  std::optional<Param> toggle;
  std::vector<host::Element> nodes;
  // Each node's position among the edited objects (document order).
  std::vector<std::size_t> positions;

  std::optional<std::size_t> parent;    // group tabs: the main tab
  std::vector<std::size_t> dependents;  // main tabs: the group tabs
  std::vector<std::size_t> paired;      // tabs with the same inverse-paired toggle

  std::map<std::string, ParamInput> inputs;
  // The toggle's check box as shown (already inverted for an inverse
  // toggle), and whether it can be clicked.
  bool toggle_checked = true;
  bool toggle_clickable = true;
  std::set<std::string> changed;

  bool is_main() const { return !parent.has_value(); }
  bool enabled() const { return !toggle || toggle_checked; }
  const Param* find_param(const std::string& name) const;
};

class ParamsModel {
 public:
  // The tabs of the element types `nodes` can become; `nodes` in document
  // order. Without any, empty() is true.
  explicit ParamsModel(const std::vector<host::Element>& nodes);

  bool empty() const { return tabs_.empty(); }
  std::size_t size() const { return tabs_.size(); }
  ParamsTab& tab(std::size_t index) { return tabs_.at(index); }
  const ParamsTab& tab(std::size_t index) const { return tabs_.at(index); }
  const std::vector<ParamsTab>& tabs() const { return tabs_; }
  // The index of the tab with that name and element type, or absent.
  std::optional<std::size_t> find_tab(const std::string& element_type, const std::string& name) const;

  // The "Inkscape objects" text at the top of a tab.
  std::string description(std::size_t tab) const;

  // ------------------------------------------------------------ edits
  // Sets an input and marks it changed.
  void set_input(std::size_t tab, const std::string& name, const std::string& value);
  // Marks an input changed without changing it (the indicator button).
  void touch(std::size_t tab, const std::string& name);
  // Switches a tab's toggle as its check box does, with the paired and
  // dependent tabs following. Returns the tabs whose state changed.
  std::vector<std::size_t> set_toggle(std::size_t tab, bool checked);
  // New random seeds: with one object into the input, with several written
  // to each object at once. Returns the seeds.
  std::vector<std::string> reroll(std::size_t tab, std::uint64_t entropy);

  // ------------------------------------------------------------ rows
  // Whether the row is shown: no select_items, or one of them holds.
  bool param_visible(std::size_t tab, const Param& param) const;
  // Whether the input can be edited: the tab is on and no unchecked
  // boolean's `enables` lists it.
  bool param_enabled(std::size_t tab, const Param& param) const;

  // ------------------------------------------------------------ values
  // The values to write: the toggle's when changed (alone when the tab is
  // off), then every other changed input that holds a valid value.
  std::vector<std::pair<std::string, std::string>> get_values(std::size_t tab) const;
  // The changed inputs whose text cannot be stored: (tab, parameter).
  std::vector<std::pair<std::size_t, std::string>> invalid_inputs() const;
  // Writes get_values to every node of the tab.
  void apply(std::size_t tab) const;
  void apply_all() const;

  // ------------------------------------------------------------ presets
  // The values of the shown tab's family (its main tab, the paired tab
  // with its dependents, its own dependents), by tab name.
  nlohmann::json get_preset_data(std::size_t shown_tab) const;
  // Every tab takes the entries stored under its name; inputs set are
  // marked changed; then the toggles are applied.
  void apply_preset_data(const nlohmann::json& data);

  // ------------------------------------------------------------ preview
  // The tab order of the preview: as built, with the Stroke tab last.
  std::vector<std::size_t> preview_order() const;

 private:
  void build_type(const std::string& type, const std::vector<std::pair<host::Element, std::size_t>>& nodes);
  void pair_tabs();
  void sort_tabs();
  void apply_toggle_state(std::size_t tab, bool checked, bool mark_changed);

  std::vector<ParamsTab> tabs_;
};

// Writes one parameter text to a node through an element of that type
// (booleans as "True"/"False").
void write_param(const std::string& element_type, host::Element node, const Param& param, const std::string& value);

}  // namespace velunda::gui
