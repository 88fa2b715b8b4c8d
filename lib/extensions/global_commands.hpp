// global_commands: adds the chosen document command symbols (origin, stop
// position) to the current layer, or to the root when no layer is current.
#pragma once

#include "extensions/commands_extension.hpp"

namespace velunda {

class GlobalCommands : public CommandsExtension {
  VELUNDA_COMMAND(GlobalCommands)
 public:
  GlobalCommands();
  void effect() override;
};

}  // namespace velunda
