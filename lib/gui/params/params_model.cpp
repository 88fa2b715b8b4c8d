/*
 * Turns the selected document nodes into editor tabs and holds the editing state between the
 * window and the document. The constructor groups the nodes by each element type they can become.
 * build_type then makes one tab per parameter group of a type, holding the nodes' distinct current
 * values. pair_tabs links tabs whose toggles share a name, and sort_tabs reorders the tabs and
 * rewrites the stored parent, dependent and paired indexes. Edits record parameter names in each
 * tab's changed set, and get_values, apply and get_preset_data write only those names, leaving out
 * text that value_error rejects.
 */
#include "gui/params/params_model.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <random>

#include "commands.hpp"
#include "elements/discovery.hpp"
#include "elements/element_types.hpp"
#include "elements/param_bounds.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"
#include "utils/string_utils.hpp"

namespace velunda::gui {

namespace {

// Both kinds are read as booleans in build_type and written as booleans by write_param.
bool is_toggle_or_boolean(const Param& param) { return param.type == "toggle" || param.type == "boolean"; }

// The comparison ignores case. For example "Yes", "T" and "1" give true, while "on", "2" and ""
// give false.
bool truthy(const std::string& text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "yes" || lower == "y" || lower == "true" || lower == "t" || lower == "1";
}

// Text made only of whitespace gives an empty string, which value_error accepts as "use the
// default".
std::string trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  const auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

bool is_embroiderable_tag(host::Element node) {
  const std::string tag = node.tag_name();
  for (const char* t : EMBROIDERABLE_TAGS) {
    if (tag == t) return true;
  }
  return false;
}

bool is_connector(host::Element node) {
  return node.has(CONNECTION_START) || node.has(CONNECTION_END) || node.has(CONNECTOR_TYPE);
}

// A path that throws while loading counts as empty, so the node gets no element types instead of
// stopping the editor.
bool path_is_empty(host::Element node) {
  try {
    return node.path().empty();
  } catch (const std::exception&) {
    return true;
  }
}

// A path that throws counts as having no subpaths, so the node is not offered as a satin column.
std::size_t subpath_count(host::Element node) {
  try {
    return node.path().subpaths().size();
  } catch (const std::exception&) {
    return 0;
  }
}

// The position of a combo's option id, absent when no option has it.
std::optional<std::size_t> option_position(const Param& param, const std::string& id) {
  for (std::size_t i = 0; i < param.combo_options.size(); ++i) {
    if (param.combo_options[i].id == id) return i;
  }
  return std::nullopt;
}

// The combo option shown for a stored value: the option with that id, else
// the declared default (a position when it is a number, else an id), else
// the first.
std::string combo_choice(const Param& param, const std::string& value) {
  // A combo without options still gets a non-empty placeholder value.
  if (param.combo_options.empty()) return "not_available";
  if (option_position(param, value)) return value;
  const std::string fallback = param.default_value.value_or("");
  // Example with options a, b, c: a default of "2" picks "c". A default of "7" is out of range, is
  // then tried as an id, and when that also fails the first option "a" is used.
  if (!fallback.empty() && std::all_of(fallback.begin(), fallback.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    const std::size_t index = std::strtoul(fallback.c_str(), nullptr, 10);
    if (index < param.combo_options.size()) return param.combo_options[index].id;
  }
  if (option_position(param, fallback)) return fallback;
  return param.combo_options.front().id;
}

std::string dropdown_choice(const Param& param, const std::string& value) {
  char* end = nullptr;
  errno = 0;
  // Example with two options: "1" stays "1", while "2", "-1", "1x" and "" fall back to the
  // default.
  const long index = std::strtol(value.c_str(), &end, 10);
  if (!value.empty() && end != nullptr && *end == '\0' && errno == 0 && index >= 0 &&
      static_cast<std::size_t>(index) < std::max<std::size_t>(param.dropdown_options.size(), 1)) {
    return std::to_string(index);
  }
  // An empty default is treated like a missing one and gives "0".
  return param.default_value.value_or("0").empty() ? "0" : param.default_value.value_or("0");
}

// The first input state of a parameter from the values found on the nodes.
ParamInput initial_input(const Param& param) {
  ParamInput input;
  const std::vector<std::string>& values = param.values;
  // A boolean whose nodes disagree gets differs and an empty value. That is the undetermined
  // state, which get_values skips.
  if (param.type == "boolean") {
    if (values.size() > 1) {
      input.differs = true;
    } else {
      input.value = values.empty() ? "false" : values.front();
    }
  } else if (param.type == "dropdown") {
    input.value = dropdown_choice(param, values.empty() ? "" : values.front());
  } else if (param.type == "combo") {
    input.value = combo_choice(param, values.empty() ? "" : values.front());
  } else if (values.size() > 1) {
    input.differs = true;
    input.choices = values;
    std::sort(input.choices.begin(), input.choices.end());
  } else {
    input.value = values.empty() ? "" : values.front();
  }
  return input;
}

}  // namespace

// ------------------------------------------------------------ element types

std::vector<std::string> editor_element_types(host::Element node) {
  // Connectors and command symbols are rejected first, so they never become stitch elements even
  // when they have a path.
  if (is_connector(node) || is_command_symbol(node)) return {};
  if (is_clone(node)) return {CLONE_TYPE};
  if (!is_embroiderable_tag(node) || path_is_empty(node)) return {};
  std::vector<std::string> types;
  // A missing fill counts as black, the SVG default, so a shape with no fill style is still
  // offered as a fill.
  const std::string fill = node.style_value("fill").value_or("black");
  // Only a fill-opacity of exactly "0" hides the fill.
  if (fill != "none" && fill != "None" && node.style_value("fill-opacity").value_or("") != "0") {
    types.push_back(FILL_TYPE);
  }
  const auto stroke = node.style_value("stroke");
  if (stroke && *stroke != "none" && *stroke != "None") {
    // A satin column is offered only for a stroked path with more than one subpath, and it is
    // added before Stroke.
    if (subpath_count(node) > 1) types.push_back(SATIN_TYPE);
    types.push_back(STROKE_TYPE);
  }
  return types;
}

ElementPtr make_editor_element(const std::string& type, host::Element node) {
  const ElementTypes& table = element_types();
  const ElementFactory* factory = nullptr;
  if (type == CLONE_TYPE) factory = &table.clone;
  if (type == FILL_TYPE) factory = &table.fill;
  if (type == SATIN_TYPE) factory = &table.satin;
  if (type == STROKE_TYPE) factory = &table.stroke;
  // An unknown type and an empty factory both give null, and the callers skip null.
  if (factory == nullptr || !*factory) return nullptr;
  return (*factory)(node);
}

void write_param(const std::string& element_type, host::Element node, const Param& param, const std::string& value) {
  ElementPtr element = make_editor_element(element_type, node);
  if (!element) return;
  if (is_toggle_or_boolean(param)) {
    // Boolean-like text goes through truthy, so "yes" or "1" is stored as true and any other text
    // as false.
    element->set_param(param.name, truthy(value));
  } else {
    element->set_param(param.name, value);
  }
}

// ------------------------------------------------------------ value checks

std::optional<std::string> value_error(const Param& param, const std::string& raw) {
  const std::string text = trimmed(raw);
  if (text.empty()) return std::nullopt;
  const bool whole = param.type == "int" || param.type == "integer";
  // Only int, integer and float are checked. Every other type accepts any text.
  if (!whole && param.type != "float") return std::nullopt;
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  double number = 0;
  if (whole) {
    // For a whole-number type, "2.5" stops parsing at the dot and is then rejected by the end
    // check.
    const long long parsed = std::strtoll(begin, &end, 10);
    number = static_cast<double>(parsed);
  } else {
    number = std::strtod(begin, &end);
  }
  // end == begin catches text with no number, *end catches trailing characters, ERANGE catches
  // overflow, and isfinite catches "inf" or "nan" read by strtod.
  if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(number)) {
    return whole ? format_text(_("\"%s\" is not a whole number."), {text})
                 : format_text(_("\"%s\" is not a number."), {text});
  }
  // Writes a bound without trailing zeros: 2.500000 becomes "2.5", and 10.000000 becomes "10." and
  // then "10".
  auto shown = [](double value) {
    std::string s = std::to_string(value);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  };
  // Bounds are looked up by parameter name alone, so one name has the same limits in every element
  // type.
  const ParamBounds bounds = param_bounds(param.name);
  if (bounds.min && number < *bounds.min) {
    return format_text(_("The smallest value allowed is %s."), {shown(*bounds.min)});
  }
  if (bounds.max && number > *bounds.max) {
    return format_text(_("The largest value allowed is %s."), {shown(*bounds.max)});
  }
  return std::nullopt;
}

// ------------------------------------------------------------ tabs

const Param* ParamsTab::find_param(const std::string& name) const {
  // The toggle is checked first because it is kept apart from params.
  if (toggle && toggle->name == name) return &*toggle;
  for (const Param& param : params) {
    if (param.name == name) return &param;
  }
  return nullptr;
}

ParamsModel::ParamsModel(const std::vector<host::Element>& nodes) {
  // Each node keeps its index z among all the edited nodes, and that index later goes into the
  // tab's positions.
  std::map<std::string, std::vector<std::pair<host::Element, std::size_t>>> by_type;
  for (std::size_t z = 0; z < nodes.size(); ++z) {
    // A node that can become several types is listed under each of them.
    for (const std::string& type : editor_element_types(nodes[z])) by_type[type].emplace_back(nodes[z], z);
  }
  // std::map iterates the class names in order: Clone, FillStitch,
  // SatinColumn, Stroke.
  for (const auto& [type, typed_nodes] : by_type) build_type(type, typed_nodes);
  // sort_tabs rewrites the parent, dependent and paired indexes, so pairing has to be done before
  // sorting.
  pair_tabs();
  sort_tabs();
  // Nothing starts as changed: an Apply without edits leaves the document
  // as it was (writing the element type unasked would turn every plain
  // stroke into a satin column's opposite, or back).
  // Dependents of a switched-off main tab start switched off.
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    // Only main tabs with an unchecked toggle change their dependents here. The dependents' own
    // check boxes stay as they were read.
    if (tabs_[i].is_main() && tabs_[i].toggle && !tabs_[i].toggle_checked) {
      for (std::size_t dependent : tabs_[i].dependents) tabs_[dependent].toggle_clickable = false;
    }
  }
}

