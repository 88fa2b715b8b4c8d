// png_realistic: the design's stitches drawn as lit thread in a PNG image,
// written to standard output in place of the document.
#pragma once

#include "extensions/png_simple.hpp"

namespace velunda {

class PngRealistic : public PngExtension {
  VELUNDA_COMMAND(PngRealistic)
 protected:
  bool realistic() const override { return true; }
};

}  // namespace velunda
