// zigzag_line_to_satin: turns paths drawn as a zig-zag across a column into
// satin column paths, in place.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class ZigzagLineToSatin : public VelundaExtension {
  VELUNDA_COMMAND(ZigzagLineToSatin)
 public:
  ZigzagLineToSatin();
  void effect() override;
};

}  // namespace velunda
