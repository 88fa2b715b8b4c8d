// Stripes to sett and shapes (see stripes_to_shapes.hpp).
#include "tartan/stripes_to_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "exceptions.hpp"
#include "i18n.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// More stripes across one shape than this cannot be drawn or sewn.
constexpr std::size_t MAX_PLACED_STRIPES = 200000;
// Bands that only touch the outline leave slivers without area.
constexpr double MIN_BAND_AREA = 1e-6;

}  // namespace

// Reflection or repetition decides which fill colour borders the sett's first stripe, so this
// gathers the fill colour that each hidden or wide stitched stripe leaves behind, in order.
// Stroke-only stripes and narrow stripes add nothing because they do not change the fill.
std::vector<SettEntry> stripes_to_sett(const std::vector<Stripe>& stripes, bool symmetry, double scale,
                                       double min_stripe_width) {
  std::vector<SettEntry> sett;
  std::vector<std::optional<std::string>> fill_colors;
  for (const Stripe& stripe : stripes) {
    if (stripe.render == STRIPE_HIDDEN) {
      fill_colors.emplace_back(std::nullopt);
    } else if (stripe.render == STRIPE_STITCHED && stripe.width * scale / 100.0 > min_stripe_width) {
      fill_colors.emplace_back(stripe.color);
    }
  }
  // With no fill stripe at all, the pattern starts on an empty fill.
  if (fill_colors.empty()) fill_colors.emplace_back(std::nullopt);
  // A symmetric sett is mirrored about its first stripe, so the first fill colour surrounds it. A
  // repeating sett is preceded by its own end, so the last fill colour does.
  std::optional<std::string> current = symmetry ? fill_colors.front() : fill_colors.back();

  const double minimum = min_stripe_width * PIXELS_PER_MM;
  double carried = 0.0;
  bool first_is_stroke = false, last_is_stroke = false;
  for (const Stripe& stripe : stripes) {
    // This converts mm to user units at the scale percentage, with negative widths treated as
    // zero. For example, 2 mm at 50 % gives 1 mm worth of units.
    const double w = std::max(0.0, stripe.width) * PIXELS_PER_MM * scale / 100.0;
    const bool narrow = w <= minimum;
    last_is_stroke = false;
    if (stripe.render == STRIPE_HIDDEN) {
      // Hidden entries get render false and no colour, and they end the current fill, so a
      // following stroke-only stripe covers nothing.
      sett.push_back({std::nullopt, w + carried, false, false});
      current.reset();
      carried = 0.0;
    } else if (stripe.render == STRIPE_STROKE_ONLY) {
      sett.push_back({current, w + carried, false, true});
      carried = 0.0;
    } else if (narrow) {
      if (sett.empty()) first_is_stroke = true;
      // A narrow stripe becomes a zero-width stroke in its own colour at its middle. The current
      // fill runs through both halves. For example, with w = 2 units and minimum 3, this gives a
      // fill of 1 plus any carried width, then the stroke, and then 1 is carried into the next
      // entry.
      sett.push_back({current, w / 2.0 + carried, false, true});
      sett.push_back({stripe.color, 0.0, true, true});
      carried = w / 2.0;
      last_is_stroke = true;
    } else {
      sett.push_back({stripe.color, w + carried, false, true});
      current = stripe.color;
      carried = 0.0;
    }
  }
  // This closes the sett with the second half of a final narrow stripe, so the sett keeps its full
  // width.
  if (carried > 0.0) sett.push_back({current, carried, false, true});

  if (symmetry && sett.size() > 2) {
    // The mirror copy holds the entries in reverse order without the first and last, so the sett
    // pivots on them. For example, entries A B C D become A B C D C B.
    std::vector<SettEntry> reflected(sett.rbegin() + 1, sett.rend() - 1);
    // When the first or last stripe was narrow, the mirrored copy would put its stroke beside the
    // pivot a second time, so that entry is dropped.
    if (first_is_stroke && !reflected.empty()) reflected.pop_back();
    if (last_is_stroke && !reflected.empty()) reflected.erase(reflected.begin());
    sett.insert(sett.end(), reflected.begin(), reflected.end());
  }
  return sett;
}

std::vector<PlacedStripe> place_sett(const std::vector<SettEntry>& sett, double start, double end) {
  std::vector<PlacedStripe> placed;
  double total = 0.0;
  for (const SettEntry& entry : sett) total += entry.width;
  // A sett made only of strokes or zero widths would never advance p, and the loop would not end.
  // A non-finite bound would also keep it running.
  if (!(total > 0.0) || !std::isfinite(total) || !std::isfinite(start) || !std::isfinite(end)) return placed;
  double p = start;
  // The index wraps around the sett, and the last stripe placed begins at or before end but may
  // reach past it. For example, widths 10, 0 and 5 over 0 to 20 are placed at 0, 10, 10 and 15.
  for (std::size_t i = 0;; i = (i + 1) % sett.size()) {
    if (p > end) break;
    // The placed count is bounded, so very thin setts over large regions throw instead of growing
    // without limit.
    if (placed.size() >= MAX_PLACED_STRIPES) {
      throw VelundaException(_("The tartan stripes are too narrow for the size of this shape. Please increase the "
                               "scale or the stripe widths."));
    }
    placed.push_back({&sett[i], p});
    p += sett[i].width;
  }
  return placed;
}

