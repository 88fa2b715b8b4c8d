// ThreadColor construction from the many ways a colour reaches us, and the
// lightness variants, computed in the HLS model.
#include "threads/thread_color.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "host/color.hpp"

namespace velunda {

namespace {

// ASCII case-insensitive prefix test: "URL(#g)" and "CurrentColor" match, as does any longer word
// starting with these letters.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The cast to unsigned char keeps std::isspace defined for bytes above 127.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The HLS model of the usual colour-system conversions, all parts in [0, 1].
struct Hls {
  double h, l, s;
};

// Wraps into [0, 1), negatives included: -1/12 becomes 11/12 and 1 becomes 0.
double floor_mod1(double v) {
  return v - std::floor(v);
}

Hls rgb_to_hls(double r, double g, double b) {
  double maxc = std::max({r, g, b});
  double minc = std::min({r, g, b});
  double sum = maxc + minc;
  double range = maxc - minc;
  double l = sum / 2.0;
  // Greys return early with hue and saturation 0, which also keeps a zero range out of the
  // divisions below.
  if (minc == maxc) return {0.0, l, 0.0};
  // The range is divided by the sum in the dark half and by 2 - sum in the light half; both are
  // positive because the channels differ.
  double s = l <= 0.5 ? range / sum : range / (2.0 - maxc - minc);
  double rc = (maxc - r) / range, gc = (maxc - g) / range, bc = (maxc - b) / range;
  double h;
  // The maximum channel picks the sector base 0, 2 or 4, and a tie with red takes this branch. For
  // (1, 0.5, 0): rc 0, gc 0.5, bc 1, so h = 0.5 and the hue is 0.5 / 6 = 1/12.
  if (r == maxc) {
    h = bc - gc;
  } else if (g == maxc) {
    h = 2.0 + rc - bc;
  } else {
    h = 4.0 + gc - rc;
  }
  // Red as maximum with blue above green gives a negative h: (1, 0, 0.5) gives -1/12, stored as
  // 11/12.
  return {floor_mod1(h / 6.0), l, s};
}

// A trapezoid over the hue circle: rising from m1 to m2 in the first sixth, m2 until 1/2, falling
// back to m1 by 2/3, then m1.
double hls_channel(double m1, double m2, double hue) {
  hue = floor_mod1(hue);
  if (hue < 1.0 / 6.0) return m1 + (m2 - m1) * hue * 6.0;
  if (hue < 0.5) return m2;
  if (hue < 2.0 / 3.0) return m1 + (m2 - m1) * (2.0 / 3.0 - hue) * 6.0;
  return m1;
}

std::array<double, 3> hls_to_rgb(const Hls& c) {
  if (c.s == 0.0) return {c.l, c.l, c.l};
  // m2 is the highest channel and m1 = 2l - m2 the lowest. For hue 1/12, l 0.5, s 1: m2 1, m1 0;
  // red at 5/12 gives 1, green at 1/12 gives 0.5, blue at -1/4 wraps to 3/4 and gives 0, restoring
  // (1, 0.5, 0).
  double m2 = c.l <= 0.5 ? c.l * (1.0 + c.s) : c.l + c.s - c.l * c.s;
  double m1 = 2.0 * c.l - m2;
  return {hls_channel(m1, m2, c.h + 1.0 / 3.0), hls_channel(m1, m2, c.h),
          hls_channel(m1, m2, c.h - 1.0 / 3.0)};
}

// Empty machine-file fields become absent; to_embroidery_thread writes absent ones back as "".
std::optional<std::string> non_empty(const std::string& s) {
  if (s.empty()) return std::nullopt;
  return s;
}

// The colour of a text, or std::nullopt when the text counts as absent.
// Throws InvalidColorError for anything else.
std::optional<std::array<double, 3>> components_of(std::string_view text) {
  std::string_view t = trim(text);
  // The prefix tests run on the trimmed text before parsing, so gradients and context paint never
  // reach the parser and never throw.
  if (starts_with_ci(t, "url") || starts_with_ci(t, "currentcolor") || starts_with_ci(t, "context")) {
    return std::nullopt;
  }
  auto color = host::Color::try_parse(t);
  if (!color) throw InvalidColorError("Invalid color: " + std::string(text));
  // A value that parses but is not an RGB colour counts as absent rather than as an error.
  if (!color->is_rgb()) return std::nullopt;  // none
  return std::array<double, 3>{double(color->red), double(color->green), double(color->blue)};
}

}  // namespace

ThreadColor::ThreadColor(std::string_view text, ThreadInfo info) {
  // Absent text leaves the default black; the info fields are set either way.
  if (auto c = components_of(text)) rgb = *c;
  set_info(std::move(info));
}

ThreadColor::ThreadColor(const std::optional<std::string>& text, ThreadInfo info) {
  if (text) {
    if (auto c = components_of(*text)) rgb = *c;
  }
  set_info(std::move(info));
}

ThreadColor::ThreadColor(double red, double green, double blue, ThreadInfo info) : rgb{red, green, blue} {
  set_info(std::move(info));
}

ThreadColor::ThreadColor(const std::array<double, 3>& components, ThreadInfo info) : rgb(components) {
  set_info(std::move(info));
}

ThreadColor::ThreadColor(const embroidery::Thread& thread)
    : rgb{double(thread.red()), double(thread.green()), double(thread.blue())},
      name(non_empty(thread.description)),
      number(non_empty(thread.catalog_number)),
      manufacturer(non_empty(thread.brand)),
      description(non_empty(thread.description)),
      chart(non_empty(thread.chart)) {}

// All five fields are replaced, so one missing from info clears the old value.
void ThreadColor::set_info(ThreadInfo info) {
  name = std::move(info.name);
  number = std::move(info.number);
  manufacturer = std::move(info.manufacturer);
  description = std::move(info.description);
  chart = std::move(info.chart);
}

ThreadInfo ThreadColor::info() const {
  return {name, number, manufacturer, description, chart};
}

std::string ThreadColor::hex_digits() const {
  char buf[16];
  // Clamped, then truncated, so each part is exactly two digits: 127.9 gives 7F, -3 gives 00, 300
  // gives FF.
  auto part = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 255.0)); };
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", part(rgb[0]), part(rgb[1]), part(rgb[2]));
  return buf;
}

