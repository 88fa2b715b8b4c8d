// Numbers written into attributes the way the parameter readers and users
// expect them.
#pragma once

#include <cmath>
#include <string>

#include "utils/string_utils.hpp"

namespace velunda {

// The shortest text that reads back as the value, with at least one
// decimal: "3.0", "2.75", "-0.0".
inline std::string decimal_number_text(double value) {
  std::string text = shortest_number_text(value);
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// Significant digits of numbers written into new geometry (path data,
// coordinates), as the editor writes them.
inline constexpr int SVG_NUMBER_DIGITS = 8;

// A coordinate as written into new geometry: at most SVG_NUMBER_DIGITS
// significant digits, no trailing zeros, no "-0" ("94.4882", "1e-07").
std::string svg_number_text(double value);

}  // namespace velunda
