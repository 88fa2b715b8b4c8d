// Units, numbers, bounding boxes, vectors and the line/cubic crossing.
#include <gtest/gtest.h>

#include <cmath>

#include "host/bounding_box.hpp"
#include "host/errors.hpp"
#include "host/numbers.hpp"
#include "host/units.hpp"
#include "host/vector.hpp"

namespace velunda::host {
namespace {

// Each case gives the text, the parsed number, the unit and the pixels at 96 per inch: 3pt is
// 3*96/72 = 4, 1pc is 16, 4Q is one millimetre, a bare number counts as px and 1em as 16.
TEST(Units, ParseAndConvert) {
  struct Case {
    const char* text;
    double value;
    const char* unit;
    double pixels;
  } cases[] = {
      {"12", 12, "px", 12},      {"2.5mm", 2.5, "mm", 2.5 * 96 / 25.4},
      {" 1 in ", 1, "in", 96},   {"3pt", 3, "pt", 4},
      {"1pc", 1, "pc", 16},      {"2cm", 2, "cm", 2 * 96 / 2.54},
      {"4Q", 4, "Q", 96 / 25.4}, {"-1e1px", -10, "px", -10},
      {"1em", 1, "em", 16},
  };
  for (const auto& c : cases) {
    const auto [value, unit] = parse_length_with_units(c.text);
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    EXPECT_EQ(unit, c.unit) << c.text;
    // convert_length parses the same text again, so parsing and conversion must agree on every
    // case.
    EXPECT_NEAR(convert_length(c.text), c.pixels, 1e-12) << c.text;
  }
  EXPECT_NEAR(convert_units(1, "in", "mm"), 25.4, 1e-12);
  // A percentage needs a reference length: 50% of 20 is 10, and without one the conversion throws.
  EXPECT_NEAR(convert_length("50%", 20.0), 10.0, 1e-12);
  EXPECT_THROW(convert_length("50%"), ValueError);
  // Empty text, a lone unit, an overflowing number and two numbers all report the same "unknown
  // unit" message with the input appended.
  for (const char* bad : {"3furlongs", "", "mm", "1e999mm", "1 2"}) {
    try {
      parse_length_with_units(bad);
      ADD_FAILURE() << bad;
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("parseLengthWithUnits: unknown unit ") + bad);
    }
  }
  EXPECT_THROW(convert_units(1, "mm", "ft"), ValueError);
}

TEST(Numbers, FormatAndLists) {
  // Negative zero prints as "0", 0.1 + 0.2 is rounded to "0.3", and an exactly representable value
  // keeps all its digits without an exponent.
  EXPECT_EQ(format_number(-0.0), "0");
  EXPECT_EQ(format_number(2.0), "2");
  EXPECT_EQ(format_number(0.1 + 0.2), "0.3");
  EXPECT_EQ(format_number(1234567.125), "1234567.125");
  // Commas and spaces both separate numbers; a single bad token makes the whole list absent.
  EXPECT_EQ(parse_number_list("0 0, 100,50"), (std::vector<double>{0, 0, 100, 50}));
  EXPECT_FALSE(parse_number_list("0 0 x"));
  EXPECT_FALSE(parse_number("inf"));
  EXPECT_FALSE(parse_number("nan"));
}

TEST(BoundingBox, EdgesCentreAndUnion) {
  BoundingBox empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.width(), 0);
  // Boxes are given by two corners: the union of a and b spans x 0..12 and y -2..4, so its centre
  // is (6,1), and corners in either order make the same box.
  const BoundingBox a(0, 0, 10, 4), b(5, -2, 12, 1);
  EXPECT_EQ((empty | a), a);
  const BoundingBox u = a | b;
  EXPECT_EQ(u, BoundingBox(0, -2, 12, 4));
  EXPECT_EQ(u.center(), Vector2d(6, 1));
  EXPECT_EQ(BoundingBox(10, 10, 0, 0), BoundingBox(0, 0, 10, 10));
}

TEST(Vector, LengthAngleSegment) {
  EXPECT_DOUBLE_EQ(Vector2d(3, 4).length(), 5);
  // The angle is measured from the positive x axis.
  EXPECT_DOUBLE_EQ(Vector2d(0, 1).angle(), M_PI / 2);
  const Segment s{{0, 0}, {10, 0}};
  EXPECT_DOUBLE_EQ(s.length(), 10);
  EXPECT_DOUBLE_EQ(s.distance_to({5, 3}), 3);
  // Distance is to the segment, not its line: (-4,3) lies before the start, so it is measured to
  // (0,0), giving sqrt(16 + 9) = 5.
  EXPECT_DOUBLE_EQ(s.distance_to({-4, 3}), 5);
}

TEST(Crossing, LineWithCubic) {
  // An S-shaped curve crosses the x axis three times.
  const CubicBezier s{{0, -1}, {1, 3}, {2, -3}, {3, 1}};
  // The curve's y control values -1, 3, -3, 1 make y change sign three times, and the line reaches
  // past the curve's x range 0..3, so all three count.
  const auto crossings = line_cubic_crossings({{-5, 0}, {5, 0}}, s);
  ASSERT_EQ(crossings.size(), 3u);
  for (const Crossing& c : crossings) {
    EXPECT_NEAR(c.point.y, 0, 1e-9);
    // Each crossing's point must match the curve evaluated at its own parameter t.
    EXPECT_TRUE(c.point.is_close(s.point_at(c.t), 1e-12));
  }
  EXPECT_LT(crossings[0].t, crossings[1].t);
  // Only crossings within the segment when asked.
  EXPECT_EQ(line_cubic_crossings({{-5, 0}, {1, 0}}, s, true).size(), 1u);
  // A straight "curve" (degenerate cubic) and a line missing the curve.
  const CubicBezier straight{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  // The straight curve lies on y = x and the line on x + y = 3; they meet at (1.5, 1.5).
  const auto one = line_cubic_crossings({{0, 3}, {3, 0}}, straight);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(one[0].point.is_close({1.5, 1.5}, 1e-9));
  // y = 10 meets y = x only at x = 10, beyond the curve's end (3,3), so there is no crossing; a
  // zero-length line gives none either.
  EXPECT_TRUE(line_cubic_crossings({{0, 10}, {1, 10}}, straight).empty());
  EXPECT_TRUE(line_cubic_crossings({{1, 1}, {1, 1}}, straight).empty());
}

}  // namespace
}  // namespace velunda::host
