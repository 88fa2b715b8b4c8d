// Unit table and length parsing.
#include "host/units.hpp"

#include "host/errors.hpp"
#include "host/numbers.hpp"

namespace velunda::host {

std::optional<double> pixels_per_unit(std::string_view unit) {
  if (unit == "px" || unit.empty()) return 1.0;
  if (unit == "in") return 96.0;
  if (unit == "mm") return 96.0 / 25.4;
  if (unit == "cm") return 96.0 / 2.54;
  if (unit == "pt") return 96.0 / 72.0;
  if (unit == "pc") return 16.0;
  if (unit == "Q") return 96.0 / 101.6;
  if (unit == "em") return 16.0;
  if (unit == "ex") return 8.0;
  return std::nullopt;
}

// " 3 in " gives (3, "in"), "5" gives (5, "px") and "12%" gives (12, "%"). Text that starts
// without a number and an unknown unit both reach the same throw.
std::pair<double, std::string> parse_length_with_units(std::string_view text) {
  const std::string_view trimmed = trim(text);
  std::size_t pos = 0;
  auto value = read_number(trimmed, pos);
  if (value) {
    const std::string_view unit = trim(trimmed.substr(pos));
    if (unit.empty()) return {*value, "px"};
    if (unit == "%" || pixels_per_unit(unit)) return {*value, std::string(unit)};
  }
  throw ValueError("parseLengthWithUnits: unknown unit " + std::string(text));
}

double convert_length(std::string_view text, std::optional<double> percent_of) {
  const auto [value, unit] = parse_length_with_units(text);
  if (unit == "%") {
    if (!percent_of)
      throw ValueError("length \"" + std::string(text) + "\" is a percentage without a reference");
    // "50%" with percent_of 200 gives 100.
    return value / 100.0 * *percent_of;
  }
  // Dereferencing is sound here because parse_length_with_units only returns "%", "px" or a unit
  // that pixels_per_unit knows. For example, "1in" gives 96.
  return value * *pixels_per_unit(unit);
}

// Both units are converted through pixels. 72 pt to in gives 72 * (96 / 72) / 96 = 1.
double convert_units(double value, std::string_view from, std::string_view to) {
  const auto f = pixels_per_unit(from), t = pixels_per_unit(to);
  if (!f) throw ValueError("unknown unit " + std::string(from));
  if (!t) throw ValueError("unknown unit " + std::string(to));
  return value * *f / *t;
}

}  // namespace velunda::host
