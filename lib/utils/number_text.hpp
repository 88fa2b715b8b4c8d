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

}  // namespace velunda
