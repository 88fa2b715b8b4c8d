// The sett in user units and the stripe shapes over a region.
#include <gtest/gtest.h>

#include <cmath>

#include "exceptions.hpp"
#include "geos/geometry.hpp"
#include "tartan/stripes_to_shapes.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

// Multiplying a width in millimetres by MM gives user units, and the sett entries and shape bounds
// below are measured in those units.
constexpr double MM = PIXELS_PER_MM;

TEST(TartanSett, NarrowStripeBecomesALineInTheMiddleOfItsWidth) {
  // The stripes are symmetric at 100 % scale with a minimum width of 1.0, so the 1 mm black stripe
  // becomes a stroke and its width moves to the red on each side. The first half is red 10, red
  // 0.5, the black stroke and red 10 + 0.5 = 10.5. Its widths sum to 21, so the stroke entry
  // itself adds no width.
  std::vector<Stripe> stripes = {{1, "#FF0000", 10}, {1, "#000000", 1}, {1, "#FF0000", 10}};
  std::vector<SettEntry> sett = stripes_to_sett(stripes, true, 100, 1.0);
  ASSERT_EQ(sett.size(), 6u);
  EXPECT_EQ(sett[0].color, "#FF0000");
  EXPECT_NEAR(sett[0].width, 10 * MM, 1e-9);
  EXPECT_NEAR(sett[1].width, 0.5 * MM, 1e-9);
  EXPECT_EQ(sett[1].color, "#FF0000");
  EXPECT_TRUE(sett[2].is_stroke);
  EXPECT_EQ(sett[2].color, "#000000");
  EXPECT_NEAR(sett[3].width, 10.5 * MM, 1e-9);
  // Reflected without repeating the pivots.
  EXPECT_TRUE(sett[4].is_stroke);
  // The mirrored half is the first half's inner entries in reverse order (stroke, then red 0.5),
  // so neither red 10 mm pivot appears twice.
  EXPECT_NEAR(sett[5].width, 0.5 * MM, 1e-9);
  double half = 0;
  for (std::size_t i = 0; i < 4; ++i) half += sett[i].width;
  EXPECT_NEAR(half, 21 * MM, 1e-9);
}

TEST(TartanSett, RepeatingSettIsNotReflectedAndHiddenStripesCarryNoColour) {
  std::vector<Stripe> stripes = {{1, "#FF0000", 4}, {0, "#00FF00", 2}, {2, "#0000FF", 3}};
  // At 50 % each width is halved, so the 4 mm red gives 2 mm. With symmetry off the three stripes
  // give exactly three entries and nothing is mirrored.
  std::vector<SettEntry> sett = stripes_to_sett(stripes, false, 50, 1.0);
  ASSERT_EQ(sett.size(), 3u);
  EXPECT_NEAR(sett[0].width, 2 * MM, 1e-9);
  // Render code 0 marks a hidden stripe: it gets no colour and is not rendered, but it still takes
  // up its width.
  EXPECT_FALSE(sett[1].color.has_value());
  EXPECT_FALSE(sett[1].render);
  // The stroke-only spacer after a hidden stripe has no fill colour to take.
  EXPECT_FALSE(sett[2].color.has_value());
}

TEST(TartanSett, PlacingAZeroWidthSettGivesNothing) {
  std::vector<Stripe> stripes = {{1, "#FF0000", 0}, {1, "#00FF00", 0}};
  std::vector<SettEntry> sett = stripes_to_sett(stripes, true, 100, 1.0);
  // If every width is zero, the sett never advances across the 0 to 1000 range, and placement
  // returns no entries.
  EXPECT_TRUE(place_sett(sett, 0, 1000).empty());
}

TEST(TartanSett, TooFineAPatternForTheRegionIsRefused) {
  std::vector<Stripe> stripes = {{1, "#FF0000", 0.001}, {1, "#00FF00", 0.001}};
  // A minimum width of 0.0 keeps the 0.001 mm stripes as fills. Across a range of 1e6 units this
  // would need far too many entries, so placement throws.
  std::vector<SettEntry> sett = stripes_to_sett(stripes, false, 100, 0.0);
  EXPECT_THROW(place_sett(sett, 0, 1e6), VelundaException);
}

TEST(TartanShapes, TwoColourWarpBandsHaveTheStripeWidths) {
  // 30 mm square, red 5 mm / white 5 mm repeating: three red and three white bands.
  geos::Geometry square = geos::Geometry::box(0, 0, 30 * MM, 30 * MM);
  std::vector<Stripe> stripes = {{1, "#FF0000", 5}, {1, "#FFFFFF", 5}};
  StripeRegion region{0, 0, 30 * MM, 30 * MM};
  // The arguments here are no rotation, a centre at the middle of the square, no symmetry, 100 %
  // scale and a minimum width of 1.0. The weft flag is false, which gives vertical warp bands.
  // Shapes come back one per colour, in stripe order.
  ColorShapes shapes = stripes_to_shapes(stripes, region, square, 0, {15 * MM, 15 * MM}, false, 100, 1.0, false, true);
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].first, "#FF0000");
  EXPECT_EQ(shapes[1].first, "#FFFFFF");
  for (const auto& [color, shape] : shapes) {
    ASSERT_EQ(shape.polygons.size(), 3u) << color;
    for (const auto& band : shape.polygons) {
      EXPECT_NEAR(band.bounds().width(), 5 * MM, 0.02);
      EXPECT_NEAR(band.bounds().height(), 30 * MM, 0.02);
    }
  }
  // Weft: the same bands across.
  ColorShapes weft = stripes_to_shapes(stripes, region, square, 0, {15 * MM, 15 * MM}, false, 100, 1.0, true, true);
  ASSERT_EQ(weft.size(), 2u);
  EXPECT_NEAR(weft[0].second.polygons[0].bounds().height(), 5 * MM, 0.02);
}

TEST(TartanShapes, NarrowStripesAreLinesCutByTheOutline) {
  geos::Geometry square = geos::Geometry::box(0, 0, 20 * MM, 20 * MM);
  std::vector<Stripe> stripes = {{1, "#FF0000", 9.5}, {1, "#000000", 0.5}};
  StripeRegion region{-10 * MM, -10 * MM, 30 * MM, 30 * MM};
  ColorShapes shapes =
      stripes_to_shapes(stripes, region, square, 30, {10 * MM, 10 * MM}, false, 100, 1.0, false, true);
  bool found = false;
  for (const auto& [color, shape] : shapes) {
    if (color != "#000000") continue;
    found = true;
    EXPECT_TRUE(shape.polygons.empty());
    ASSERT_FALSE(shape.lines.empty());
    for (const auto& line : shape.lines) EXPECT_TRUE(square.buffer(1e-6).covers(line));
  }
  EXPECT_TRUE(found);
}

TEST(TartanShapes, SortMovesTheSharedColourBetweenFillsAndStrokes) {
  std::vector<std::pair<std::string, int>> fills = {{"a", 1}, {"b", 2}, {"c", 3}};
  std::vector<std::pair<std::string, int>> strokes = {{"x", 1}, {"b", 2}};
  // "b" is in both lists. After sorting it is the last fill and the first stroke, while the other
  // fills keep their relative order.
  sort_fills_and_strokes(fills, strokes);
  EXPECT_EQ(fills.back().first, "b");
  EXPECT_EQ(strokes.front().first, "b");
  EXPECT_EQ(fills[0].first, "a");
  EXPECT_EQ(fills[1].first, "c");
}

}  // namespace
}  // namespace velunda
