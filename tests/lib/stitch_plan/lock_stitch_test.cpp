// Lock stitch shapes: where each kind puts its stitches at the start and at
// the end of a group.
#include "stitch_plan/lock_stitch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velunda {
namespace {

constexpr double MM = 3.7795275590551185;

// A straight run along +x from the origin, `count` stitches `spacing_mm` apart.
std::vector<Stitch> run(int count, double spacing_mm, Point start = {0, 0}, Point direction = {1, 0}) {
  std::vector<Stitch> stitches;
  // Stitch i lies at start + direction * (i * spacing_mm * MM); direction is not normalised, so a
  // longer direction vector stretches the spacing. For example, run(5, 2.0) puts stitches at 0, 2,
  // 4, 6 and 8 mm along +x.
  for (int i = 0; i < count; ++i) stitches.emplace_back(start + direction * (i * spacing_mm * MM));
  return stitches;
}

// Expected points are in mm and are scaled by MM, but origin is added unscaled in user units.
// Every stitch must also carry LOCK_STITCH_TAG, and a size mismatch stops the check before any
// point is compared.
void expect_points(const std::vector<Stitch>& actual, const std::vector<Point>& expected_mm,
                   Point origin = {0, 0}) {
  ASSERT_EQ(actual.size(), expected_mm.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x, origin.x + expected_mm[i].x * MM, 1e-9) << "stitch " << i;
    EXPECT_NEAR(actual[i].y, origin.y + expected_mm[i].y * MM, 1e-9) << "stitch " << i;
    EXPECT_TRUE(actual[i].has_tag(LOCK_STITCH_TAG)) << "stitch " << i;
  }
}

TEST(LockStitch, UnknownTypeGivesHalfStitch) {
  // An id that names no lock falls back to half_stitch both in the lookup and in the LockStitch
  // constructor; a third argument to the lookup names a different fallback, here cross.
  EXPECT_EQ(get_lock_stitch_definition_by_id(LockPosition::start, "spiral")->id(), "half_stitch");
  EXPECT_EQ(LockStitch(LockPosition::end, "spiral", 100, 0.7 * MM).definition().id(), "half_stitch");
  EXPECT_EQ(get_lock_stitch_definition_by_id(LockPosition::end, "spiral", "cross")->id(), "cross");
}

TEST(LockStitch, DefaultsListCrossAndBowtieInPositionOrder) {
  auto ids = [](LockPosition p) {
    std::vector<std::string> out;
    for (const auto& d : lock_defaults(p)) out.push_back(d->id());
    return out;
  };
  // The start and end lists hold the same ten ids; only bowtie and cross swap places.
  EXPECT_EQ(ids(LockPosition::start),
            (std::vector<std::string>{"half_stitch", "arrow", "back_forth", "bowtie", "cross", "star",
                                      "simple", "triangle", "zigzag", "custom"}));
  EXPECT_EQ(ids(LockPosition::end),
            (std::vector<std::string>{"half_stitch", "arrow", "back_forth", "cross", "bowtie", "star",
                                      "simple", "triangle", "zigzag", "custom"}));
  // A definition also carries a display label next to its id.
  EXPECT_STREQ(get_lock_stitch_definition_by_id(LockPosition::start, "back_forth")->label(),
               "Back and forth");
}

TEST(HalfStitch, ShortGroupUsesFallbackDirectionAndLength) {
  LockStitch lock(LockPosition::start, "half_stitch", 100, 0.7 * MM);
  // The two stitches are only 0.3 mm apart and lie along +y.
  std::vector<Stitch> group{Stitch(10, 10), Stitch(10, 10 + 0.3 * MM)};
  auto locks = lock.stitches(group, LockPosition::start);
  // The lock still runs along +x and stays at y = 10. It goes out 0.5 user units in steps of 0.25
  // and comes back, so neither the group's direction nor the 0.7 mm scale shapes it.
  std::vector<double> expected_x{10, 10.25, 10.5, 10.25, 10};
  ASSERT_EQ(locks.size(), expected_x.size());
  for (std::size_t i = 0; i < locks.size(); ++i) {
    EXPECT_DOUBLE_EQ(locks[i].x, expected_x[i]);
    EXPECT_DOUBLE_EQ(locks[i].y, 10.0);
  }
}

