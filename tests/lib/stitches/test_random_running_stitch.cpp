// Random running stitch: reproducible from the seed, lengths within the
// jitter, random phase per curve, and the same placement rules as the even
// stitcher.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "stitch_test_helpers.hpp"
#include "stitches/random_running_stitch.hpp"
#include "stitches/running_stitch.hpp"
#include "utils/prng.hpp"

namespace velunda {
namespace {

TEST(RandomRunningStitch, ReproducibleFromTheSeed) {
  std::vector<Point> path = {{0, 0}, {50, 0}, {50, 50}, {0, 60}};
  auto first = random_running_stitch(path, 3, 0.2, 0.3, "abc");
  EXPECT_EQ(first, random_running_stitch(path, 3, 0.2, 0.3, "abc"));
  EXPECT_NE(first, random_running_stitch(path, 3, 0.2, 0.3, "abd"));
}

TEST(RandomRunningStitch, ZeroJitterKeepsOnlyTheRandomPhase) {
  // With no jitter the first stitch has a random fraction r of a full
  // length, every later one is a full length, the last one ends the line.
  const double length = 3;
  std::vector<Point> line = {{0, 0}, {40, 0}};
  std::vector<Point> stitches = stitch_curve_randomly(line, length, 0.2, 0.0, "seed");
  double r = iter_uniform_floats(std::string("seed"))();
  ASSERT_GE(stitches.size(), 3u);
  EXPECT_NEAR(stitches[0].x, r * length, 1e-9);
  for (std::size_t i = 1; i + 1 < stitches.size(); ++i) {
    EXPECT_NEAR(stitches[i].x, r * length + i * length, 1e-9);
  }
  EXPECT_EQ(stitches.back(), line.back());
  EXPECT_LE(stitches.back().x - stitches[stitches.size() - 2].x, length + 1e-9);
}

TEST(RandomRunningStitch, EachCurveHasItsOwnSeed) {
  std::vector<Point> square = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}};
  std::vector<Point> expected = {square[0]};
  auto curves = path_to_curves(square, 0.4);
  ASSERT_EQ(curves.size(), 4u);
  for (std::size_t k = 0; k < curves.size(); ++k) {
    auto part = stitch_curve_randomly(curves[k], 3, 0.2, 0.25, join_args("s", k));
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(random_running_stitch(square, 3, 0.2, 0.25, "s"), expected);
}

TEST(RandomRunningStitch, LengthsStayWithinTheJitter) {
  struct Case {
    double length, jitter;
  } cases[] = {{3, 0.1}, {3, 0.5}, {2.5, 1.0}, {5, 2.0}};
  std::vector<Point> line = {{0, 0}, {500, 0}};
  for (const Case& c : cases) {
    for (std::string seed : {"a", "b", "c"}) {
      std::vector<Point> stitches = random_running_stitch(line, c.length, 0.2, c.jitter, seed);
      ASSERT_GE(stitches.size(), 2u);
      EXPECT_EQ(stitches.front(), line.front());
      EXPECT_EQ(stitches.back(), line.back());
      double max_length = c.length * (1 + c.jitter);
      double min_length = std::max(0.0, c.length * (1 - c.jitter));
      for (std::size_t i = 1; i < stitches.size(); ++i) {
        double d = stitches[i].x - stitches[i - 1].x;
        EXPECT_GT(d, 0.0);
        EXPECT_LE(d, max_length + 1e-9);
        // Full-length draws on a straight line never fall below the minimum,
        // except the random phase at the start and the remainder at the end.
        if (i > 1 && i + 1 < stitches.size()) {
          EXPECT_GE(d, min_length - 1e-9);
        }
        EXPECT_EQ(stitches[i].y, 0.0);
      }
    }
  }
}

TEST(RandomRunningStitch, StaysOnThePathAroundCorners) {
  std::vector<Point> path = {{0, 0}, {10, 0}, {10, 10}, {3, 2}, {20, 1}};
  std::vector<Point> stitches = random_running_stitch(path, 2.5, 0.2, 0.3, "corner");
  EXPECT_EQ(stitches.front(), path.front());
  EXPECT_EQ(stitches.back(), path.back());
  for (const Point& s : stitches) EXPECT_LT(test::distance_to_path(s, path), 1e-7);
  // Every corner gets a needle position.
  for (const Point& corner : {path[1], path[2], path[3]}) {
    bool found = false;
    for (const Point& s : stitches) found |= s == corner;
    EXPECT_TRUE(found) << corner;
  }
}

TEST(RandomRunningStitch, SmallInputs) {
  EXPECT_TRUE(random_running_stitch({}, 3, 0.2, 0.1, "x").empty());
  EXPECT_EQ(random_running_stitch(std::vector<Point>{{1, 2}}, 3, 0.2, 0.1, "x"), (std::vector<Point>{{1, 2}}));
  EXPECT_EQ(random_running_stitch(std::vector<Point>{{1, 2}, {1, 2}}, 3, 0.2, 0.1, "x"),
            (std::vector<Point>{{1, 2}}));
}

}  // namespace
}  // namespace velunda