void ParamsModel::build_type(const std::string& type,
                             const std::vector<std::pair<host::Element, std::size_t>>& typed_nodes) {
  std::vector<ElementPtr> elements;
  for (const auto& [node, z] : typed_nodes) {
    if (ElementPtr element = make_editor_element(type, node)) elements.push_back(std::move(element));
  }
  if (elements.empty()) return;
  // The parameter list comes from the first element of the type. The other elements are only asked
  // for values under those names.
  std::vector<Param> params = elements.front()->get_params();
  for (Param& param : params) {
    // A set merges equal values: one entry means all nodes agree, several mean they differ.
    std::set<std::string> values;
    for (const ElementPtr& element : elements) {
      if (is_toggle_or_boolean(param)) {
        std::optional<bool> fallback;
        if (param.default_value && !param.default_value->empty()) fallback = truthy(*param.default_value);
        // Toggles and booleans are stored as "true" or "false", so different spellings in the
        // document count as the same value.
        if (auto value = element->get_boolean_param(param.name, fallback)) values.insert(*value ? "true" : "false");
      } else {
        values.insert(element->get_param(param.name, param.default_value).value_or(""));
      }
    }
    param.values.assign(values.begin(), values.end());
  }
  // Parameters are grouped by group name, ungrouped ones first. Within a group they are ordered by
  // sort_index, and stable_sort keeps their declared order when sort_index is equal.
  std::stable_sort(params.begin(), params.end(), [](const Param& a, const Param& b) {
    const std::string ga = a.group.value_or(""), gb = b.group.value_or("");
    if (ga != gb) return ga < gb;
    return a.sort_index < b.sort_index;
  });

  std::optional<std::size_t> main_tab;
  std::vector<std::size_t> created;
  // Each run of equal group names becomes one tab. For example, groups "", "", "A", "B" give a
  // main tab named after the element, then tabs "A" and "B".
  for (std::size_t begin = 0; begin < params.size();) {
    std::size_t end = begin;
    const std::string group = params[begin].group.value_or("");
    while (end < params.size() && params[end].group.value_or("") == group) ++end;
    ParamsTab tab;
    tab.element_type = type;
    tab.name = group.empty() ? elements.front()->element_name() : group;
    // Every tab of a type gets all of that type's nodes, so applying any of those tabs writes to
    // each node.
    for (const auto& [node, z] : typed_nodes) {
      tab.nodes.push_back(node);
      tab.positions.push_back(z);
    }
    for (std::size_t i = begin; i < end; ++i) {
      // Only the first toggle of a group becomes the tab's toggle. Any later toggle stays an
      // ordinary row.
      if (!tab.toggle && params[i].type == "toggle") {
        tab.toggle = params[i];
      } else {
        tab.params.push_back(params[i]);
      }
    }
    if (tab.toggle) {
      // With mixed values the toggle counts as on if any node has it on. An inverse toggle's check
      // box then shows unchecked.
      const bool any_true = std::find(tab.toggle->values.begin(), tab.toggle->values.end(), "true") !=
                            tab.toggle->values.end();
      tab.toggle_checked = tab.toggle->inverse ? !any_true : any_true;
    }
    for (const Param& param : tab.params) tab.inputs[param.name] = initial_input(param);
    tabs_.push_back(std::move(tab));
    created.push_back(tabs_.size() - 1);
    // Only the run without a group is the main tab. If every parameter has a group, none of the
    // type's tabs gets a parent.
    if (group.empty()) main_tab = tabs_.size() - 1;
    begin = end;
  }
  if (main_tab) {
    for (std::size_t index : created) {
      if (index == *main_tab) continue;
      tabs_[index].parent = *main_tab;
      tabs_[*main_tab].dependents.push_back(index);
    }
  }
}

