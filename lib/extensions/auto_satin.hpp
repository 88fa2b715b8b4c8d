// auto_satin: sews the selected satin columns in one route, cutting them
// where that shortens travel and travelling along centre lines.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class AutoSatin : public VelundaExtension {
  VELUNDA_COMMAND(AutoSatin)
 public:
  AutoSatin();
  void effect() override;
};

}  // namespace velunda
