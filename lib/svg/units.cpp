/*
 * Reads lengths and the root's sizing attributes and turns them into the viewBox-to-page mapping.
 * Length parsing wraps the host's unit handling and reports failures as VelundaException.
 * get_viewbox and get_doc_size read the attributes with fallbacks: zeros when the viewBox is
 * unusable, and the viewBox size when width or height is missing. get_viewbox_transform combines
 * both and keeps one cached result per document behind a mutex.
 */
#include "svg/units.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "exceptions.hpp"
#include "host/errors.hpp"
#include "host/numbers.hpp"
#include "host/units.hpp"

namespace velunda {

std::pair<double, std::string> parse_length_with_units(std::string_view text) {
  try {
    return host::parse_length_with_units(text);
  } catch (const host::ValueError&) {
    // The host's parse error is rethrown as the program's own exception type, so callers only need
    // to catch VelundaException.
    throw VelundaException("parseLengthWithUnits: unknown unit " + std::string(text));
  }
}

double convert_length(std::string_view text) {
  auto [value, unit] = parse_length_with_units(text);
  auto factor = host::pixels_per_unit(unit);
  // A unit can parse yet have no pixel factor; that case fails with the same message as an unknown
  // unit.
  if (!factor) throw VelundaException("parseLengthWithUnits: unknown unit " + std::string(text));
  return value * *factor;
}

std::array<double, 4> get_viewbox(host::Element svg) {
  std::array<double, 4> result{0, 0, 0, 0};
  auto text = svg.get("viewBox");
  if (!text) return result;
  std::string blanks = *text;
  for (auto& c : blanks) {
    if (c == ',') c = ' ';
  }
  auto numbers = host::parse_number_list(blanks);
  // A parse failure or any count other than four numbers gives all zeros rather than a partial
  // box.
  if (!numbers || numbers->size() != 4) return result;
  for (std::size_t i = 0; i < 4; ++i) {
    double v = (*numbers)[i];
    result[i] = std::isfinite(v) ? v : 0.0;
  }
  return result;
}

std::pair<double, double> get_doc_size(host::Element svg) {
  auto width = svg.get("width");
  auto height = svg.get("height");
  auto viewbox = get_viewbox(svg);
  bool both_percent = width && height && host::trim(*width) == "100%" && host::trim(*height) == "100%";
  if (!width || !height || both_percent) return {viewbox[2], viewbox[3]};
  auto length = [&](const std::string& text, double fallback) {
    try {
      auto [value, unit] = parse_length_with_units(text);
      // A percentage scales the viewBox size: a width of "50%" with a viewBox width of 200 gives
      // 100.
      if (unit == "%") return fallback * value / 100.0;
      return convert_length(text);
    } catch (const VelundaException&) {
      // A length that cannot be parsed or converted falls back to the viewBox size.
      return fallback;
    }
  };
  return {length(*width, viewbox[2]), length(*height, viewbox[3])};
}

namespace {

// Values are formed from their six-decimal prints, so that the mapping is
// the same whatever rounding noise the page size carries.
double six_decimals(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", value);
  return std::strtod(buf, nullptr);
}

}  // namespace

host::Transform get_viewbox_transform(host::Element svg) {
  static std::mutex mutex;
  static std::map<const void*, std::pair<std::string, host::Transform>> cache;
  // The cache key is the document plus the root's sizing attributes, so an
  // edited root or a new document at a reused address is recomputed.
  std::string key = svg.get("viewBox", "") + "|" + svg.get("width", "") + "|" + svg.get("height", "") + "|" +
                    svg.get("preserveAspectRatio", "");
  // The cache holds one entry per document address, and that entry is overwritten whenever the key
  // changes.
  const void* doc = &svg.document();
  {
    std::lock_guard lock(mutex);
    auto it = cache.find(doc);
    // The lock is released before computing, so two threads may compute the same value; both then
    // store identical results.
    if (it != cache.end() && it->second.first == key) return it->second.second;
  }
  auto [vx, vy, vw, vh] = get_viewbox(svg);
  auto [width, height] = get_doc_size(svg);
  host::Transform translate = host::Transform::translate(six_decimals(-vx), six_decimals(-vy));
  host::Transform result = translate;
  // A zero width or height in the viewBox, including the all-zero box returned when the attribute
  // is missing, leaves only the translation.
  if (vw != 0 && vh != 0) {
    double sx = width / vw;
    double sy = height / vh;
    std::string aspect = svg.get("preserveAspectRatio", "xMidYMid meet");
    if (aspect != "none") {
      // Only "none" and the presence of "slice" are read. "meet" takes the smaller scale so the
      // whole viewBox fits, and "slice" takes the larger one. For example, a page of 100×50 with a
      // 200×200 viewBox gives scales of 0.5 and 0.25, and "meet" uses 0.25.
      double s = aspect.find("slice") != std::string::npos ? std::max(sx, sy) : std::min(sx, sy);
      sx = sy = s;
    }
    result = host::Transform::scale(six_decimals(sx), six_decimals(sy)) * translate;
  }
  std::lock_guard lock(mutex);
  cache[doc] = {key, result};
  return result;
}

}  // namespace velunda
