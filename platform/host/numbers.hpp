// Reading and printing the numbers of SVG attribute values (locale-free).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velunda::host {

// Compact text of a number: at most `precision` significant digits, no
// trailing zeros, no "-0" ("1.5", "100", "1e-07").
std::string format_number(double value, int precision = 12);

// Appends format_number(value) to `out`.
void append_number(std::string& out, double value, int precision = 12);

// Reads one SVG number (sign, digits, fraction, exponent) starting exactly
// at `pos` (no white space or commas are skipped) and advances `pos` past it.
// Returns nullopt, with `pos` unchanged, when no number starts there or the
// value is not finite.
std::optional<double> read_number(std::string_view text, std::size_t& pos);

// The whole text as one number (surrounding white space allowed).
std::optional<double> parse_number(std::string_view text);

// All numbers of a list separated by white space and/or commas
// ("0 0 100,50"). nullopt if anything else is in the text.
std::optional<std::vector<double>> parse_number_list(std::string_view text);

inline bool is_svg_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view trim(std::string_view text);

}  // namespace velunda::host
