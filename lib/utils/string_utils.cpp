// Small text helpers.
#include "utils/string_utils.hpp"

#include <charconv>
#include <optional>
#include <stdexcept>

namespace velunda {

namespace {

// Returns a view into `s` without its leading and trailing ASCII white space; an empty or
// all-space input gives an empty view.
std::string_view trim(std::string_view s) {
  const char* space = " \t\n\r\f\v";
  std::size_t first = s.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  std::size_t last = s.find_last_not_of(space);
  return s.substr(first, last - first + 1);
}

// Reads the whole piece as a decimal number ("1", "-2.5e3", "+4", "inf",
// "nan"); hexadecimal and trailing text are refused.
std::optional<double> read_number(std::string_view piece) {
  piece = trim(piece);
  // std::from_chars accepts no leading '+', so one is dropped here; "+-3" is then refused rather
  // than read as -3.
  if (!piece.empty() && piece.front() == '+') {
    piece.remove_prefix(1);
    if (!piece.empty() && piece.front() == '-') return std::nullopt;
  }
  if (piece.empty()) return std::nullopt;
  double value = 0.0;
  // The general format takes fixed and exponent forms and "inf"/"nan"; a partial read such as "3x"
  // fails the end check below.
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value,
                                   std::chars_format::general);
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

}  // namespace

// Walks the text piece by piece; empty pieces and non-numbers are dropped, so "1,,x, 2 ," with ","
// gives {1, 2}.
std::vector<double> string_to_floats(std::string_view text, std::string_view delimiter) {
  // An empty delimiter would be found at `start` on every pass, and the loop would never advance.
  if (delimiter.empty()) throw std::invalid_argument("string_to_floats needs a delimiter");
  std::vector<double> numbers;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(delimiter, start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (auto n = read_number(piece)) numbers.push_back(*n);
    if (end == std::string_view::npos) break;
    start = end + delimiter.size();
  }
  return numbers;
}

std::string remove_suffix(std::string_view text, std::string_view suffix) {
  if (!suffix.empty() && text.ends_with(suffix)) text.remove_suffix(suffix.size());
  return std::string(text);
}

// to_chars with no format writes the shortest form that reads back as the same value; 64 bytes
// hold any double.
std::string shortest_number_text(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string xml_escape(std::string_view text) {
  std::string out;
  // The reservation is only a lower bound, since each escape replaces one byte with up to six.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace velunda
