// layer_commands: adds the chosen layer command symbols to the editor's
// current layer.
#pragma once

#include "extensions/commands_extension.hpp"

namespace velunda {

class LayerCommands : public CommandsExtension {
  VELUNDA_COMMAND(LayerCommands)
 public:
  LayerCommands();
  void effect() override;
};

}  // namespace velunda
