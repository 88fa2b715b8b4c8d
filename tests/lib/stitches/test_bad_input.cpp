// Inputs no caller should send but a broken drawing might: every routine
// must still return quickly with a bounded, finite result.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "stitches/random_running_stitch.hpp"
#include "stitches/running_stitch.hpp"
#include "stitches/split_segment.hpp"
#include "stitches/stitch_limits.hpp"

namespace velunda {
namespace {

// Quiet NaN and infinity are injected below both into node coordinates and into each numeric
// setting.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// One set of inputs that every routine is given in turn; length, tolerance and jitter go to the
// stitch routines in that order, and only the random ones take jitter.
struct BadCase {
  std::string name;
  std::vector<Point> path;
  double length, tolerance, jitter;
};

// Cases that break a setting reuse the plain `line` path, so only that one setting is bad. In
// "length overflows", 1e308 - (-1e308) = 2e308 exceeds the largest double and becomes infinity.
// Near 1e17, adjacent doubles are 16 apart, so a step of 9.45 cannot be added exactly there.
std::vector<BadCase> bad_cases() {
  std::vector<Point> line = {{0, 0}, {10, 0}, {10, 10}};
  return {
      {"nan node", {{0, 0}, {NaN, 1}, {10, 0}}, 2, 0.2, 0.1},
      {"only nan nodes", {{NaN, NaN}, {NaN, 0}}, 2, 0.2, 0.1},
      {"infinite node", {{0, 0}, {INF, 0}, {5, 5}}, 2, 0.2, 0.1},
      {"length overflows", {{-1e308, 0}, {1e308, 0}, {1e308, 1e308}}, 2, 0.2, 0.1},
      {"huge coordinates below stitch precision", {{1e17, 0}, {1e17 + 4096, 0}, {1e17 + 4096, 4096}}, 9.45, 0.75, 0.1},
      {"huge coordinates, long path", {{1e12, 1e12}, {-1e12, 1e12}}, 9.45, 0.75, 0.1},
      {"zero stitch length", line, 0, 0.2, 0.1},
      {"negative stitch length", line, -3, 0.2, 0.1},
      {"nan stitch length", line, NaN, 0.2, 0.1},
      {"infinite stitch length", line, INF, 0.2, 0.1},
      {"tiny stitch length", line, 1e-12, 0.2, 0.1},
      {"denormal stitch length", line, 1e-310, 0.2, 0.1},
      {"negative tolerance", line, 2, -1, 0.1},
      {"nan tolerance", line, 2, NaN, 0.1},
      {"infinite tolerance", line, 2, INF, 0.1},
      {"nan jitter", line, 2, 0.2, NaN},
      {"negative jitter", line, 2, 0.2, -5},
      {"huge jitter", line, 2, 0.2, 1e300},
      {"only zero-length segments", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 2, 0.2, 0.1},
      {"back and forth on one spot", {{0, 0}, {0, 1e-9}, {0, 0}, {1e-9, 0}, {0, 0}}, 2, 0.2, 0.1},
  };
}

// The size bound of path nodes plus `MAX_STITCHES_PER_CALL` plus two makes a routine that keeps
// splitting on a tiny, zero or non-finite step fail here, instead of growing without limit.
void expect_sane(const std::vector<Point>& stitches, const BadCase& c, const std::string& routine) {
  EXPECT_LE(stitches.size(), c.path.size() + MAX_STITCHES_PER_CALL + 2) << routine << ": " << c.name;
  for (const Point& p : stitches) {
    // `ASSERT` returns from this helper, so a non-finite point also skips the start check below
    // for that case.
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << routine << ": " << c.name;
  }
  // The result starts on the first usable node.
  for (const Point& p : c.path) {
    // This is the first node whose coordinates are both finite. When there is none, as in "only
    // nan nodes", nothing is checked and an empty result passes.
    if (std::isfinite(p.x) && std::isfinite(p.y)) {
      ASSERT_FALSE(stitches.empty()) << routine << ": " << c.name;
      EXPECT_EQ(stitches.front(), p) << routine << ": " << c.name;
      break;
    }
  }
}

// The results of the last three calls are thrown away: for them only returning without a crash or
// hang is tested. `path_to_curves` gets twice the tolerance, so the NaN, negative and infinite
// tolerances reach it too.
TEST(BadInput, RunningStitchesTerminateWithFiniteStitches) {
  for (const BadCase& c : bad_cases()) {
    expect_sane(even_running_stitch(c.path, c.length, c.tolerance), c, "even");
    expect_sane(random_running_stitch(c.path, c.length, c.tolerance, c.jitter, "seed"), c, "random");
    stitch_curve_evenly(c.path, c.length, c.tolerance);
    stitch_curve_randomly(c.path, c.length, c.tolerance, c.jitter, "seed");
    path_to_curves(c.path, 2 * c.tolerance);
  }
}

// Each of these lengths is unusable, so the exact input comes back. The overflowing path's length
// is infinite and is treated the same way.
TEST(BadInput, UnusableStitchLengthGivesThePathAsItIs) {
  std::vector<Point> line = {{0, 0}, {10, 0}, {10, 10}};
  for (double length : {0.0, -3.0, NaN, INF}) {
    EXPECT_EQ(even_running_stitch(line, length, 0.2), line) << length;
    EXPECT_EQ(random_running_stitch(line, length, 0.2, 0.1, "s"), line) << length;
  }
  std::vector<Point> overflowing = {{-1e308, 0}, {1e308, 0}};
  EXPECT_EQ(even_running_stitch(overflowing, 2, 0.2), overflowing);
}

// The NaN and infinite nodes are dropped, leaving (0,0) to (10,0). Length 10 at step 5 gives the
// start, one stitch at x=5 and the end: three points.
TEST(BadInput, NonFiniteNodesAreLeftOut) {
  std::vector<Point> path = {{0, 0}, {NaN, 3}, {10, 0}, {INF, INF}};
  auto stitches = even_running_stitch(path, 5, 0.2);
  ASSERT_EQ(stitches.size(), 3u);
  EXPECT_EQ(stitches[0], Point(0, 0));
  EXPECT_NEAR(stitches[1].x, 5, 1e-5);
  EXPECT_EQ(stitches[2], Point(10, 0));
}

// Evenly spacing 1e-12 over 10 would need 1e13 stitches; the cap bounds the count, yet the last
// stitch must still be the path's end.
TEST(BadInput, TinyStitchLengthIsBounded) {
  std::vector<Point> line = {{0, 0}, {10, 0}};
  auto stitches = even_running_stitch(line, 1e-12, 0.1);
  EXPECT_LE(stitches.size(), MAX_STITCHES_PER_CALL + 2);
  EXPECT_EQ(stitches.back(), line.back());
}

// At x near 1e17, doubles are 16 apart, so 9.45-long steps cannot land where intended. The test
// only demands at least two stitches ending exactly on the last node.
TEST(BadInput, HugeCoordinatesStillReachTheEnd) {
  std::vector<Point> path = {{1e17, 0}, {1e17 + 4096, 0}, {1e17 + 4096, 4096}};
  for (const auto& stitches :
       {even_running_stitch(path, 9.45, 0.75), random_running_stitch(path, 9.45, 0.75, 0.1, "s")}) {
    ASSERT_GE(stitches.size(), 2u);
    EXPECT_EQ(stitches.back(), path.back());
  }
}

// Every result, including those whose segment is not a to b, must lie within x 0..10. Such cases
// pass only by giving no points or points in that range.
TEST(BadInput, SplittersTerminateWithFinitePoints) {
  const Point a{0, 0}, b{10, 0};
  std::vector<std::vector<Point>> results = {
      split_segment_even_dist(a, b, 0),
      split_segment_even_dist(a, b, -1),
      split_segment_even_dist(a, b, NaN),
      split_segment_even_dist(a, b, 1e-300),
      split_segment_even_dist(a, {NaN, 0}, 1),
      split_segment_even_dist({-1e308, 0}, {1e308, 0}, 1),
      split_segment_even_n(a, {INF, 0}, 5),
      split_segment_even_n(a, b, 5, 7.0, "big jitter"),
      split_segment_random_phase(a, b, 0, 0.1, "s"),
      split_segment_random_phase(a, b, -2, 0.1, "s"),
      split_segment_random_phase(a, b, NaN, 0.1, "s"),
      split_segment_random_phase(a, b, 1e-300, 0.1, "s"),
      split_segment_random_phase(a, b, 1, 5.0, "s"),
      split_segment_random_phase(a, b, 1, NaN, "s"),
      split_segment_stagger_phase(a, b, 0, 2, 1),
      split_segment_stagger_phase(a, b, -1, 2, 1),
      split_segment_stagger_phase(a, b, 1e-300, 2, 1),
      split_segment_stagger_phase(a, b, 1, NaN, 1),
      split_segment_stagger_phase({NaN, 0}, b, 1, 2, 1),
  };
  for (std::size_t i = 0; i < results.size(); ++i) {
    // The index `i` names the failing call by its position in `results`.
    EXPECT_LE(results[i].size(), MAX_STITCHES_PER_CALL) << i;
    for (const Point& p : results[i]) {
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << i;
      EXPECT_GE(p.x, 0.0) << i;
      EXPECT_LE(p.x, 10.0) << i;
    }
  }
}

}  // namespace
}  // namespace velunda
