// lettering_along_path: places the glyphs of a selected lettering group one
// by one along a selected path (TextAlongPath), at the start, centre or
// end of the path or stretched over its length.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class LetteringAlongPath : public VelundaExtension {
  VELUNDA_COMMAND(LetteringAlongPath)
 public:
  LetteringAlongPath();
  void effect() override;
};

}  // namespace velunda
