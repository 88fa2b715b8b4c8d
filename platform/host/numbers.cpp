// Number reading and printing shared by paths, transforms, lengths and styles.
#include "host/numbers.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace velunda::host {

void append_number(std::string& out, double value, int precision) {
  // Zero (including -0.0) and non-finite values are written directly, as "0", "nan", "inf" or
  // "-inf".
  if (value == 0.0 || !std::isfinite(value)) {
    out += std::isfinite(value) ? "0" : (std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf"));
    return;
  }
  char buffer[64];
  // Rounds to `precision` significant digits. For example, 0.1 + 0.2 at precision 12 prints as
  // "0.3".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
  std::string_view text(buffer, result.ptr - buffer);
  // to_chars in general format already strips trailing zeros; a value that
  // rounds to zero at this precision still prints as "0".
  if (text == "-0") text = "0";
  out.append(text);
}

std::string format_number(double value, int precision) {
  std::string out;
  append_number(out, value, precision);
  return out;
}

std::optional<double> read_number(std::string_view text, std::size_t& pos) {
  std::size_t i = pos;
  const std::size_t n = text.size();
  bool negative = false;
  // The sign is read here so that from_chars only sees the unsigned part.
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t start = i;
  bool digits = false;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i, digits = true;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, digits = true;
  }
  // At least one digit is needed before or after the point. "." and "-" alone are not numbers.
  if (!digits) return std::nullopt;
  // The exponent is taken only when digits follow. "2em" reads 2 and leaves "em", which lets unit
  // suffixes follow a number.
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < n && text[j] >= '0' && text[j] <= '9') {
      while (j < n && text[j] >= '0' && text[j] <= '9') ++j;
      i = j;
    }
  }
  double value = 0;
  // from_chars refuses a leading '+', which we consumed above.
  auto result = std::from_chars(text.data() + start, text.data() + i, value);
  // Out-of-range text such as "1e999" makes from_chars fail, so it is refused, as the header says.
  if (result.ec != std::errc() || result.ptr != text.data() + i || !std::isfinite(value)) return std::nullopt;
  pos = i;
  return negative ? -value : value;
}

std::string_view trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && is_svg_space(text[b])) ++b;
  while (e > b && is_svg_space(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::optional<double> parse_number(std::string_view text) {
  text = trim(text);
  std::size_t pos = 0;
  auto value = read_number(text, pos);
  // Trailing text fails the parse. "12px" is not a number here.
  if (!value || pos != text.size()) return std::nullopt;
  return value;
}

std::optional<std::vector<double>> parse_number_list(std::string_view text) {
  std::vector<double> values;
  std::size_t pos = 0;
  const std::size_t n = text.size();
  while (true) {
    while (pos < n && (is_svg_space(text[pos]) || text[pos] == ',')) ++pos;
    // Empty text, or text made only of separators, gives an empty list rather than nullopt.
    // Separator runs may mix freely, so "1,,2" gives {1, 2}.
    if (pos >= n) break;
    auto value = read_number(text, pos);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

}  // namespace velunda::host
