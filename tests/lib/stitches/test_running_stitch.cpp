// Even running stitch: exact needle positions on small polylines, the split
// at corners, single stitches through the sleeve, and invariants over a
// small corpus of paths.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "exceptions.hpp"
#include "stitch_test_helpers.hpp"
#include "stitches/running_stitch.hpp"
#include "stitches/take_stitch.hpp"

namespace velunda {
namespace {

using test::MM;

void expect_points_near(const std::vector<Point>& actual, const std::vector<Point>& expected,
                        double eps, const std::string& label) {
  // ASSERT_EQ inside a void helper returns only from this helper, so a size mismatch skips the
  // point comparison for that case while the caller's loop still runs the remaining cases.
  ASSERT_EQ(actual.size(), expected.size()) << label;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, eps) << label << " stitch " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, eps) << label << " stitch " << i;
  }
}

// One row of the needle-position table: the input polyline, the stitch length and sleeve tolerance
// given to the stitcher, and the exact needle positions expected back.
struct EvenCase {
  std::string name;
  std::vector<Point> path;
  double length, tolerance;
  std::vector<Point> expected;
};

TEST(EvenRunningStitch, NeedlePositions) {
  const double l10 = 10 * MM;
  // "10 mm at 3 mm" expects the same four 2.5 mm stitches as "10 mm at 2.5 mm": 10 / 3 = 3.33 is
  // rounded up to four equal stitches, not three of 3 mm and a short one. Repeated or collinear
  // nodes inside a stitch add no needle, every square corner is a needle, and three equal points
  // collapse to one.
  std::vector<EvenCase> cases = {
      {"10 mm at 2.5 mm", {{0, 0}, {l10, 0}}, 2.5 * MM, 0.2 * MM,
       {{0, 0}, {l10 / 4, 0}, {l10 / 2, 0}, {3 * l10 / 4, 0}, {l10, 0}}},
      {"10 mm at 3 mm gives equal stitches", {{0, 0}, {l10, 0}}, 3 * MM, 0.2 * MM,
       {{0, 0}, {l10 / 4, 0}, {l10 / 2, 0}, {3 * l10 / 4, 0}, {l10, 0}}},
      {"shorter than a stitch", {{0, 0}, {1, 1}}, 10, 0.5, {{0, 0}, {1, 1}}},
      {"repeated nodes are passed over", {{0, 0}, {4, 0}, {4, 0}, {10, 0}}, 2.5, 0.1,
       {{0, 0}, {2.5, 0}, {5, 0}, {7.5, 0}, {10, 0}}},
      {"collinear nodes inside a stitch", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {6, 0}}, 3, 0.1,
       {{0, 0}, {3, 0}, {6, 0}}},
      {"square: every corner is a needle position",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 5, 0.2,
       {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}, {0, 0}}},
      {"a single point", {{3, 4}}, 2.5, 0.2, {{3, 4}}},
      {"no points", {}, 2.5, 0.2, {}},
      {"all points equal", {{1, 1}, {1, 1}, {1, 1}}, 2.5, 0.2, {{1, 1}}},
  };
  for (const EvenCase& c : cases) {
    // The 1e-5 comparison tolerance is fixed here and independent of each case's sleeve tolerance,
    // which is an input to the stitcher.
    expect_points_near(even_running_stitch(c.path, c.length, c.tolerance), c.expected, 1e-5, c.name);
  }
}

TEST(EvenRunningStitch, StraightLineStitchesHaveTheRequestedLength) {
  std::vector<Point> line = {{0, 0}, {10 * MM, 0}};
  // 10 mm at 2.5 mm is exactly four stitches, so five needle points including both ends.
  std::vector<Point> stitches = even_running_stitch(line, 2.5 * MM, 0.2 * MM);
  ASSERT_EQ(stitches.size(), 5u);
  for (std::size_t i = 1; i < stitches.size(); ++i) {
    EXPECT_NEAR(stitches[i - 1].distance(stitches[i]), 2.5 * MM, 1e-5);
  }
  // The end is compared with ==, so the last needle must be the path's own end point, not a
  // recomputed one.
  EXPECT_EQ(stitches.back(), line.back());
}

