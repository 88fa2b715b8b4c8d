// The command table: every command the program knows, by class name.
//
// The commands that open windows live in a program of their own
// (velunda_windows), so that the commands Inkscape runs on every click do
// not load the window toolkit. Their entries are in the table all the same,
// without a constructor until that program installs them; the entry hands
// such a command over to the window program.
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
  // Empty for a window command while the window commands are not installed.
  std::function<std::unique_ptr<CommandRun>()> make;
  bool opens_window = false;
};

// The table `extensions`, sorted by command name.
const std::vector<CommandEntry>& extensions();

// The entry whose class name is `class_name`; null when there is none.
const CommandEntry* find_command_class(std::string_view class_name);

// The entry of a window command, known by name only.
CommandEntry window_command_entry(std::string_view class_name);

// Gives the window commands in `commands` their constructors. Every one must
// already be in the table as a window command (a logic error otherwise).
// Called once at the start of a program, before the table is used by more
// than one thread.
void install_window_commands(const std::vector<CommandEntry>& commands);

// The name of the program that runs the window commands, beside this one.
inline constexpr const char* WINDOW_PROGRAM_NAME = "velunda_windows";

template <typename Command>
CommandEntry command_entry() {
  return {Command::CLASS_NAME, command_name_from_class(Command::CLASS_NAME), Command::DEVELOPMENT_ONLY,
          [] { return std::make_unique<Command>(); }};
}

}  // namespace velunda
