// CommandsExtension: the base of commands that offer command symbols as
// options, one boolean option --<command name> per offered command.
#pragma once

#include <string>
#include <vector>

#include "extensions/base.hpp"

namespace velunda {

class CommandsExtension : public VelundaExtension {
 public:
  // Declares one boolean option per name of `commands`.
  explicit CommandsExtension(std::vector<std::string> commands);

  // The commands offered as options, in order.
  const std::vector<std::string> COMMANDS;

  // The offered commands whose option is set, in the order of COMMANDS.
  std::vector<std::string> chosen_commands() const;
};

}  // namespace velunda
