// Reading and writing the lettering group's settings.
#include "lettering/lettering_settings.hpp"

#include "svg/tags.hpp"

namespace velunda::lettering {

using nlohmann::json;

json default_lettering_settings() {
  return {{"text", ""},          {"text_align", 0},         {"back_and_forth", false},
          {"font", nullptr},     {"scale", 100},            {"trim_option", 0},
          {"use_trim_symbols", false}, {"color_sort", 0}};
}

// Accepts both the standard (+ /) and URL-safe (- _) alphabets. Six-bit values collect in
// `buffer`, and each full byte is taken from the oldest eight waiting bits: "TWE=" gives 19, 22,
// 4, emitting 'M' after 12 bits and 'a' after 18, and the 2 leftover bits are dropped.
std::optional<std::string> decode_base64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
  };
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    const int v = value(c);
    // A data character after any '=' makes the whole text invalid.
    if (v < 0 || padding) return std::nullopt;
    // The buffer keeps shifting left; unsigned wrap-around loses only bits above the at most 13
    // still waiting, which the & 0xFF never reads.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

// Merging is shallow: each top-level key replaces its default whole, with no type check, so
// "scale": "big" replaces 100.
json read_lettering_settings(host::Element group, json defaults) {
  const auto text = group.get(LETTERING_SETTINGS_ATTRIBUTE);
  if (!text) return defaults;
  json data;
  try {
    data = json::parse(*text);
  } catch (const json::exception&) {
    // Only text that fails as JSON is tried as Base64.
    const auto decoded = decode_base64(*text);
    if (!decoded) return defaults;
    try {
      data = json::parse(*decoded);
    } catch (const json::exception&) {
      return defaults;
    }
  }
  // A JSON array, number or string gives the defaults alone.
  if (!data.is_object()) return defaults;
  for (const auto& [key, value] : data.items()) defaults[key] = value;
  return defaults;
}

void write_lettering_settings(host::Element group, const json& settings) {
  register_velunda_namespace();
  group.set(LETTERING_SETTINGS_ATTRIBUTE, settings.dump());
}

}  // namespace velunda::lettering
