// Numbers for new geometry (see svg_number.hpp).
#include "utils/svg_number.hpp"

#include <charconv>
#include <cmath>

namespace velunda {

std::string svg_number_text(double value) {
  if (value == 0.0 || !std::isfinite(value)) return value == 0.0 || std::isnan(value) ? "0" : std::to_string(value);
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, SVG_NUMBER_DIGITS);
  std::string text(buffer, result.ptr);
  // Rounding can leave "-0" of a tiny negative value.
  if (text == "-0") return "0";
  return text;
}

}  // namespace velunda
