// outline: turns paths that draw stitches into the outlines of the areas
// those stitches cover.
#pragma once

#include "extensions/base.hpp"
#include "stitches/pattern_outline.hpp"

namespace velunda {

class Outline : public VelundaExtension {
  VELUNDA_COMMAND(Outline)
 public:
  Outline();
  void effect() override;

 private:
  void element_to_outline(host::Element node, const PatternOutlineSettings& settings);
  void path_to_outline(host::Element node, const std::string& name, const PatternOutlineSettings& settings);
};

}  // namespace velunda
