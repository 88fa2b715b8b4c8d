// jump_to_trim: gives the element before each long travel between two
// same-coloured elements a trim (a command symbol or the trim_after
// parameter), so the machine cuts the thread instead of jumping.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class JumpToTrim : public VelundaExtension {
  VELUNDA_COMMAND(JumpToTrim)
 public:
  JumpToTrim();
  void effect() override;
};

}  // namespace velunda