TEST(EvenRunningStitch, ShallowBendIsCutBySleeve) {
  // A 30 degree bend stays one curve: no needle on the bend point itself, but
  // the stitch across it keeps the bend within the tolerance.
  const double tol = 0.2;
  // Turn of pi / 6, that is 30 degrees, below the 45 degree corner limit tested further down.
  const double turn = std::numbers::pi / 6;
  std::vector<Point> path = {{0, 0}, {10, 0}, Point(10, 0) + Point(std::cos(turn), std::sin(turn)) * 10};
  // Precondition: with a minimum run of twice the tolerance the bend must not split the path,
  // otherwise it would be a corner and therefore a needle position.
  ASSERT_EQ(path_to_curves(path, 2 * tol).size(), 1u);
  std::vector<Point> stitches = even_running_stitch(path, 4, tol);
  bool bend_is_needle = false;
  for (const Point& s : stitches) bend_is_needle |= s.distance(path[1]) < 1e-9;
  EXPECT_FALSE(bend_is_needle);
  // The stitch that skips the bend passes within tolerance of it.
  double nearest = 1e9;
  for (std::size_t i = 1; i < stitches.size(); ++i) {
    // Every point after the bend has x > 10 because cos(30 degrees) > 0, so exactly one stitch
    // crosses from x < 10 to x > 10 and it is the one that skips the bend.
    if (stitches[i - 1].x < 10 && stitches[i].x > 10) {
      nearest = test::distance_to_segment(path[1], stitches[i - 1], stitches[i]);
    }
  }
  EXPECT_LE(nearest, tol + 1e-9);
  EXPECT_EQ(stitches.back(), path.back());
}

TEST(PathToCurves, SplitsAtCornersOfAtLeast45Degrees) {
  struct Case {
    std::string name;
    std::vector<Point> path;
    // Minimum run length from the previous split before a corner may start a new curve.
    double min_length;
    // Each curve's first point repeats the previous curve's last point. "no points" gives one
    // empty curve, not zero curves. In "a corner closer than the minimum", (10, 0.3) is only 0.3
    // from the corner at (10, 0), so it is not split. In "the first corner needs the minimum run
    // too", the 0.2 run from the start blocks the split. The duplicated (5, 0) stays at the end of
    // the first curve.
    std::vector<std::vector<Point>> expected;
  } cases[] = {
      {"two points", {{0, 0}, {1, 0}}, 0.4, {{{0, 0}, {1, 0}}}},
      {"no points", {}, 0.4, {{}}},
      {"exactly 45 degrees is a corner", {{0, 0}, {1, 0}, {2, 1}}, 0.5,
       {{{0, 0}, {1, 0}}, {{1, 0}, {2, 1}}}},
      {"30 degrees is not", {{0, 0}, {1, 0}, {1 + std::sqrt(3.0), 1}}, 0.5,
       {{{0, 0}, {1, 0}, {1 + std::sqrt(3.0), 1}}}},
      {"a corner closer than the minimum to the previous one",
       {{0, 0}, {10, 0}, {10, 0.3}, {20, 0.3}}, 0.4,
       {{{0, 0}, {10, 0}}, {{10, 0}, {10, 0.3}, {20, 0.3}}}},
      {"the first corner needs the minimum run too", {{0, 0}, {0.2, 0}, {0.2, 5}}, 0.4,
       {{{0, 0}, {0.2, 0}, {0.2, 5}}}},
      {"a repeated node does not hide a corner", {{0, 0}, {5, 0}, {5, 0}, {5, 5}}, 0.4,
       {{{0, 0}, {5, 0}, {5, 0}}, {{5, 0}, {5, 5}}}},
      {"hairpin", {{0, 0}, {5, 0}, {0, 0.1}}, 0.4, {{{0, 0}, {5, 0}}, {{5, 0}, {0, 0.1}}}},
  };
  for (const auto& c : cases) {
    // Exact comparison of nested vectors: curves must consist of the input nodes themselves, with
    // no interpolated points.
    EXPECT_EQ(path_to_curves(c.path, c.min_length), c.expected) << c.name;
  }
}

TEST(PathToCurves, SquareGivesFourCurves) {
  std::vector<Point> square = {{0, 0}, {10 * MM, 0}, {10 * MM, 10 * MM}, {0, 10 * MM}, {0, 0}};
  auto curves = path_to_curves(square, 0.4 * MM);
  ASSERT_EQ(curves.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    // Consecutive curves share their corner: curve i ends on square[i + 1], where curve i + 1
    // starts.
    EXPECT_EQ(curves[i], (std::vector<Point>{square[i], square[i + 1]}));
  }
}