std::string ThreadColor::to_hex_str() const {
  return "#" + hex_digits();
}

std::array<double, 3> ThreadColor::rgb_normalized() const {
  return {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0};
}

double ThreadColor::lightness() const {
  auto n = rgb_normalized();
  return rgb_to_hls(n[0], n[1], n[2]).l;
}

// Hue and saturation are kept and only lightness replaced, without rounding: white at 0.85 becomes
// (216.75, 216.75, 216.75), printed as D8D8D8.
ThreadColor ThreadColor::with_lightness(double lightness) const {
  auto n = rgb_normalized();
  Hls hls = rgb_to_hls(n[0], n[1], n[2]);
  hls.l = lightness;
  auto out = hls_to_rgb(hls);
  // Copying *this carries the thread's name, number and other fields over to the variant.
  ThreadColor result = *this;
  result.rgb = {out[0] * 255.0, out[1] * 255.0, out[2] * 255.0};
  return result;
}

ThreadColor ThreadColor::visible_on_white() const {
  // Only too light colours change: a trip through lightness and back can be
  // one step off in a channel, and drawings made from machine files are
  // stitched again in the colour they are drawn in.
  const double l = lightness();
  if (l <= 0.85) return *this;
  return with_lightness(0.85);
}

ThreadColor ThreadColor::visible_on_background(const ThreadColor& background) const {
  double l = lightness();
  // The direction depends only on this colour's lightness: above 0.5 it darkens by 0.1, otherwise
  // it lightens, so 0.6 against a background of 0.65 becomes 0.5.
  if (std::abs(l - background.lightness()) < 0.1) return with_lightness(l > 0.5 ? l - 0.1 : l + 0.1);
  return *this;
}

// For a grey, the channels scale directly: grey 200 has lightness 200/255 and becomes grey 150.
ThreadColor ThreadColor::darker() const {
  return with_lightness(lightness() * 0.75);
}

// Near-black (1, 1, 1) above lightness 0.7 and near-white (254, 254, 254) otherwise, with no
// thread fields.
ThreadColor ThreadColor::font_color() const {
  return lightness() > 0.7 ? ThreadColor(1, 1, 1) : ThreadColor(254, 254, 254);
}

embroidery::Thread ThreadColor::to_embroidery_thread() const {
  embroidery::Thread t;
  // The six digits parse back to 0xRRGGBB, truncated as in hex_digits; stoul always gets valid hex
  // here.
  t.color = static_cast<std::uint32_t>(std::stoul(hex_digits(), nullptr, 16));
  t.name = name.value_or("");
  t.catalog_number = number.value_or("");
  t.brand = manufacturer.value_or("");
  t.description = description.value_or("");
  t.chart = chart.value_or("");
  return t;
}

namespace {

nlohmann::ordered_json members_of(const ThreadColor& c) {
  // Absent fields become JSON null; ordered_json keeps the insertion order below.
  auto text = [](const std::optional<std::string>& v) -> nlohmann::ordered_json {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json j;
  j["name"] = text(c.name);
  j["number"] = text(c.number);
  j["manufacturer"] = text(c.manufacturer);
  j["description"] = text(c.description);
  j["chart"] = text(c.chart);
  j["rgb"] = c.rgb;
  j["hex"] = c.to_hex_str();
  return j;
}

}  // namespace

nlohmann::ordered_json ThreadColor::to_data() const {
  nlohmann::ordered_json j = members_of(*this);
  // members_of, not to_data, so the variant nests one level only and carries this colour's fields.
  j["visible_on_white"] = members_of(visible_on_white());
  return j;
}

bool ThreadColor::operator==(std::string_view text) const {
  try {
    // Only InvalidColorError is caught: text that counts as absent, such as "none", equals black.
    return *this == ThreadColor(text);
  } catch (const InvalidColorError&) {
    return false;
  }
}

bool same_color(const std::optional<ThreadColor>& a, const std::optional<ThreadColor>& b) {
  // An empty optional compares as black, so it equals an explicit black colour.
  static const ThreadColor black;
  return (a ? *a : black) == (b ? *b : black);
}

std::ostream& operator<<(std::ostream& os, const ThreadColor& color) {
  os << color.to_hex_str();
  if (color.name) os << " " << *color.name;
  return os;
}

}  // namespace velunda

// Only rgb is hashed, matching operator==, which the palette index relies on; the
// multiply-then-xor makes the channel order count.
std::size_t std::hash<velunda::ThreadColor>::operator()(const velunda::ThreadColor& c) const noexcept {
  std::size_t h = 0;
  for (double v : c.rgb) {
    // +0.0 folds -0.0 into 0.0, which compare equal.
    h = h * 1000003u ^ std::hash<double>{}(v + 0.0);
  }
  return h;
}
