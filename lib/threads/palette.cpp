// GIMP palette reading. Palette files come from users and from thread
// makers' tools, so every thread line that does not fit is skipped instead
// of failing the whole palette.
#include "threads/palette.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "utils/regular_file.hpp"

namespace velunda {

namespace {

// Only the six ASCII blanks, whatever the locale, so no byte of a multi-byte UTF-8 character is
// ever taken as a separator.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// ASCII-only lowering: bytes of UTF-8 characters pass through unchanged, which is enough for the
// header and name-prefix comparisons.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Accepts well-formed UTF-8 only: the lead byte fixes the count of continuation bytes, and cut-off
// sequences, overlong forms, surrogates and values above U+10FFFF are rejected.
bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned char c = *p;
    int extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++p;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The sequence needs extra + 1 bytes from p; a two-byte lead as the last byte leaves end - p
    // at 1, not more than extra, so it fails.
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The smallest code point each length may carry, with index 0 never used since extra is at
    // least 1: C0 80 decodes to 0, below 0x80, and F4 90 80 80 decodes to 0x110000, above the
    // limit.
    static constexpr std::uint32_t min_for_length[] = {0, 0x80, 0x800, 0x10000};
    if (cp < min_for_length[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += extra + 1;
  }
  return true;
}

// Splits off the next run of non-blank characters.
std::string_view next_token(std::string_view& rest) {
  // Leading blanks go first; the blank after the token stays in rest for the next call to trim.
  // Empty input gives an empty token.
  rest = trim(rest);
  std::size_t end = 0;
  while (end < rest.size() && !is_blank(rest[end])) ++end;
  std::string_view token = rest.substr(0, end);
  rest.remove_prefix(end);
  return token;
}

// from_chars takes no leading '+', so one is stripped here; a '-' parses and then fails the range
// check. Trailing characters ("12a"), overflow and an empty or bare "+" token give nullopt.
std::optional<int> component(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  int value = 0;
  auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || ptr != token.data() + token.size() || token.empty()) return std::nullopt;
  if (value < 0 || value > 255) return std::nullopt;
  return value;
}

}  // namespace

ThreadPalette ThreadPalette::from_file(const std::filesystem::path& path) {
  std::string error;
  std::optional<std::string> text = read_regular_file(path, &error, MAX_PALETTE_FILE_SIZE);
  if (!text) {
    ThreadPalette palette;
    palette.error_ = error;
    return palette;
  }
  ThreadPalette palette = from_text(*text);
  // Every error from_text sets leaves is_gimp_palette_ false, so only those get the path in front;
  // a read failure above keeps the reader's own message.
  if (!palette.is_gimp_palette_) palette.error_ = path.string() + ": " + palette.error_;
  return palette;
}

ThreadPalette ThreadPalette::from_text(std::string_view text) {
  ThreadPalette palette;
  if (!is_valid_utf8(text)) {
    palette.error_ = "not a palette: the file is not UTF-8 text";
    return palette;
  }
  // The byte-order mark is removed after validation, which it passes as U+FEFF, so the line-1
  // comparison sees the header itself.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  std::size_t line_number = 0;
  while (!text.empty()) {
    // Splitting is on '\n' only; trim removes a trailing '\r', so CRLF files read the same. A
    // final '\n' adds no empty line because the loop stops on empty text.
    std::size_t newline = text.find('\n');
    std::string_view line = trim(text.substr(0, newline));
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    ++line_number;

    if (line_number == 1) {
      if (lower(line) != "gimp palette") {
        palette.error_ = "not a palette: the first line is not \"GIMP Palette\"";
        return palette;
      }
      palette.is_gimp_palette_ = true;
      continue;
    }
    if (line_number == 2) {
      static constexpr std::string_view prefix = "name: velunda: ";
      if (lower(line.substr(0, prefix.size())) == prefix) line.remove_prefix(prefix.size());
      palette.name_ = std::string(line);
      continue;
    }
    if (line_number <= 4) continue;  // "Columns:" and the column header comment

    std::string_view rest = line;
    auto red = component(next_token(rest));
    auto green = component(next_token(rest));
    auto blue = component(next_token(rest));
    rest = trim(rest);
    // The number is the last space- or tab-separated word and the name all before it: "255 128 0
    // Bright Orange  1234" gives "Bright Orange" and "1234". A colour followed by one word has no
    // blank left and is skipped.
    std::size_t last_blank = rest.find_last_of(" \t");
    if (!red || !green || !blue || last_blank == std::string_view::npos) {
      if (!line.empty() && !line.starts_with('#')) palette.skipped_lines_.push_back(line_number);
      continue;
    }
    // rest is trimmed and last_blank lies past its first character, so name and number are both
    // non-empty.
    std::string name(trim(rest.substr(0, last_blank)));
    std::string number(trim(rest.substr(last_blank + 1)));
    palette.add_thread(
        ThreadColor(*red, *green, *blue,
                    {.name = name, .number = number, .manufacturer = palette.name_, .description = name}));
  }
  // Only a text empty after the BOM has no lines; a header alone gives a valid empty palette with
  // no error.
  if (line_number == 0) palette.error_ = "not a palette: the file is empty";
  return palette;
}

void ThreadPalette::add_thread(ThreadColor&& color) {
  if (index_.contains(color)) return;
  // The index copy and the Lab conversion must both read color before it is moved into threads_.
  // Converting once here means nearest_color converts only its query.
  index_.emplace(color, threads_.size());
  LabColor lab = srgb_to_lab(color.rgb);
  threads_.push_back({std::move(color), lab});
}

const ThreadColor* ThreadPalette::nearest_color(const ThreadColor& color) const {
  LabColor target = srgb_to_lab(color.rgb);
  const ThreadColor* best = nullptr;
  double best_difference = std::numeric_limits<double>::infinity();
  for (const Thread& thread : threads_) {
    // The palette thread is the reference, so the chroma weights use its chroma; swapping the
    // arguments could change which thread wins.
    double difference = delta_e_cie94(thread.lab, target);
    if (difference < best_difference) {
      best_difference = difference;
      best = &thread.color;
    }
  }
  return best;
}

}  // namespace velunda
