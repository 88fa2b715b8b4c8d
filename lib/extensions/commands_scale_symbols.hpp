// commands_scale_symbols: rescales every command symbol and marker
// definition of the document.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class CommandsScaleSymbols : public VelundaExtension {
  VELUNDA_COMMAND(CommandsScaleSymbols)
 public:
  CommandsScaleSymbols();
  void effect() override;
};

}  // namespace velunda
