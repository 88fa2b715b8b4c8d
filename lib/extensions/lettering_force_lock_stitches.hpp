// lettering_force_lock_stitches: marks elements of font glyphs that need
// lock stitches although the next element starts close by (the last
// element of each glyph, or those followed by a gap within a range).
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class LetteringForceLockStitches : public VelundaExtension {
  VELUNDA_COMMAND(LetteringForceLockStitches)
 public:
  LetteringForceLockStitches();
  void effect() override;

 private:
  void mark_last_element(host::Element layer, bool satin_only);
  void mark_by_distance(host::Element layer, bool satin_only, double min_distance, double max_distance);
};

}  // namespace velunda
