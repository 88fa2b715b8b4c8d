// cut_satin: cuts each selected satin column in two at its attached satin cut point command.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class CutSatin : public VelundaExtension {
  VELUNDA_COMMAND(CutSatin)
 public:
  CutSatin();
  void effect() override;
};

}  // namespace velunda
