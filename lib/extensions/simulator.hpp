// simulator: shows the stitch plan of the selection (or of the whole
// document) being sewn, in a window of its own. The document is never
// written back.
#pragma once

#include "extensions/base.hpp"
#include "gui/simulator/simulation.hpp"

namespace velunda {

class Simulator : public VelundaExtension {
  VELUNDA_COMMAND(Simulator)
 public:
  void effect() override;
};

// The page around a plan whose top-left corner is (min_x, min_y): the root's
// width and height in user units (0 when missing) and the named view's
// colours.
gui::PageSpecs page_specs(host::Document& document, double min_x, double min_y);

}  // namespace velunda
