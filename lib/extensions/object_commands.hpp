// object_commands: attaches the chosen command symbols (trim, stop, start
// and end points ...) to every selected object.
#pragma once

#include "extensions/commands_extension.hpp"

namespace velunda {

class ObjectCommands : public CommandsExtension {
  VELUNDA_COMMAND(ObjectCommands)
 public:
  ObjectCommands();
  void effect() override;
};

}  // namespace velunda
