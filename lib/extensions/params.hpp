// params: the parameter editor ("Embroidery Params"). Opens a split window
// with one tab per element type and parameter group of the selected
// objects (or of the whole document) beside a live stitch preview; Apply
// writes the touched parameters and the document goes back to the editor,
// Cancel writes nothing.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class Params : public VelundaExtension {
  VELUNDA_COMMAND(Params)
 public:
  void effect() override;
};

}  // namespace velunda