TEST(StitchCurveEvenly, StartsAfterTheFirstPoint) {
  std::vector<Point> curve = {{0, 0}, {6, 0}};
  // 6 / 3 gives two stitches. The output holds only (3, 0) and (6, 0), without the curve's start,
  // so a single-point curve yields nothing.
  EXPECT_EQ(stitch_curve_evenly(curve, 3, 0.1).size(), 2u);
  EXPECT_EQ(stitch_curve_evenly(curve, 3, 0.1).back(), Point(6, 0));
  EXPECT_TRUE(stitch_curve_evenly(std::vector<Point>{{0, 0}}, 3, 0.1).empty());
}

TEST(TakeStitch, Cases) {
  struct Case {
    std::string name;
    Point start;
    std::vector<Point> points;
    std::size_t index;
    double length, tolerance;
    // Expected stitch end, or nullopt when no stitch can be taken.
    std::optional<Point> end;
    // Expected index of the segment the stitch ends on, or nullopt when the path ran out. In
    // "leaves the sleeve at a bend", node (1, 0) lies y / sqrt(1 + y^2) from the stitch to (1, y);
    // setting this to 0.1 gives y^2 * 0.99 = 0.01, so y = 0.1 / sqrt(0.99). In "sleeve cut
    // farther", that limit would be y = 0.577, but length 1.1 binds first: sqrt(1 + y^2) = 1.1
    // gives y = sqrt(0.21).
    std::optional<std::size_t> next;
  } cases[] = {
      {"index past the end", {0, 0}, {{1, 0}}, 1, 4, 0.1, std::nullopt, std::nullopt},
      {"full length on a long segment", {0, 0}, {{10, 0}}, 0, 4, 0.1, Point(4, 0), 0},
      {"path runs out", {0, 0}, {{1, 0}, {2, 0}}, 0, 4, 0.1, Point(2, 0), std::nullopt},
      {"leaves the sleeve at a bend", {0, 0}, {{1, 0}, {1, 1}}, 0, 10, 0.1,
       Point(1, 0.1 / std::sqrt(0.99)), 1},
      {"sleeve cut farther than the length", {0, 0}, {{1, 0}, {1, 10}}, 0, 1.1, 0.5,
       Point(1, std::sqrt(1.1 * 1.1 - 1)), 1},
      {"a point equal to the start is within tolerance", {0, 0}, {{0, 1}, {0, 0}, {0, 3}}, 0, 10, 0.1,
       Point(0, 3), std::nullopt},
  };
  for (const auto& c : cases) {
    auto [end, next] = take_stitch(c.start, c.points, c.index, c.length, c.tolerance);
    // ASSERT here stops the whole test, because end is dereferenced below only when both have a
    // value.
    ASSERT_EQ(end.has_value(), c.end.has_value()) << c.name;
    if (end) {
      // Expected ends are closed forms, so a 1e-12 tolerance suffices.
      EXPECT_NEAR(end->x, c.end->x, 1e-12) << c.name;
      EXPECT_NEAR(end->y, c.end->y, 1e-12) << c.name;
    }
    EXPECT_EQ(next, c.next) << c.name;
  }
}

// ---- invariants over a small corpus

