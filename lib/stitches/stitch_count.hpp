// How many equal pieces of at most a given length a length needs.
#pragma once

#include <cmath>

namespace velunda {

// Relative rounding noise that a whole multiple may carry (the document
// scale is formed from six decimals, lengths from sums of segments).
inline constexpr double WHOLE_MULTIPLE_TOLERANCE = 1e-6;

// ceil(length / piece_length), except that a length within the tolerance
// of a whole multiple of the piece length needs exactly that many pieces:
// a 20 mm line at 2 mm gives 10 stitches, not 11 shorter ones, in a
// document whose scale is a hair off. NaN for unusable input.
inline double pieces_needed(double length, double piece_length) {
  const double ratio = length / piece_length;
  const double whole = std::round(ratio);
  if (whole >= 1.0 && std::abs(ratio - whole) <= WHOLE_MULTIPLE_TOLERANCE * whole) return whole;
  return std::ceil(ratio);
}

}  // namespace velunda
