// CSS colour values as SVG documents write them in fill, stroke and
// stop-color: hexadecimal forms, rgb()/rgba(), hsl()/hsla(), the named
// colours, and the keywords that are not colours by themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "host/errors.hpp"

namespace velunda::host {

// Raised for text that is not a CSS colour; the message quotes the text.
class ColorError : public ValueError {
 public:
  using ValueError::ValueError;
};

// A parsed colour value.
//
// What a text means:
// - "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", rgb()/rgba(), hsl()/hsla() and
//   the 148 named colours give kind `rgb` with the components 0-255 and an
//   alpha in [0, 1]. Functional forms accept commas or blanks between the
//   components, an optional "/ alpha", numbers or percentages; components
//   outside their range are clamped, fractional results rounded.
// - "transparent" is a colour: kind `rgb`, black with alpha 0.
// - "none" gives kind `none`: no paint at all.
// - "currentColor" gives kind `current_color`: the caller resolves it with
//   the element's `color` property.
// - "url(#id)" (optionally followed by a fallback, which is ignored) gives
//   kind `url` with `url_id` = "id": a reference to a gradient or pattern.
// Keywords and function names are case-insensitive; surrounding blanks are
// ignored. Components of kinds other than `rgb` are black with alpha 1.
struct Color {
  enum class Kind { rgb, none, current_color, url };

  Kind kind = Kind::rgb;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  double alpha = 1.0;
  std::string url_id;  // only for kind `url`

  constexpr Color() = default;
  constexpr Color(std::uint8_t r, std::uint8_t g, std::uint8_t b, double a = 1.0)
      : red(r), green(g), blue(b), alpha(a) {}

  // Throws ColorError when the text is not a colour.
  static Color parse(std::string_view text);
  // The same without the exception: std::nullopt for text that is not a colour.
  static std::optional<Color> try_parse(std::string_view text) noexcept;

  bool is_rgb() const { return kind == Kind::rgb; }

  // "#rrggbb" in lower case; alpha is not written. Kinds other than `rgb`
  // print as their keyword ("none", "currentColor", "url(#id)").
  std::string to_string() const;
  // "#rrggbb" of the components, whatever the kind.
  std::string to_hex() const;
  // 0xRRGGBB.
  std::uint32_t to_int() const { return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue; }

  bool operator==(const Color&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Color& color);

// The components of a named colour ("rebeccapurple", "grey", ...; any case),
// or std::nullopt if there is no colour of that name.
std::optional<Color> named_color(std::string_view name) noexcept;

}  // namespace velunda::host