TEST(HalfStitch, LengthIsCappedAtOneAndAHalfMillimetres) {
  LockStitch start(LockPosition::start, "half_stitch", 100, 0.7 * MM);
  LockStitch end(LockPosition::end, "half_stitch", 100, 0.7 * MM);
  // The lock runs along the group heading.
  std::vector<Stitch> group = run(5, 2.0);  // last stitch at 8 mm
  // The start lock uses the 1.5 mm cap and stops halfway at 0.75 mm each way. The end lock mirrors
  // this from the last stitch (8 - 0.75 = 7.25, 8 - 1.5 = 6.5) and finishes on that stitch, so it
  // has four stitches where the start lock has five.
  expect_points(start.stitches(group, LockPosition::start), {{0, 0}, {0.75, 0}, {1.5, 0}, {0.75, 0}, {0, 0}});
  expect_points(end.stitches(group, LockPosition::end), {{7.25, 0}, {6.5, 0}, {7.25, 0}, {8, 0}});
}

TEST(HalfStitch, MeasuresFromTheFirstStitchFartherThanHalfAMillimetre) {
  LockStitch start(LockPosition::start, "half_stitch", 100, 0);
  // 0.2 mm steps: stitch 3 is the first beyond 0.5 mm (0.6 mm away).
  std::vector<Stitch> group = run(10, 0.2, {0, 0}, {0, 1});
  // The lock length is that 0.6 mm distance, with its midpoint at 0.3 mm, even though the absolute
  // scale is 0.
  expect_points(start.stitches(group, LockPosition::start), {{0, 0}, {0, 0.3}, {0, 0.6}, {0, 0.3}, {0, 0}});
}

TEST(BackForth, StepsAlongTheRunByTheAbsoluteScale) {
  LockStitch start(LockPosition::start, "back_forth", 100, 0.7 * MM);
  LockStitch end(LockPosition::end, "back_forth", 100, 0.7 * MM);
  std::vector<Stitch> group = run(4, 1.0);  // 0..3 mm
  // The steps come from the 0.7 mm scale. At the end they are measured back from the last stitch
  // at 3 mm: 3 - 0.7 = 2.3 and 3 - 1.4 = 1.6.
  expect_points(start.stitches(group, LockPosition::start), {{0, 0}, {0.7, 0}, {1.4, 0}, {0.7, 0}});
  expect_points(end.stitches(group, LockPosition::end), {{2.3, 0}, {1.6, 0}, {2.3, 0}, {3, 0}});
}

TEST(BackForth, FollowsCornersAndStopsAtTheGroupEnd) {
  LockStitch start(LockPosition::start, "back_forth", 100, 0.7 * MM);
  // Corner after 1 mm, then 0.2 mm up: the run is only 1.2 mm long.
  std::vector<Stitch> group{Stitch(0, 0), Stitch(1.0 * MM, 0), Stitch(1.0 * MM, 0.2 * MM)};
  // The first step of 0.7 mm stays on the first leg. The second step of 1.4 mm would pass the 1.2
  // mm run, so it stops on the last stitch (1.0, 0.2) after turning the corner.
  expect_points(start.stitches(group, LockPosition::start), {{0, 0}, {0.7, 0}, {1.0, 0.2}, {0.7, 0}});
}

TEST(CustomLock, NumberListIsAnAbsoluteLockWithStepsBeforeTheStart) {
  LockStitch start(LockPosition::start, "custom", 100, 0.7 * MM);
  start.set_path("-1 1");
  std::vector<Stitch> group = run(3, 2.0, {5, 5});
  // Only two stitches result: the group start and a point 0.7 mm behind it, against the run's +x
  // heading. The origin {5, 5} is in user units and is not scaled.
  expect_points(start.stitches(group, LockPosition::start), {{0, 0}, {-0.7, 0}}, {5, 5});
}

