// stroke_to_satin: replaces each selected stroke by a satin column as wide
// as the stroke, with rungs in its straight stretches.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class StrokeToSatin : public VelundaExtension {
  VELUNDA_COMMAND(StrokeToSatin)
 public:
  StrokeToSatin();
  void effect() override;
};

}  // namespace velunda
