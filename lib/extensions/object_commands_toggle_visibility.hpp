// object_commands_toggle_visibility: shows or hides every attached command
// of the document at once.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class ObjectCommandsToggleVisibility : public VelundaExtension {
  VELUNDA_COMMAND(ObjectCommandsToggleVisibility)
 public:
  void effect() override;
};

}  // namespace velunda
