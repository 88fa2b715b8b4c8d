// cleanup: removes the objects that would only disturb embroidery (paths
// without geometry, tiny fills, short strokes, empty groups and layers), or
// lists them in a dry run.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class Cleanup : public VelundaExtension {
  VELUNDA_COMMAND(Cleanup)
 public:
  Cleanup();
  void effect() override;
};

}  // namespace velunda
