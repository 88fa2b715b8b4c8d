// From stripes to geometry: the sett in user units (narrow stripes become
// lines in the middle of their width), its stripes laid over a region, and
// the coloured bands and lines they give, rotated about a centre.
//
// Widths of stripes are mm; everything else user units; rotations degrees,
// counter-clockwise in the x-right, y-up sense.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geos/geometry.hpp"
#include "tartan/palette.hpp"
#include "utils/point.hpp"

namespace velunda {

struct SettEntry {
  std::optional<std::string> color;  // absent: nothing is sewn there
  double width = 0.0;                // user units; 0 for a stroke
  bool is_stroke = false;
  bool render = true;

  bool operator==(const SettEntry&) const = default;
};

// One sett: a symmetric sett is reflected about its first and last stripe.
std::vector<SettEntry> stripes_to_sett(const std::vector<Stripe>& stripes, bool symmetry, double scale_percent,
                                       double min_stripe_width);

// An entry of the sett at its place across the region.
struct PlacedStripe {
  const SettEntry* entry = nullptr;
  double position = 0.0;  // where the stripe begins (a stroke lies there)
};

// The sett repeated from `start` until a stripe would begin beyond `end`.
// Nothing for a sett without width. VelundaException when the region would
// need more stripes than can be sewn.
std::vector<PlacedStripe> place_sett(const std::vector<SettEntry>& sett, double start, double end);

struct StripeRegion {
  double minx = 0.0, miny = 0.0, maxx = 0.0, maxy = 0.0;
};

struct StripeShapes {
  std::vector<geos::Geometry> polygons;
  std::vector<geos::Geometry> lines;
};
// Colours in the order the sett first shows them.
using ColorShapes = std::vector<std::pair<std::string, StripeShapes>>;

// The bands and lines of one direction (warp: stripes along y, laid out
// along x; weft the other way) over the region, rotated about `center`.
// Only shapes touching the outline are kept; the bands are cut by the
// outline when `intersect_outline` is set, the lines always.
ColorShapes stripes_to_shapes(const std::vector<Stripe>& stripes, const StripeRegion& region,
                              const geos::GeometryView& outline, double rotation, const Point& center, bool symmetry,
                              double scale_percent, double min_stripe_width, bool weft, bool intersect_outline);

// Moves the last fill colour that also has strokes to the end of the fills
// and the front of the strokes, saving a colour change between them.
template <class A, class B>
void sort_fills_and_strokes(std::vector<std::pair<std::string, A>>& fills,
                            std::vector<std::pair<std::string, B>>& strokes) {
  for (auto fill = fills.rbegin(); fill != fills.rend(); ++fill) {
    for (auto stroke = strokes.begin(); stroke != strokes.end(); ++stroke) {
      if (stroke->first != fill->first) continue;
      auto moved_fill = std::move(*fill);
      fills.erase(std::next(fill).base());
      fills.push_back(std::move(moved_fill));
      auto moved_stroke = std::move(*stroke);
      strokes.erase(stroke);
      strokes.insert(strokes.begin(), std::move(moved_stroke));
      return;
    }
  }
}

}  // namespace velunda
