#include "extensions/commands_extension.hpp"

namespace velunda {

CommandsExtension::CommandsExtension(std::vector<std::string> commands) : COMMANDS(std::move(commands)) {
  for (const std::string& name : COMMANDS) arg_parser.add_boolean(name, false);
}

std::vector<std::string> CommandsExtension::chosen_commands() const {
  std::vector<std::string> chosen;
  for (const std::string& name : COMMANDS) {
    if (options.boolean(name)) chosen.push_back(name);
  }
  return chosen;
}

}  // namespace velunda
