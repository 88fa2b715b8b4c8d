/*
 * reduce() turns a name into one file-name component. plain_file_name tries the name, then the
 * fallback, then the literal "embroidery", and takes the first result that is not empty.
 */
#include "utils/file_name.hpp"

#include <cctype>

namespace velunda {

namespace {

std::string reduce(std::string_view name) {
  const std::size_t separator = name.find_last_of("/\\");
  if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
  // The drive prefix is checked only after the last separator is stripped, so "C:name" gives
  // "name".
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) name.remove_prefix(2);

  std::string plain;
  plain.reserve(name.size());
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) continue;
    switch (c) {
      case '<': case '>': case ':': case '"': case '|': case '?': case '*':
        plain += '_';
        break;
      default:
        plain += c;
    }
  }
  if (plain.size() > MAX_PLAIN_FILE_NAME) {
    std::size_t end = MAX_PLAIN_FILE_NAME;
    // Not inside a UTF-8 sequence: continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(plain[end]) & 0xC0) == 0x80) --end;
    plain.resize(end);
  }
  while (!plain.empty() && (plain.back() == '.' || plain.back() == ' ')) plain.pop_back();
  return plain;
}

}  // namespace

std::string plain_file_name(std::string_view name, std::string_view fallback) {
  std::string plain = reduce(name);
  if (plain.empty()) plain = reduce(fallback);
  if (plain.empty()) plain = "embroidery";
  return plain;
}

}  // namespace velunda
