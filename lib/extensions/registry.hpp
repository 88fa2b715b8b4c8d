// The command table: every command the program knows, by class name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "extensions/base.hpp"

namespace velunda {

struct CommandEntry {
  std::string class_name;
  std::string name;  // command_name_from_class(class_name)
  bool development_only = false;
  std::function<std::unique_ptr<CommandRun>()> make;
};

// The table `extensions`, sorted by command name.
const std::vector<CommandEntry>& extensions();

// The entry whose class name is `class_name`; null when there is none.
const CommandEntry* find_command_class(std::string_view class_name);

template <typename Command>
CommandEntry command_entry() {
  return {Command::CLASS_NAME, command_name_from_class(Command::CLASS_NAME), Command::DEVELOPMENT_ONLY,
          [] { return std::make_unique<Command>(); }};
}

}  // namespace velunda
