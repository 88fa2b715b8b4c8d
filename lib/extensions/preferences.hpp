// preferences: the "Preferences" window for the document's stitch-plan
// lengths, their defaults for new documents and the stitch cache size. OK
// writes the document (its metadata changed), Cancel nothing.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class Preferences : public VelundaExtension {
  VELUNDA_COMMAND(Preferences)
 public:
  void effect() override;
};

}  // namespace velunda