std::vector<std::vector<Point>> corpus() {
  std::vector<std::vector<Point>> paths;
  paths.push_back({{0, 0}, {100, 0}});
  paths.push_back({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  std::vector<Point> circle, spiral, zigzag, walk;
  // i runs to 100 inclusive, so the circle's last sample returns to its start angle. The spiral
  // makes three turns while its radius grows from 2 to 32.
  for (int i = 0; i <= 100; ++i) {
    double t = 2 * std::numbers::pi * i / 100;
    circle.push_back(Point(std::cos(t), std::sin(t)) * 30);
    spiral.push_back(Point(std::cos(3 * t), std::sin(3 * t)) * (2 + 0.3 * i));
  }
  // Forty nodes 1.5 apart along x, alternating between y = 0 and y = 4, so every node is a sharp
  // turn.
  for (int i = 0; i < 40; ++i) zigzag.push_back({i * 1.5, (i % 2) * 4.0});
  // Fixed seed, so the random walk is the same on every run with the same standard library.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> step(-3, 3);
  Point p{0, 0};
  for (int i = 0; i < 300; ++i) {
    walk.push_back(p);
    // i = 0, 17, ..., 289 duplicates eighteen nodes, including the very first one.
    if (i % 17 == 0) walk.push_back(p);  // repeated nodes
    p += Point(step(rng), step(rng));
  }
  paths.push_back(circle);
  paths.push_back(spiral);
  paths.push_back(zigzag);
  paths.push_back(walk);
  paths.push_back({{0, 0}, {20, 0}, {0.05, 0.05}, {20, 0.1}});  // hairpins inside the tolerance
  return paths;
}

// Index of the path segment that holds p, searching forward from `from`.
std::size_t segment_holding(const std::vector<Point>& path, const Point& p, std::size_t from) {
  for (std::size_t i = from; i + 1 < path.size(); ++i) {
    // Absolute threshold of 1e-7, well below the slack allowed in the length checks.
    if (test::distance_to_segment(p, path[i], path[i + 1]) < 1e-7) return i;
  }
  // path.size() is the not-found sentinel that the invariant test checks for.
  return path.size();
}

TEST(EvenRunningStitch, InvariantsOverCorpus) {
  struct Setting {
    double length, tolerance;
  } settings[] = {{2.5 * MM, 0.2 * MM}, {1.0, 0.1}, {7.0, 0.5}, {3.0, 0.0}};
  for (const auto& path : corpus()) {
    for (const Setting& s : settings) {
      std::vector<Point> stitches = even_running_stitch(path, s.length, s.tolerance);
      ASSERT_GE(stitches.size(), 2u);
      EXPECT_EQ(stitches.front(), path.front());
      EXPECT_EQ(stitches.back(), path.back());
      // The first needle equals the path start, so the search starts on segment 0.
      std::size_t seg = 0;
      for (std::size_t i = 1; i < stitches.size(); ++i) {
        EXPECT_LE(stitches[i - 1].distance(stitches[i]), s.length + 1e-6 + 1e-9);
        // Every needle lies on the path, in path order.
        std::size_t next_seg = segment_holding(path, stitches[i], seg);
        ASSERT_LT(next_seg, path.size()) << "stitch " << i << " is off the path";
        // Path nodes skipped by this stitch stay within tolerance of its direction.
        for (std::size_t k = seg + 1; k <= next_seg; ++k) {
          // A node that is itself the needle was not skipped.
          if (path[k] == stitches[i]) continue;
          EXPECT_LE(test::distance_to_ray(path[k], stitches[i - 1], stitches[i]), s.tolerance + 1e-7)
              << "node " << k << " skipped by stitch " << i;
        }
        seg = next_seg;
      }
    }
  }
}

TEST(EvenRunningStitch, CornersOfCurvesAreNeedlePositions) {
  for (const auto& path : corpus()) {
    std::vector<Point> stitches = even_running_stitch(path, 3, 0.2);
    // 0.4 is twice the 0.2 tolerance, the same ratio used in ShallowBendIsCutBySleeve.
    for (const auto& curve : path_to_curves(path, 0.4)) {
      bool found = false;
      // Exact equality: each curve end must be placed as a needle unchanged.
      for (const Point& s : stitches) found |= s == curve.back();
      EXPECT_TRUE(found) << curve.back();
    }
  }
}

TEST(RunningStitch, DispatchesOnTheRandomFlag) {
  std::vector<Point> path = {{0, 0}, {30, 0}, {30, 30}};
  // With the flag off the jitter and seed play no part, and the result must equal the even
  // stitcher's.
  EXPECT_EQ(running_stitch(path, 3, 0.2, false, 0.5, "seed"), even_running_stitch(path, 3, 0.2));
  EXPECT_EQ(running_stitch(path, 3, 0.2, true, 0.5, "seed"), random_running_stitch(path, 3, 0.2, 0.5, "seed"));
}

TEST(RunningStitch, StopsWhenTheWorkerIsCancelled) {
  std::atomic<bool> stop{true};
  // Registers a pointer to this local flag; both stitchers throw ExitThread while it reads true.
  set_thread_stop_event(&stop);
  std::vector<Point> path = {{0, 0}, {30, 0}, {30, 30}};
  EXPECT_THROW(even_running_stitch(path, 3, 0.2), ExitThread);
  EXPECT_THROW(random_running_stitch(path, 3, 0.2, 0.1, "s"), ExitThread);
  stop = false;
  EXPECT_NO_THROW(even_running_stitch(path, 3, 0.2));
  // stop is destroyed when the test ends, so the pointer is cleared before it can dangle for later
  // tests on this thread.
  set_thread_stop_event(nullptr);
}

}  // namespace
}  // namespace velunda
