// CSS colour parsing. Written by hand rather than through a CSS library
// because SVG paint needs only this small grammar plus a few keywords, and
// the parser must not depend on the locale (numbers always use a dot).
#include "host/color.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>
#include <vector>

namespace velunda::host {

namespace {

// Each entry packs its colour as 0xRRGGBB; named_color splits it with shifts and masks.
struct NamedColor {
  std::string_view name;
  std::uint32_t rgb;
};

// Sorted by name for binary search.
constexpr std::array<NamedColor, 148> NAMED_COLORS{{
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
}};
// named_color finds names with std::lower_bound, which needs this order; an entry out of place
// fails the build instead of going missing at run time.
static_assert(std::is_sorted(NAMED_COLORS.begin(), NAMED_COLORS.end(),
                             [](const NamedColor& a, const NamedColor& b) { return a.name < b.name; }));

// The CSS whitespace characters, tested directly so the result never depends on the C locale as
// std::isspace's would.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Lowering is ASCII-only; bytes outside A-Z, including UTF-8 bytes, pass through unchanged.
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string to_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Only s is lowered, so prefix must already be lower case: starts_with_ci("URL(x)", "url(") is
// true.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(s[i]) != prefix[i]) return false;
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::uint8_t to_byte(double v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// digits is the text after '#'. Every digit is validated before any component is built, so one bad
// digit rejects the whole colour.
std::optional<Color> parse_hex(std::string_view digits) {
  std::array<int, 8> d{};
  if (digits.size() != 3 && digits.size() != 4 && digits.size() != 6 && digits.size() != 8)
    return std::nullopt;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    d[i] = hex_value(digits[i]);
    if (d[i] < 0) return std::nullopt;
  }
  Color c;
  if (digits.size() <= 4) {
    // Short forms repeat each digit, which is the same as multiplying by 17 (0x11): "f" gives 255
    // and "8" gives 136.
    c.red = static_cast<std::uint8_t>(d[0] * 17);
    c.green = static_cast<std::uint8_t>(d[1] * 17);
    c.blue = static_cast<std::uint8_t>(d[2] * 17);
    // The alpha digit goes through the same doubling and is then mapped onto [0, 1]: "8" gives 136
    // / 255, about 0.53.
    if (digits.size() == 4) c.alpha = d[3] * 17 / 255.0;
  } else {
    c.red = static_cast<std::uint8_t>(d[0] * 16 + d[1]);
    c.green = static_cast<std::uint8_t>(d[2] * 16 + d[3]);
    c.blue = static_cast<std::uint8_t>(d[4] * 16 + d[5]);
    if (digits.size() == 8) c.alpha = (d[6] * 16 + d[7]) / 255.0;
  }
  return c;
}

// One component of a functional colour: a number and its unit ("" or "%"
// or an angle unit).
struct Component {
  double value = 0.0;
  std::string unit;
};

// std::from_chars reads the number without regard to the locale, and whatever follows it becomes
// the unit: "50%" gives 50 and "%", "1.5TURN" gives 1.5 and "turn". A token without a leading
// number fails, and the isfinite check also rejects "inf" and "nan", which from_chars accepts.
std::optional<Component> parse_component(std::string_view token) {
  if (token.empty()) return std::nullopt;
  const char* begin = token.data();
  const char* end = token.data() + token.size();
  if (*begin == '+') ++begin;  // from_chars does not take a plus sign
  Component c;
  auto [ptr, ec] = std::from_chars(begin, end, c.value, std::chars_format::general);
  if (ec != std::errc() || !std::isfinite(c.value)) return std::nullopt;
  c.unit = to_lower(std::string_view(ptr, static_cast<std::size_t>(end - ptr)));
  return c;
}

// Splits the arguments of rgb()/hsl() into components, accepting both the
// comma form "r, g, b[, a]" and the blank form "r g b [/ a]".
std::optional<std::vector<Component>> split_arguments(std::string_view args) {
  std::vector<std::string_view> tokens;
  // Mixing the two syntaxes, as in "1, 2, 3 / 0.5", is rejected before tokenising.
  bool commas = args.find(',') != std::string_view::npos;
  bool slash = args.find('/') != std::string_view::npos;
  if (commas && slash) return std::nullopt;
  std::size_t i = 0;
  while (i < args.size()) {
    while (i < args.size() && is_blank(args[i])) ++i;
    if (i >= args.size()) break;
    std::size_t start = i;
    // Separators become tokens of their own, so "1,2" and "1 , 2" tokenise identically.
    if (args[i] == ',' || args[i] == '/') {
      tokens.push_back(args.substr(i, 1));
      ++i;
      continue;
    }
    while (i < args.size() && !is_blank(args[i]) && args[i] != ',' && args[i] != '/') ++i;
    tokens.push_back(args.substr(start, i - start));
  }
  std::vector<Component> components;
  bool saw_slash = false;
  if (commas) {
    // value (, value){2,3}
    for (std::size_t k = 0; k < tokens.size(); ++k) {
      // Tokens must alternate value and comma: "255,0,0" becomes 255 , 0 , 0 with values at even
      // indices and "," at odd ones; any other arrangement fails.
      bool separator_slot = k % 2 == 1;
      if (separator_slot != (tokens[k] == ",")) return std::nullopt;
      if (!separator_slot) {
        auto c = parse_component(tokens[k]);
        if (!c) return std::nullopt;
        components.push_back(*c);
      }
    }
    // A trailing comma sits at an odd index and so passes the alternation check; it is caught
    // here.
    if (tokens.empty() || tokens.back() == ",") return std::nullopt;
  } else {
    for (std::size_t k = 0; k < tokens.size(); ++k) {
      if (tokens[k] == "/") {
        // The slash may appear once, and only right after the third component, as in "0 0 0 /
        // 50%".
        if (components.size() != 3 || saw_slash) return std::nullopt;
        saw_slash = true;
        continue;
      }
      auto c = parse_component(tokens[k]);
      if (!c) return std::nullopt;
      components.push_back(*c);
    }
    if (components.size() != (saw_slash ? 4u : 3u)) return std::nullopt;
  }
  // The comma path has not checked the count yet: "1, 2" gives two components and is rejected
  // here, as is "1,2,3,4,5".
  if (components.size() != 3 && components.size() != 4) return std::nullopt;
  return components;
}

// Alpha takes a fraction or a percentage and clamps it: "50%" gives 0.5 and 1.5 gives 1; any other
// unit fails.
std::optional<double> alpha_of(const Component& c) {
  if (c.unit == "%") return std::clamp(c.value / 100.0, 0.0, 1.0);
  if (c.unit.empty()) return std::clamp(c.value, 0.0, 1.0);
  return std::nullopt;
}

// comps holds three or four entries, as split_arguments guarantees. A percentage maps onto 0-255
// before rounding: "50%" gives 127.5 and so 128.
std::optional<Color> parse_rgb_function(const std::vector<Component>& comps) {
  Color color;
  std::array<std::uint8_t*, 3> targets{&color.red, &color.green, &color.blue};
  for (std::size_t i = 0; i < 3; ++i) {
    const Component& c = comps[i];
    if (c.unit == "%") {
      *targets[i] = to_byte(c.value * 255.0 / 100.0);
    } else if (c.unit.empty()) {
      *targets[i] = to_byte(c.value);
    } else {
      return std::nullopt;
    }
  }
  if (comps.size() == 4) {
    auto a = alpha_of(comps[3]);
    if (!a) return std::nullopt;
    color.alpha = *a;
  }
  return color;
}

// Converts a CSS angle to degrees: "0.5turn" gives 180 and "100grad" gives 90; a unitless hue
// counts as degrees.
std::optional<double> hue_degrees(const Component& c) {
  if (c.unit.empty() || c.unit == "deg") return c.value;
  if (c.unit == "rad") return c.value * 180.0 / std::numbers::pi;
  if (c.unit == "grad") return c.value * 0.9;
  if (c.unit == "turn") return c.value * 360.0;
  return std::nullopt;
}

// Saturation and lightness: percentages; a plain number is read as a
// percentage too, as the blank-separated form allows.
std::optional<double> fraction_of(const Component& c) {
  if (c.unit == "%" || c.unit.empty()) return std::clamp(c.value / 100.0, 0.0, 1.0);
  return std::nullopt;
}

std::optional<Color> parse_hsl_function(const std::vector<Component>& comps) {
  auto h = hue_degrees(comps[0]);
  auto s = fraction_of(comps[1]);
  auto l = fraction_of(comps[2]);
  if (!h || !s || !l) return std::nullopt;
  // std::fmod keeps the sign of its operand, so a negative hue is shifted up: -30 gives 330.
  double hue = std::fmod(*h, 360.0);
  if (hue < 0) hue += 360.0;
  // Per-channel HSL-to-RGB formula, called with offsets 0, 8 and 4 for red, green and blue. For
  // hsl(120, 100%, 50%), hue / 30 is 4 and a is 0.5; red has k = 4 and gives 0, green has k = 0
  // (clamped term -1) and gives 1, blue has k = 8 and gives 0, so the result is 0, 255, 0.
  auto channel = [&](double n) {
    double k = std::fmod(n + hue / 30.0, 12.0);
    double a = *s * std::min(*l, 1.0 - *l);
    return *l - a * std::max(-1.0, std::min({k - 3.0, 9.0 - k, 1.0}));
  };
  Color color(to_byte(channel(0) * 255.0), to_byte(channel(8) * 255.0), to_byte(channel(4) * 255.0));
  if (comps.size() == 4) {
    auto a = alpha_of(comps[3]);
    if (!a) return std::nullopt;
    color.alpha = *a;
  }
  return color;
}

// Only the text up to the first ')' is read, so any fallback after it is dropped. Quotes and a
// leading '#' are stripped: "url('#grad') red" gives url_id "grad".
std::optional<Color> parse_url(std::string_view text) {
  // text starts with "url(" (any case)
  std::size_t close = text.find(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view ref = trim(text.substr(4, close - 4));
  if (ref.size() >= 2 && (ref.front() == '"' || ref.front() == '\'') && ref.back() == ref.front()) {
    ref = trim(ref.substr(1, ref.size() - 2));
  }
  if (!ref.empty() && ref.front() == '#') ref.remove_prefix(1);
  if (ref.empty()) return std::nullopt;
  Color c;
  c.kind = Color::Kind::url;
  c.url_id = std::string(ref);
  return c;
}

// url( is handled before any lowering so the id keeps its case. Keywords are then compared on the
// lowered copy, while hex digits are read from the original text because hex_value lowers by
// itself.
std::optional<Color> parse_impl(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  if (starts_with_ci(text, "url(")) return parse_url(text);

  // SVG 1.1 paint may follow the colour with an ICC colour; the sRGB colour
  // before it is the one we use.
  std::string lowered = to_lower(text);
  // icc > 0 requires something before the ICC part; a text starting with "icc-color(" is kept
  // whole and later fails as an unknown function.
  if (std::size_t icc = lowered.find("icc-color("); icc != std::string::npos && icc > 0) {
    text = trim(text.substr(0, icc));
    lowered = to_lower(text);
  }

  if (text.front() == '#') return parse_hex(text.substr(1));
  if (lowered == "none") {
    Color c;
    c.kind = Color::Kind::none;
    return c;
  }
  if (lowered == "currentcolor") {
    Color c;
    c.kind = Color::Kind::current_color;
    return c;
  }
  if (lowered == "transparent") return Color(0, 0, 0, 0.0);

  std::size_t open = lowered.find('(');
  if (open != std::string::npos) {
    // A function must end the text: the arguments are whatever lies between the first '(' and the
    // final ')', and "rgb(1,2,3) x" fails.
    if (lowered.back() != ')') return std::nullopt;
    std::string_view function = trim(std::string_view(lowered).substr(0, open));
    std::string_view args = std::string_view(lowered).substr(open + 1, lowered.size() - open - 2);
    auto comps = split_arguments(args);
    if (!comps) return std::nullopt;
    if (function == "rgb" || function == "rgba") return parse_rgb_function(*comps);
    if (function == "hsl" || function == "hsla") return parse_hsl_function(*comps);
    return std::nullopt;
  }
  // Anything else must be a colour name; an unknown word gives std::nullopt.
  return named_color(lowered);
}

}  // namespace

// Binary search over the sorted table with the trimmed, lowered key; lower_bound lands on the
// first name not less than the key, so an exact comparison decides the match.
std::optional<Color> named_color(std::string_view name) noexcept {
  std::string key = to_lower(trim(name));
  auto it = std::lower_bound(NAMED_COLORS.begin(), NAMED_COLORS.end(), key,
                             [](const NamedColor& a, const std::string& k) { return a.name < k; });
  if (it == NAMED_COLORS.end() || it->name != key) return std::nullopt;
  return Color(static_cast<std::uint8_t>(it->rgb >> 16), static_cast<std::uint8_t>((it->rgb >> 8) & 0xff),
               static_cast<std::uint8_t>(it->rgb & 0xff));
}

// Both entry points share parse_impl; this one turns any exception into std::nullopt to keep its
// noexcept promise.
std::optional<Color> Color::try_parse(std::string_view text) noexcept {
  try {
    return parse_impl(text);
  } catch (...) {  // allocation failure only
    return std::nullopt;
  }
}

Color Color::parse(std::string_view text) {
  auto c = parse_impl(text);
  // The message quotes the text as given, blanks included.
  if (!c) throw ColorError("not a colour: \"" + std::string(text) + "\"");
  return std::move(*c);
}

std::string Color::to_hex() const {
  // Seven characters plus the terminator; each uint8_t prints as exactly two hex digits, so the
  // output always fits.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", red, green, blue);
  return buf;
}

// Only the rgb kind falls through to to_hex, which drops alpha, so "transparent" prints as
// "#000000".
std::string Color::to_string() const {
  switch (kind) {
    case Kind::none:
      return "none";
    case Kind::current_color:
      return "currentColor";
    case Kind::url:
      return "url(#" + url_id + ")";
    case Kind::rgb:
      break;
  }
  return to_hex();
}

std::ostream& operator<<(std::ostream& os, const Color& color) {
  return os << color.to_string();
}

}  // namespace velunda::host
