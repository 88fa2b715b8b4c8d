// lettering: the lettering window. The user types text, picks a font and
// options and watches the stitched result; Apply writes the text into the
// document as a lettering group that keeps its settings, so that running
// the command again on that group (or anything inside it) edits it again.
#pragma once

#include <optional>

#include "extensions/base.hpp"
#include "extensions/lettering_groups.hpp"

namespace velunda {

class Lettering : public VelundaExtension {
  VELUNDA_COMMAND(Lettering)
 public:
  Lettering();
  void effect() override;
};

}  // namespace velunda
