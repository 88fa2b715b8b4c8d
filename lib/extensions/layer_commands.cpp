#include "extensions/layer_commands.hpp"

#include <iostream>

#include "commands.hpp"
#include "i18n.hpp"

namespace velunda {

LayerCommands::LayerCommands() : CommandsExtension(LAYER_COMMANDS) {}

void LayerCommands::effect() {
  std::vector<std::string> chosen = chosen_commands();
  if (chosen.empty()) {
    std::cerr << _("Please choose one or more commands to add.") << "\n";
    return;
  }
  // The layer as the editor reports it: a root here means no layer is
  // current, which add_layer_commands refuses for layer commands.
  add_layer_commands(document->current_layer(), chosen);
}

}  // namespace velunda
