// The sleeve arithmetic: balls, segment sweeps, containment across the -x
// axis, intersections and where a segment leaves the sleeve.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "stitches/angle_interval.hpp"

namespace velunda {
namespace {

constexpr double PI = std::numbers::pi;

TEST(AngleInterval, BallAroundDistantPointHasAsinHalfWidth) {
  AngleInterval ball = AngleInterval::fromBall({0, 2}, 1);
  EXPECT_FALSE(ball.isAll);
  EXPECT_NEAR(ball.a, PI / 2 - PI / 6, 1e-12);
  EXPECT_NEAR(ball.b, PI / 2 + PI / 6, 1e-12);
}

TEST(AngleInterval, BallContainingOriginIsEverything) {
  EXPECT_TRUE(AngleInterval::fromBall({0.5, 0}, 0.5).isAll);
  EXPECT_TRUE(AngleInterval::fromBall({0, 0}, 0).isAll);
}

TEST(AngleInterval, SegmentSweep) {
  // Same direction and straight through the origin sweep nothing.
  EXPECT_FALSE(AngleInterval::fromSegment({1, 0}, {2, 0}));
  EXPECT_FALSE(AngleInterval::fromSegment({1, 0}, {-1, 0}));

  auto ccw = AngleInterval::fromSegment({1, 0}, {0, 1});
  ASSERT_TRUE(ccw);
  EXPECT_NEAR(ccw->a, -1e-6, 1e-15);
  EXPECT_NEAR(ccw->b, PI / 2 + 1e-6, 1e-15);

  // Clockwise sweeps are stored counter-clockwise from b to a.
  auto cw = AngleInterval::fromSegment({0, 1}, {1, 0});
  ASSERT_TRUE(cw);
  EXPECT_NEAR(cw->a, -1e-6, 1e-15);
  EXPECT_NEAR(cw->b, PI / 2 + 1e-6, 1e-15);
}

TEST(AngleInterval, ContainsAcrossTheNegativeXAxis) {
  AngleInterval around_pi(3 * PI / 4, -3 * PI / 4);
  struct Case {
    double angle;
    bool inside;
  } cases[] = {{PI, true}, {-PI, true}, {0.8 * PI, true}, {-0.8 * PI, true}, {0, false}, {PI / 2, false}};
  for (const Case& c : cases) EXPECT_EQ(around_pi.containsAngle(c.angle), c.inside) << c.angle;
  EXPECT_TRUE(around_pi.containsPoint({-1, 0.1}));
  EXPECT_FALSE(around_pi.containsPoint({1, 0}));
  EXPECT_TRUE(AngleInterval::all().containsAngle(1234.5));
}

TEST(AngleInterval, Intersections) {
  struct Case {
    AngleInterval self, other;
    bool present;
    double a, b;
  } cases[] = {
      {{0, 1}, {0.5, 2}, true, 0.5, 1},         // overlap at this end
      {{0.5, 2}, {0, 1}, true, 0.5, 1},         // overlap at the other end
      {{0, 2}, {0.5, 1}, true, 0.5, 1},         // other inside this
      {{0.5, 1}, {0, 2}, true, 0.5, 1},         // this inside other
      {{0, 1}, {2, 3}, false, 0, 0},            // apart
      {AngleInterval::all(), {1, 2}, true, 1, 2},
      {{1, 2}, AngleInterval::all(), true, 1, 2},
      {{3, -3}, {-3.1, -2}, true, -3.1, -3},    // across the -x axis
  };
  for (const Case& c : cases) {
    auto result = c.self.intersect(c.other);
    ASSERT_EQ(result.has_value(), c.present) << c.self.a << " " << c.other.a;
    if (c.present) {
      EXPECT_DOUBLE_EQ(result->a, c.a);
      EXPECT_DOUBLE_EQ(result->b, c.b);
    }
  }
  EXPECT_FALSE(AngleInterval(0, 1).intersect(std::optional<AngleInterval>{}));
}

TEST(AngleInterval, CutSegmentEndsWhereThePathLeaves) {
  AngleInterval sleeve(-0.1, 0.1);
  Point origin{0, 0};
  // Leaving through the upper edge of the sleeve.
  auto cut = sleeve.cutSegment(origin, {10, 0}, {10, 5});
  ASSERT_TRUE(cut);
  EXPECT_NEAR(cut->x, 10, 1e-12);
  EXPECT_NEAR(cut->y, 10 * std::tan(0.1), 1e-12);
  // Leaving through the lower edge.
  cut = sleeve.cutSegment(origin, {10, 0}, {10, -5});
  ASSERT_TRUE(cut);
  EXPECT_NEAR(cut->y, -10 * std::tan(0.1), 1e-12);
  // A segment that points straight away from the origin sweeps nothing: a.
  cut = sleeve.cutSegment(origin, {5, 0}, {10, 0});
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut, Point(5, 0));
  // The full interval has no edge to leave through.
  EXPECT_FALSE(AngleInterval::all().cutSegment(origin, {1, 0}, {0, 1}));
  // Neither edge is crossed.
  EXPECT_FALSE(AngleInterval(1, 2).cutSegment(origin, {10, -1}, {10, 1}));
}

TEST(AngleInterval, CutSegmentSkipsAnEdgeGrazedOnlyByTheSweepSlack) {
  // a lies 9e-7 rad inside the lower edge, so the widened sweep also holds
  // that edge although the segment leaves through the upper one. Its
  // crossing lies behind a; the cut must come from the upper edge instead.
  AngleInterval sleeve(-0.1, 0.1);
  Point a = Point(std::cos(-0.1 + 9e-7), std::sin(-0.1 + 9e-7)) * 100;
  Point b = Point(std::cos(0.1 + 1e-4), std::sin(0.1 + 1e-4)) * 100;
  auto cut = sleeve.cutSegment({0, 0}, a, b);
  ASSERT_TRUE(cut);
  EXPECT_NEAR(cut->angle(), 0.1, 1e-9);
}

}  // namespace
}  // namespace velunda
