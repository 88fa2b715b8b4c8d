/*
 * Converts between thread colours and wx colours, rounding and clamping each channel to 0..255 and
 * using a fallback when text cannot be parsed.
 */
#include "gui/colors.hpp"

#include <algorithm>
#include <cmath>

namespace velunda::gui {

namespace {
unsigned char component(double value) {
  // For example, 255.6 rounds to 256 and clamps to 255, and -0.4 gives 0.
  return static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L));
}
}  // namespace

wxColour to_wx_colour(const ThreadColor& color) {
  return wxColour(component(color.rgb[0]), component(color.rgb[1]), component(color.rgb[2]));
}

wxColour to_wx_colour(const std::string& text, const wxColour& fallback) {
  try {
    return to_wx_colour(ThreadColor(text));
  } catch (const std::exception&) {
    return fallback;
  }
}

ThreadColor from_wx_colour(const wxColour& colour) {
  return ThreadColor(colour.Red(), colour.Green(), colour.Blue());
}

}  // namespace velunda::gui
