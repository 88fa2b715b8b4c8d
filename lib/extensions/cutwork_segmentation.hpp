// cutwork_segmentation: splits stroke paths into pieces by segment
// direction, one set of pieces per cutwork needle.
#pragma once

#include <string>
#include <vector>

#include "extensions/base.hpp"
#include "stitches/cutwork.hpp"

namespace velunda {

class CutworkSegmentation : public VelundaExtension {
  VELUNDA_COMMAND(CutworkSegmentation)
 public:
  CutworkSegmentation();
  void effect() override;

  // A colour option as Inkscape passes it (an RGBA integer) or as colour
  // text, written "#RRGGBB"; ValueError for anything else.
  static std::string needle_color(const std::string& option);
};

}  // namespace velunda