void ParamsModel::pair_tabs() {
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    // A tab with an inverse toggle is linked to every other tab whose toggle has the same name,
    // whether that toggle is inverse or not. The link is recorded on both tabs.
    if (!tabs_[i].toggle || !tabs_[i].toggle->inverse) continue;
    for (std::size_t j = 0; j < tabs_.size(); ++j) {
      if (i == j || !tabs_[j].toggle || tabs_[j].toggle->name != tabs_[i].toggle->name) continue;
      tabs_[i].paired.push_back(j);
      tabs_[j].paired.push_back(i);
    }
  }
}

void ParamsModel::sort_tabs() {
  std::vector<std::size_t> order(tabs_.size());
  std::iota(order.begin(), order.end(), 0);
  // A main tab has no parent and so is its own main, which lets main_of give the family head for
  // any tab.
  auto main_of = [this](std::size_t i) -> const ParamsTab& { return tabs_[tabs_[i].parent.value_or(i)]; };
  // Descending by (main tab switched on, main tab's name, is the main tab).
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const ParamsTab& ma = main_of(a);
    const ParamsTab& mb = main_of(b);
    const auto key_a = std::make_tuple(ma.enabled(), ma.name, tabs_[a].is_main());
    const auto key_b = std::make_tuple(mb.enabled(), mb.name, tabs_[b].is_main());
    // Example with both main tabs switched on: the Stroke family comes before the FillStitch
    // family because names sort descending, and each main tab comes before its group tabs. Group
    // tabs keep their build order because the sort is stable.
    return key_a > key_b;
  });
  std::vector<std::size_t> new_index(tabs_.size());
  // new_index maps each old position to its sorted position, so the links stored in tabs can be
  // rewritten.
  for (std::size_t i = 0; i < order.size(); ++i) new_index[order[i]] = i;
  std::vector<ParamsTab> sorted;
  sorted.reserve(tabs_.size());
  for (std::size_t old : order) {
    // Each old tab is moved out only once. The links are rewritten through new_index, so they
    // never read the moved-from tabs_.
    ParamsTab tab = std::move(tabs_[old]);
    if (tab.parent) tab.parent = new_index[*tab.parent];
    for (auto& d : tab.dependents) d = new_index[d];
    for (auto& p : tab.paired) p = new_index[p];
    sorted.push_back(std::move(tab));
  }
  tabs_ = std::move(sorted);
}