TEST(CustomLock, FallsBackToHalfStitch) {
  std::vector<Stitch> group = run(5, 2.0);
  // The reference is a half-stitch lock with scale 0 on the same group.
  auto half = LockStitch(LockPosition::start, "half_stitch", 100, 0).stitches(group, LockPosition::start);
  for (const char* path : {"", "   ", "1,5", "- . ,", "M 0,0 1,0", "not a path"}) {
    LockStitch custom(LockPosition::start, "custom", 100, 0.7 * MM);
    custom.set_path(path);
    // Each path text that gives no usable shape produces exactly the half-stitch stitches, despite
    // the custom lock's 0.7 mm scale.
    EXPECT_EQ(custom.stitches(group, LockPosition::start), half) << '"' << path << '"';
  }
}

TEST(CustomLock, SvgPathIsLaidOntoTheFirstStitch) {
  LockStitch custom(LockPosition::start, "custom", 100, 0);
  // A spike to the side, then the reference segment along +y.
  custom.set_path("M 1,1 0,0 0,1");
  // The turn maps (x, y) to (y, -x), so the spike node (1, 1), taken relative to the reference
  // start (0, 0), lands at (1, -1). With scale 0 the path units count as millimetres.
  std::vector<Stitch> group = run(3, 2.0);  // heading +x: turned by -90 degrees
  expect_points(custom.stitches(group, LockPosition::start), {{1, -1}});
}

TEST(Arrow, SixStitchesTurnedAlongTheRun) {
  LockStitch arrow(LockPosition::start, "arrow", 100, 0);
  // With scale 0 the arrow keeps its own size; the group starts at {20, 30} in user units.
  std::vector<Stitch> group = run(5, 2.0, {20, 30});
  // The arrow's nodes relative to its reference start (0.4, 0.31), turned by
  // -90 degrees so that the reference segment (pointing +y) points along +x.
  expect_points(arrow.stitches(group, LockPosition::start),
                {{-0.01, -0.1}, {1.0, 0.1}, {0.37, 0.51}, {0.37, -0.5}, {1.0, -0.1}, {0, 0}}, {20, 30});
}

TEST(Arrow, PercentScaleAndEndPosition) {
  LockStitch arrow(LockPosition::end, "arrow", 200, 0);
  // At 200 % the start test's node (1.0, -0.1) comes from reference-relative (0.1, 1.0). Doubled
  // it is (0.2, 2.0), turned +90 degrees it becomes (-2.0, 0.2), and placed at 8 mm it gives (6,
  // 0.2).
  std::vector<Stitch> group = run(5, 2.0);  // ends at 8 mm heading +x
  // Read backwards the run heads -x: a turn of +90 degrees, (x, y) -> (-y, x);
  // the nodes come in reverse order.
  expect_points(
      arrow.stitches(group, LockPosition::end),
      {{8, 0}, {8 - 2.0, 0.2}, {8 - 0.74, 1.0}, {8 - 0.74, -1.02}, {8 - 2.0, -0.2}, {8 + 0.02, 0.2}});
}

TEST(SvgLocks, StitchCountsPerShape) {
  struct Case {
    const char* id;
    std::size_t count;
  };
  std::vector<Stitch> group = run(5, 2.0);
  // Every shape keeps its own id (no fallback), and its stitch count is the same at the start and
  // at the end.
  for (const Case& c : {Case{"arrow", 6}, Case{"bowtie", 4}, Case{"cross", 6}, Case{"star", 5},
                        Case{"simple", 3}, Case{"triangle", 3}, Case{"zigzag", 4}}) {
    for (LockPosition p : {LockPosition::start, LockPosition::end}) {
      LockStitch lock(p, c.id, 100, 0);
      EXPECT_EQ(lock.definition().id(), c.id);
      EXPECT_EQ(lock.stitches(group, p).size(), c.count) << c.id << " " << to_text(p);
    }
  }
}

TEST(LockPosition, ReadsOnlyStartAndEnd) {
  EXPECT_EQ(lock_position_from_text("start"), LockPosition::start);
  EXPECT_EQ(lock_position_from_text("end"), LockPosition::end);
  // Any other text throws std::invalid_argument.
  EXPECT_THROW(lock_position_from_text("middle"), std::invalid_argument);
}

}  // namespace
}  // namespace velunda
