#include "extensions/registry.hpp"

#include <algorithm>

#include "extensions/duplicate_params.hpp"
#include "extensions/reorder.hpp"

namespace velunda {

const std::vector<CommandEntry>& extensions() {
  static const std::vector<CommandEntry> table = [] {
    std::vector<CommandEntry> t = {
        command_entry<DuplicateParams>(),
        command_entry<Reorder>(),
    };
    std::sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return t;
  }();
  return table;
}

const CommandEntry* find_command_class(std::string_view class_name) {
  for (const auto& entry : extensions()) {
    if (entry.class_name == class_name) return &entry;
  }
  return nullptr;
}

}  // namespace velunda
