#include "extensions/commands_extension.hpp"

#include "commands.hpp"

namespace velunda {

CommandsExtension::CommandsExtension(std::vector<std::string> commands) : COMMANDS(std::move(commands)) {
  // The dialog offers each command by its description, as the symbols'
  // labels in the drawing name them.
  for (const std::string& name : COMMANDS) arg_parser.add_boolean(name, false).label(get_command_description(name));
}

std::vector<std::string> CommandsExtension::chosen_commands() const {
  std::vector<std::string> chosen;
  for (const std::string& name : COMMANDS) {
    if (options.boolean(name)) chosen.push_back(name);
  }
  return chosen;
}

}  // namespace velunda
