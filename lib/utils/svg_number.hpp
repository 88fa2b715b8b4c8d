// Numbers written into new geometry (path data, coordinates) as the editor
// writes them.
#pragma once

#include <string>

namespace velunda {

// Significant digits of numbers written into new geometry.
inline constexpr int SVG_NUMBER_DIGITS = 8;

// A coordinate as written into new geometry: at most SVG_NUMBER_DIGITS
// significant digits, no trailing zeros, no "-0" ("94.4882", "1e-07").
std::string svg_number_text(double value);

}  // namespace velunda