std::optional<std::size_t> ParamsModel::find_tab(const std::string& element_type, const std::string& name) const {
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    if (tabs_[i].element_type == element_type && tabs_[i].name == name) return i;
  }
  return std::nullopt;
}

std::string ParamsModel::description(std::size_t index) const {
  const ParamsTab& tab = tabs_.at(index);
  std::string text = tab.nodes.size() == 1
                         ? _("These settings will be applied to 1 object.")
                         : format_text(_("These settings will be applied to %s objects."), {std::to_string(tab.nodes.size())});
  // Only parameters count toward the note about different values; the toggle does not.
  const bool differs = std::any_of(tab.params.begin(), tab.params.end(), [](const Param& p) { return p.values.size() > 1; });
  if (differs) {
    text += "\n \u2022 " + _("Some settings had different values across objects.  Select a value from the dropdown or "
                             "enter a new one.");
  }
  if (tab.dependents.size() == 1) {
    text += "\n \u2022 " + _("Disabling this tab will disable the following tab.");
  } else if (tab.dependents.size() > 1) {
    text += "\n \u2022 " + format_text(_("Disabling this tab will disable the following %s tabs."),
                                       {std::to_string(tab.dependents.size())});
  }
  if (!tab.paired.empty()) {
    text += "\n \u2022 " +
            format_text(_("Enabling this tab will disable %s and vice-versa."), {tabs_.at(tab.paired.front()).name});
  }
  return text;
}

