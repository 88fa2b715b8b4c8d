// Lengths with units. User units are CSS pixels, 96 per inch.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velunda::host {

// Pixels per unit for "px", "in", "mm", "cm", "pt", "pc", "Q", "em" (taken as
// 16px, the CSS default font size) and "ex" (8px); nullopt for anything else,
// "%" included (a percentage needs a reference length).
std::optional<double> pixels_per_unit(std::string_view unit);

// Splits "2.5mm" into (2.5, "mm"); a bare number has the unit "px"; white
// space around the number and the unit is allowed. "%" is accepted as a
// unit here. Fails with ValueError "parseLengthWithUnits: unknown unit <text>"
// for any other text.
std::pair<double, std::string> parse_length_with_units(std::string_view text);

// The length in pixels (user units). A "%" length needs `percent_of`, the
// length that 100% stands for; without it ValueError is thrown.
double convert_length(std::string_view text, std::optional<double> percent_of = std::nullopt);

// `value` in unit `from` expressed in unit `to` (ValueError on unknown units).
double convert_units(double value, std::string_view from, std::string_view to);

}  // namespace velunda::host
