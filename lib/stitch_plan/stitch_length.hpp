// The length test of short-stitch removal, shared by the assembly of a plan
// and the filter of a finished colour block.
#pragma once

namespace velunda {

// Whether short-stitch removal keeps a stitch of `length` under the minimum
// stitch length `minimum` (both user units). A stitch of the minimum length
// itself is kept: the default minimum, 0.1 mm, is the step of machine
// files, so a stitch read from one is often exactly that long, and whether
// it survived must not depend on the rounding of its coordinates. A minimum
// of zero or less keeps every stitch longer than it.
inline bool keeps_stitch_length(double length, double minimum) {
  constexpr double rounding = 1e-6;
  return length > minimum || (minimum > 0 && length >= minimum - rounding);
}

}  // namespace velunda