ColorShapes stripes_to_shapes(const std::vector<Stripe>& stripes, const StripeRegion& region,
                              const geos::GeometryView& outline, double rotation, const Point& center, bool symmetry,
                              double scale, double min_stripe_width, bool weft, bool intersect_outline) {
  ColorShapes result;
  const std::vector<SettEntry> sett = stripes_to_sett(stripes, symmetry, scale, min_stripe_width);
  if (sett.empty() || outline.is_empty()) return result;
  const std::vector<PlacedStripe> placed =
      place_sett(sett, weft ? region.miny : region.minx, weft ? region.maxy : region.maxx);
  const double radians = rotation * std::numbers::pi / 180.0;
  auto rotated = [&](geos::Geometry shape) {
    return rotation == 0.0 ? shape : shape.rotate(radians, {center.x, center.y});
  };

  // Colour buckets keep the order in which colours are first met: first the fill bands, then the
  // stroke lines. The lookup is a linear search over the colours seen so far.
  std::vector<std::pair<std::string, std::pair<std::vector<geos::Geometry>, std::vector<geos::Geometry>>>> raw;
  auto slot = [&](const std::string& color) -> auto& {
    for (auto& entry : raw) {
      if (entry.first == color) return entry.second;
    }
    raw.emplace_back(color, std::pair<std::vector<geos::Geometry>, std::vector<geos::Geometry>>{});
    return raw.back().second;
  };

  for (const PlacedStripe& stripe : placed) {
    const SettEntry& entry = *stripe.entry;
    // Hidden entries and entries without a colour are not sewn.
    if (!entry.color || !entry.render) continue;
    const double p = stripe.position;
    if (entry.is_stroke) {
      // A stroke is a line across the whole region at the stripe's position. It is rotated and
      // then cut by the outline, and only non-empty line pieces are kept, which discards points
      // where the line merely touches the outline.
      geos::Geometry line = weft ? geos::Geometry::line_string({{region.minx, p}, {region.maxx, p}})
                                 : geos::Geometry::line_string({{p, region.miny}, {p, region.maxy}});
      geos::Geometry inside = rotated(std::move(line)).intersection(outline);
      auto& lines = slot(*entry.color).second;
      for (auto& piece : inside.geometries()) {
        if (piece.is_lineal() && !piece.is_empty()) lines.push_back(std::move(piece));
      }
      continue;
    }
    // Zero-width fills, such as the first half of a narrow stripe at zero width, give no band.
    if (!(entry.width > 0.0)) continue;
    geos::Geometry band = weft ? geos::Geometry::box(region.minx, p, region.maxx, p + entry.width)
                               : geos::Geometry::box(p, region.miny, p + entry.width, region.maxy);
    band = rotated(std::move(band));
    // A band is kept only when it meets the outline. It is cut later, per colour, if at all.
    if (band.intersects(outline)) slot(*entry.color).first.push_back(std::move(band));
  }

  for (auto& [color, shapes] : raw) {
    // The stop flag is checked once per colour, between the costly union and intersection steps.
    check_stop_flag();
    StripeShapes merged;
    if (!shapes.first.empty()) {
      // The bands of one colour are merged into single shapes and simplified with a tolerance of
      // 0.01 user units.
      geos::Geometry united = geos::Geometry::multi_polygon(std::move(shapes.first)).unary_union().simplify(0.01);
      if (intersect_outline) united = united.intersection(outline);
      for (auto& part : united.geometries()) {
        if (part.type() == geos::GeometryType::Polygon) {
          // Slivers at or below MIN_BAND_AREA are dropped, as are parts that are neither Polygon
          // nor MultiPolygon.
          if (part.area() > MIN_BAND_AREA) merged.polygons.push_back(std::move(part));
        } else if (part.type() == geos::GeometryType::MultiPolygon) {
          for (auto& inner : part.geometries()) {
            if (inner.area() > MIN_BAND_AREA) merged.polygons.push_back(std::move(inner));
          }
        }
      }
    }
    for (auto& line : shapes.second) {
      if (line.type() == geos::GeometryType::MultiLineString) {
        for (auto& piece : line.geometries()) merged.lines.push_back(std::move(piece));
      } else {
        merged.lines.push_back(std::move(line));
      }
    }
    // A colour whose shapes were all dropped does not appear in the result.
    if (!merged.polygons.empty() || !merged.lines.empty()) result.emplace_back(color, std::move(merged));
  }
  return result;
}

}  // namespace velunda
