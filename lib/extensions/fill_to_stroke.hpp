// fill_to_stroke: replaces filled shapes by stroked centre lines in the
// fill's colour; selected strokes cut the fills first.
#pragma once

#include <vector>

#include "extensions/base.hpp"
#include "geos/geometry.hpp"

namespace velunda {

class FillStitch;

class FillToStroke : public VelundaExtension {
  VELUNDA_COMMAND(FillToStroke)
 public:
  FillToStroke();
  void effect() override;

 private:
  // False when the fill gave no centre line (it is then left in place).
  bool convert_to_centerline(const FillStitch& fill, const std::vector<geos::Geometry>& cut_lines);
};

}  // namespace velunda
