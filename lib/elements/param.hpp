// The declaration of one element parameter, as the parameter editor shows it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velunda {

// One entry of a "combo" parameter.
struct ParamOption {
  std::string id;    // the stored value
  std::string name;  // translated label
  std::optional<std::string> preview_image{};
};

struct Param {
  std::string name;         // attribute velunda:<name>
  std::string description;  // translated label
  std::optional<std::string> unit{};
  // "float", "int", "integer", "boolean", "toggle", "dropdown", "combo",
  // "string", "str" or "random_seed".
  std::string type = "float";
  std::optional<std::string> group{};
  bool inverse = false;
  // "dropdown": labels (stored value: index); "combo": options.
  std::vector<std::string> dropdown_options{};
  std::vector<ParamOption> combo_options{};
  // The declared default as text ("" for none).
  std::optional<std::string> default_value{};
  std::optional<std::string> tooltip{};
  int sort_index = 0;
  // Shown only while one of these (parameter, option id) pairs holds.
  std::vector<std::pair<std::string, std::string>> select_items{};
  // For a boolean: parameters enabled only while it is checked.
  std::vector<std::string> enables{};
  // Values found on the selected nodes; filled by the editor.
  std::vector<std::string> values{""};
};

}  // namespace velunda