// ------------------------------------------------------------ edits

void ParamsModel::set_input(std::size_t index, const std::string& name, const std::string& value) {
  ParamsTab& tab = tabs_.at(index);
  auto it = tab.inputs.find(name);
  // Names without an input, such as the toggle or an unknown name, are ignored and not marked
  // changed.
  if (it == tab.inputs.end()) return;
  it->second.value = value;
  tab.changed.insert(name);
}

void ParamsModel::touch(std::size_t index, const std::string& name) {
  ParamsTab& tab = tabs_.at(index);
  // Unlike set_input, this can also mark the toggle's name as changed.
  if (tab.inputs.count(name) != 0 || (tab.toggle && tab.toggle->name == name)) tab.changed.insert(name);
}

void ParamsModel::apply_toggle_state(std::size_t index, bool checked, bool mark_changed) {
  ParamsTab& tab = tabs_.at(index);
  if (!tab.toggle) return;
  tab.toggle_checked = checked;
  if (mark_changed) tab.changed.insert(tab.toggle->name);
}

std::vector<std::size_t> ParamsModel::set_toggle(std::size_t index, bool checked) {
  // The tab itself is always the first entry of the returned list.
  std::vector<std::size_t> touched{index};
  apply_toggle_state(index, checked, true);
  for (std::size_t paired : tabs_.at(index).paired) {
    // Paired tabs that already show the opposite state are left as they are and are not reported.
    if (tabs_[paired].toggle_checked != !checked) {
      apply_toggle_state(paired, !checked, true);
      touched.push_back(paired);
    }
  }
  for (std::size_t dependent : tabs_.at(index).dependents) {
    ParamsTab& tab = tabs_[dependent];
    tab.toggle_clickable = checked;
    // Dependents are reported even when nothing changed for them. Switching on only makes their
    // toggles clickable again; it does not check them.
    if (!checked && tab.toggle) apply_toggle_state(dependent, false, true);
    touched.push_back(dependent);
  }
  return touched;
}

