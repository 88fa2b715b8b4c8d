// ThreadColor: a thread's RGB value with what is known about the real
// thread (name, catalogue number, maker, chart), and the derived colours the
// simulator, the renderer and the reports draw with.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "embroidery/pattern.hpp"
#include "exceptions.hpp"

namespace velunda {

// "Invalid color: <value>".
class InvalidColorError : public VelundaException {
 public:
  using VelundaException::VelundaException;
};

// The optional descriptive fields of a thread, for designated initialisers:
// ThreadColor("#ff0000", {.name = "Poppy", .number = "V104"}).
struct ThreadInfo {
  std::optional<std::string> name{};
  std::optional<std::string> number{};
  std::optional<std::string> manufacturer{};
  std::optional<std::string> description{};
  std::optional<std::string> chart{};
};

class ThreadColor {
 public:
  // Components 0-255. They stay doubles: the lightness variants are not
  // rounded, and only printing truncates them.
  std::array<double, 3> rgb{0.0, 0.0, 0.0};
  std::optional<std::string> name;
  std::optional<std::string> number;
  std::optional<std::string> manufacturer;
  std::optional<std::string> description;
  std::optional<std::string> chart;

  // Black: an absent colour.
  ThreadColor() = default;
  // Any colour text of a document. Text beginning with "url",
  // "currentColor" or "context" (gradients, context paint) and "none" count
  // as absent, which is black. Every CSS colour form is accepted, with an
  // ICC colour after it ignored. Throws InvalidColorError otherwise.
  explicit ThreadColor(std::string_view text, ThreadInfo info = {});
  explicit ThreadColor(const char* text, ThreadInfo info = {})
      : ThreadColor(std::string_view(text), std::move(info)) {}
  explicit ThreadColor(const std::string& text, ThreadInfo info = {})
      : ThreadColor(std::string_view(text), std::move(info)) {}
  // An absent value gives black with the given fields.
  explicit ThreadColor(const std::optional<std::string>& text, ThreadInfo info = {});
  ThreadColor(double red, double green, double blue, ThreadInfo info = {});
  explicit ThreadColor(const std::array<double, 3>& components, ThreadInfo info = {});
  // A thread read from a machine file: name and description are its
  // description, number its catalogue number, manufacturer its brand.
  explicit ThreadColor(const embroidery::Thread& thread);

  void set_info(ThreadInfo info);
  ThreadInfo info() const;

  // Two upper-case hexadecimal digits per component, truncated: "FF8000".
  std::string hex_digits() const;
  // "#FF8000".
  std::string to_hex_str() const;
  std::array<double, 3> rgb_normalized() const;

  // Lightness (0-1) in the HLS model.
  double lightness() const;
  // Lightness capped at 0.85, so white threads stay visible on white.
  ThreadColor visible_on_white() const;
  // Moves the lightness 0.1 away from the background's when the two are
  // closer than 0.1; otherwise the colour itself.
  ThreadColor visible_on_background(const ThreadColor& background) const;
  // Lightness times 0.75.
  ThreadColor darker() const;
  // Text colour on a swatch of this colour: near-black on light colours.
  ThreadColor font_color() const;

  // The record a machine file stores.
  embroidery::Thread to_embroidery_thread() const;

  // name, number, manufacturer, description, chart, rgb, hex and the
  // visible-on-white variant's members under "visible_on_white".
  nlohmann::ordered_json to_data() const;

  // Colours compare by RGB value only.
  bool operator==(const ThreadColor& other) const { return rgb == other.rgb; }
  // Converts the text by the constructor's rules; text that is not a colour
  // compares unequal.
  bool operator==(std::string_view text) const;

 private:
  ThreadColor with_lightness(double lightness) const;
};

// Equality of possibly absent colours, an absent colour being black.
bool same_color(const std::optional<ThreadColor>& a, const std::optional<ThreadColor>& b);

std::ostream& operator<<(std::ostream& os, const ThreadColor& color);

}  // namespace velunda

template <>
struct std::hash<velunda::ThreadColor> {
  std::size_t operator()(const velunda::ThreadColor& c) const noexcept;
};
