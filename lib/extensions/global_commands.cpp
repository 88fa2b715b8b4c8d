/*
 * Adds the command symbols chosen in the options to the document's current layer, as set up for
 * GLOBAL_COMMANDS; with none chosen, it only prints a message.
 */
#include "extensions/global_commands.hpp"

#include <iostream>

#include "commands.hpp"
#include "i18n.hpp"

namespace velunda {

GlobalCommands::GlobalCommands() : CommandsExtension(GLOBAL_COMMANDS) {}

void GlobalCommands::effect() {
  std::vector<std::string> chosen = chosen_commands();
  if (chosen.empty()) {
    std::cerr << _("Please choose one or more commands to add.") << "\n";
    return;
  }
  add_layer_commands(document->current_layer(), chosen);
}

}  // namespace velunda