std::vector<std::string> ParamsModel::reroll(std::size_t index, std::uint64_t entropy) {
  ParamsTab& tab = tabs_.at(index);
  std::mt19937_64 generator(entropy);
  // Seeds range from 0 to 99,999,999, and the same entropy always gives the same seeds.
  std::uniform_int_distribution<long long> seed(0, 99'999'999);
  std::vector<std::string> seeds;
  const Param* param = tab.find_param("random_seed");
  if (param == nullptr) return seeds;
  // With one node the seed goes into the input and is written on apply. With several, each node
  // gets its own seed, written at once.
  if (tab.nodes.size() == 1) {
    seeds.push_back(std::to_string(seed(generator)));
    set_input(index, "random_seed", seeds.back());
  } else {
    for (host::Element node : tab.nodes) {
      seeds.push_back(std::to_string(seed(generator)));
      write_param(tab.element_type, node, *param, seeds.back());
    }
    // Clearing the mark stops a later apply from overwriting the separate seeds with the single
    // input value.
    tab.changed.erase("random_seed");
  }
  return seeds;
}

// ------------------------------------------------------------ rows

bool ParamsModel::param_visible(std::size_t index, const Param& param) const {
  if (param.select_items.empty()) return true;
  const ParamsTab& tab = tabs_.at(index);
  for (const auto& [name, value] : param.select_items) {
    const Param* selector = tab.find_param(name);
    auto input = tab.inputs.find(name);
    // Selectors missing from the tab are skipped, so a row whose selectors are all missing is
    // hidden.
    if (selector == nullptr || input == tab.inputs.end()) continue;
    // The raw input text is compared. A dropdown selector therefore has to be matched by its
    // position, such as "1".
    if (input->second.value == value) return true;
  }
  return false;
}

bool ParamsModel::param_enabled(std::size_t index, const Param& param) const {
  const ParamsTab& tab = tabs_.at(index);
  if (!tab.enabled()) return false;
  for (const Param& other : tab.params) {
    if (other.type != "boolean" || other.enables.empty()) continue;
    if (std::find(other.enables.begin(), other.enables.end(), param.name) == other.enables.end()) continue;
    // Any enabling boolean that is not "true", including the undetermined "", disables the row.
    if (tab.inputs.at(other.name).value != "true") return false;
  }
  return true;
}

// ------------------------------------------------------------ values

std::vector<std::pair<std::string, std::string>> ParamsModel::get_values(std::size_t index) const {
  const ParamsTab& tab = tabs_.at(index);
  std::vector<std::pair<std::string, std::string>> values;
  if (tab.toggle) {
    if (tab.changed.count(tab.toggle->name) != 0) {
      // The check box of an inverse toggle shows the opposite of the attribute, so it is flipped
      // back before writing.
      const bool stored = tab.toggle->inverse ? !tab.toggle_checked : tab.toggle_checked;
      values.emplace_back(tab.toggle->name, stored ? "true" : "false");
    }
    // A switched-off tab writes only its toggle. Its other edits are kept but not written.
    if (!tab.toggle_checked) return values;
  }
  for (const Param& param : tab.params) {
    if (tab.changed.count(param.name) == 0) continue;
    const ParamInput& input = tab.inputs.at(param.name);
    // An undetermined check box has no value to write.
    if (param.type == "boolean" && input.value.empty()) continue;
    // Text that cannot be stored is left out here without a message; invalid_inputs is what
    // reports it.
    if (value_error(param, input.value)) continue;
    // Booleans are written as they are, and other text is trimmed, so " 3 " is stored as "3".
    values.emplace_back(param.name, param.type == "boolean" ? input.value : trimmed(input.value));
  }
  return values;
}

std::vector<std::pair<std::size_t, std::string>> ParamsModel::invalid_inputs() const {
  std::vector<std::pair<std::size_t, std::string>> invalid;
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    const ParamsTab& tab = tabs_[i];
    // Switched-off tabs are not checked, because get_values writes nothing but their toggle.
    if (!tab.enabled()) continue;
    for (const Param& param : tab.params) {
      if (tab.changed.count(param.name) == 0) continue;
      if (value_error(param, tab.inputs.at(param.name).value)) invalid.emplace_back(i, param.name);
    }
  }
  return invalid;
}

void ParamsModel::apply(std::size_t index) const {
  const ParamsTab& tab = tabs_.at(index);
  for (const auto& [name, value] : get_values(index)) {
    const Param* param = tab.find_param(name);
    // get_values returns only names of this tab's toggle and params, so find_param finds each
    // name.
    for (host::Element node : tab.nodes) write_param(tab.element_type, node, *param, value);
  }
}

