// Reading the Adobe Glyph List and the algorithmic uni/u glyph names.
#include "lettering/glyph_list.hpp"

#include <charconv>
#include <fstream>
#include <unordered_map>

#include "lettering/unicode.hpp"

namespace velunda::lettering {

namespace {

// Reads a whole string as one hex Unicode scalar: empty text, trailing characters, overflow,
// values above 0x10FFFF and surrogates D800 to DFFF give nothing; "00E9" gives U+00E9, "00E9x"
// nothing.
std::optional<char32_t> parse_hex(std::string_view text) {
  unsigned long value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size() || value > 0x10FFFF) return std::nullopt;
  if (value >= 0xD800 && value <= 0xDFFF) return std::nullopt;
  return static_cast<char32_t>(value);
}

// Built on first use in a function-local static and kept for the process; a missing file gives an
// empty table, leaving only the uni and u forms.
const std::unordered_map<std::string, std::string>& glyph_list() {
  static const std::unordered_map<std::string, std::string> table = [] {
    std::unordered_map<std::string, std::string> t;
    std::ifstream in(glyph_list_path());
    std::string line;
    while (std::getline(in, line)) {
      // Lines read "name;hex hex ..." with codes split by single spaces; a code that fails to
      // parse drops the whole entry, and a repeated name keeps its first entry.
      if (line.empty() || line[0] == '#') continue;
      const auto semicolon = line.find(';');
      if (semicolon == std::string::npos) continue;
      std::u32string text;
      std::string_view codes = std::string_view(line).substr(semicolon + 1);
      bool ok = true;
      while (!codes.empty()) {
        const auto space = codes.find(' ');
        const auto code = parse_hex(codes.substr(0, space));
        if (!code) {
          ok = false;
          break;
        }
        text.push_back(*code);
        if (space == std::string_view::npos) break;
        codes.remove_prefix(space + 1);
      }
      if (ok && !text.empty()) t.emplace(line.substr(0, semicolon), to_utf8(text));
    }
    return t;
  }();
  return table;
}

}  // namespace

std::filesystem::path glyph_list_path() { return "/usr/share/aglfn/glyphlist.txt"; }

std::optional<std::string> glyph_name_to_unicode(std::string_view name) {
  const auto& table = glyph_list();
  if (const auto it = table.find(std::string(name)); it != table.end()) return it->second;
  // "uni" followed by groups of exactly four hex digits: "uni00410042" is U+0041 U+0042, giving
  // "AB"; one bad group rejects the name without trying the u form.
  if (name.size() >= 7 && name.substr(0, 3) == "uni" && (name.size() - 3) % 4 == 0) {
    std::u32string text;
    for (std::size_t i = 3; i < name.size(); i += 4) {
      const auto code = parse_hex(name.substr(i, 4));
      if (!code) return std::nullopt;
      text.push_back(*code);
    }
    return to_utf8(text);
  }
  // "u" followed by four to six hex digits, as "u1F600" for U+1F600.
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
    if (const auto code = parse_hex(name.substr(1))) return to_utf8(*code);
  }
  return std::nullopt;
}

std::string glyph_name_to_text(std::string_view name) {
  return glyph_name_to_unicode(name).value_or(std::string(name));
}

}  // namespace velunda::lettering
