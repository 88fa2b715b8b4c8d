// Crossings of a segment with a circle and with a line through a point.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "stitches/cut_segment.hpp"

namespace velunda {
namespace {

TEST(CutSegment, CircleCrossings) {
  struct Case {
    Point origin;
    double r;
    Point a, b, expected;
  } cases[] = {
      {{0, 0}, 5, {0, 0}, {10, 0}, {5, 0}},
      {{1, 1}, 5, {1, 1}, {1, 11}, {1, 6}},
      {{0, 0}, 5, {3, 0}, {3, 10}, {3, 4}},      // starts inside, off-centre
      {{0, 0}, 5, {3, 0}, {3, 4}, {3, 4}},       // ends exactly on the circle
  };
  for (const Case& c : cases) {
    Point p = cut_segment_with_circle(c.origin, c.r, c.a, c.b);
    EXPECT_NEAR(p.x, c.expected.x, 1e-12);
    EXPECT_NEAR(p.y, c.expected.y, 1e-12);
  }
}

TEST(CutSegment, AngleCrossings) {
  Point p = cut_segment_with_angle({0, 0}, std::numbers::pi / 4, {2, 0}, {2, 10});
  EXPECT_NEAR(p.x, 2, 1e-12);
  EXPECT_NEAR(p.y, 2, 1e-12);
  p = cut_segment_with_angle({1, 1}, 0, {3, -1}, {3, 1});
  EXPECT_NEAR(p.y, 1, 1e-12);
}

TEST(CutSegment, CrossingOutsideTheSegmentIsAnInternalError) {
  // The whole segment lies inside the circle.
  EXPECT_THROW(cut_segment_with_circle({0, 0}, 50, {0, 0}, {10, 0}), std::logic_error);
  // The line is parallel to the segment.
  EXPECT_THROW(cut_segment_with_angle({0, 0}, 0, {0, 1}, {10, 1}), std::logic_error);
  try {
    cut_segment_with_angle({0, 0}, std::numbers::pi / 2, {2, 0}, {3, 1});
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("cut_segment_with_angle"), std::string::npos);
  }
}

TEST(CutSegment, ForgivingFormNeverThrows) {
  // Tangent from inside by rounding, degenerate segment, circle missed.
  EXPECT_EQ(point_on_segment_at_distance({0, 0}, 5, {1, 1}, {1, 1}), Point(1, 1));
  EXPECT_EQ(point_on_segment_at_distance({0, 0}, 50, {0, 0}, {10, 0}), Point(10, 0));
  Point p = point_on_segment_at_distance({0, 0}, 5, {0, 0}, {10, 0});
  EXPECT_NEAR(p.x, 5, 1e-12);
}

}  // namespace
}  // namespace velunda
