// The window program's side of the command table: the commands that open
// windows, and the window questions the entry asks on behalf of any command.
#pragma once

#include <string>
#include <vector>

#include "extensions/registry.hpp"

namespace velunda {

// The window commands, with their constructors.
std::vector<CommandEntry> window_command_entries();

// Installs the window commands into the command table and the window
// questions into the entry; the window program calls it first thing.
void install_windows();

}  // namespace velunda