void ParamsModel::apply_all() const {
  for (std::size_t i = 0; i < tabs_.size(); ++i) apply(i);
}

// ------------------------------------------------------------ presets

nlohmann::json ParamsModel::get_preset_data(std::size_t shown) const {
  // A group tab leads to its main tab, so the same family is saved whichever of its tabs is shown.
  const std::size_t main = tabs_.at(shown).parent.value_or(shown);
  std::vector<std::size_t> family{main};
  for (std::size_t paired : tabs_[main].paired) {
    family.push_back(paired);
    for (std::size_t d : tabs_[paired].dependents) family.push_back(d);
  }
  for (std::size_t d : tabs_[main].dependents) family.push_back(d);
  nlohmann::json data = nlohmann::json::object();
  for (std::size_t index : family) {
    const ParamsTab& tab = tabs_[index];
    nlohmann::json values = nlohmann::json::object();
    // Only changed values are stored, so a preset holds just what the user edited.
    for (const auto& [name, value] : get_values(index)) values[name] = value;
    // A preset names the element type it was made for even when the user
    // did not switch it, so that loading it gives that type.
    if (tab.toggle && tab.toggle->name == "satin_column" && !values.contains("satin_column")) {
      const bool stored = tab.toggle->inverse ? !tab.toggle_checked : tab.toggle_checked;
      values["satin_column"] = stored ? "true" : "false";
    }
    // The tab names used as keys here are the names apply_preset_data looks up.
    data[tab.name] = values;
  }
  return data;
}

void ParamsModel::apply_preset_data(const nlohmann::json& data) {
  if (!data.is_object()) return;
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    ParamsTab& tab = tabs_[i];
    auto entry = data.find(tab.name);
    if (entry == data.end() || !entry->is_object()) continue;
    for (const auto& [name, stored] : entry->items()) {
      // Non-string JSON is read through its dump, so 3 becomes "3" and true becomes "true".
      const std::string value = stored.is_string() ? stored.get<std::string>() : stored.dump();
      if (tab.toggle && tab.toggle->name == name) {
        // The stored value is the attribute; the check box of an inverse
        // toggle shows its opposite.
        const bool on = truthy(value);
        apply_toggle_state(i, tab.toggle->inverse ? !on : on, true);
        continue;
      }
      const Param* param = tab.find_param(name);
      // Entries whose names the tab does not have are ignored.
      if (param == nullptr) continue;
      ParamInput& input = tab.inputs.at(name);
      if (param->type == "combo") {
        input.value = combo_choice(*param, value);
      } else if (param->type == "dropdown") {
        input.value = dropdown_choice(*param, value);
      } else if (param->type == "boolean") {
        input.value = truthy(value) ? "true" : "false";
      } else {
        input.value = value;
      }
      // Booleans, combos and dropdowns now show a single value, so their mixed state is cleared.
      // Text inputs keep offering their choices.
      input.differs = input.differs && param->type != "boolean" && param->type != "combo" && param->type != "dropdown";
      tab.changed.insert(name);
    }
  }
  // Dependents are brought in line only after every entry has been read, so a preset that switches
  // a main tab off also switches its group tabs off, whatever order the entries come in.
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    if (tabs_[i].is_main() && tabs_[i].toggle) {
      for (std::size_t dependent : tabs_[i].dependents) {
        tabs_[dependent].toggle_clickable = tabs_[i].toggle_checked;
        // Switching a main tab on only makes its dependents clickable. Their own toggles keep what
        // the preset set.
        if (!tabs_[i].toggle_checked) apply_toggle_state(dependent, false, true);
      }
    }
  }
}

std::vector<std::size_t> ParamsModel::preview_order() const {
  std::vector<std::size_t> order;
  std::optional<std::size_t> stroke;
  // The tab name is compared with the translated "Stroke", and only the first tab with that name
  // is moved to the end.
  const std::string stroke_name = _("Stroke");
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    if (!stroke && tabs_[i].name == stroke_name) {
      stroke = i;
      continue;
    }
    order.push_back(i);
  }
  if (stroke) order.push_back(*stroke);
  return order;
}

}  // namespace velunda::gui
