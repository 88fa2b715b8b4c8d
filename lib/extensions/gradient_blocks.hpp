// gradient_blocks: converts fills with a linear gradient into plain fill
// paths, two per section between stops, that blend into each other.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class FillStitch;

class GradientBlocks : public VelundaExtension {
  VELUNDA_COMMAND(GradientBlocks)
 public:
  GradientBlocks();
  void effect() override;

 private:
  void convert(const FillStitch& fill, host::Element gradient);
};

}  // namespace velunda
