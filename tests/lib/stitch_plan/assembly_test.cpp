// Plan assembly with small hand-made groups: where blocks, jumps, locks,
// trims, stops and colour changes go, and which stitches the filter drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "exceptions.hpp"
#include "stitch_plan/stitch_plan.hpp"

namespace velunda {
namespace {

constexpr double MM = 3.7795275590551185;

// A run along +x starting at x_mm, `count` stitches `spacing_mm` apart, with
// half-stitch locks at both ends as elements give them by default.
StitchGroup run_group(double x_mm, int count = 5, double spacing_mm = 2.0, const char* color = "#ff0000",
                      double y_mm = 0.0) {
  StitchGroup group;
  group.color = ThreadColor(color);
  for (int i = 0; i < count; ++i) group.add_stitch(Point((x_mm + i * spacing_mm) * MM, y_mm * MM));
  group.lock_stitches = {LockStitch(LockPosition::start, "half_stitch", 100, 0.7 * MM),
                         LockStitch(LockPosition::end, "half_stitch", 100, 0.7 * MM)};
  return group;
}

std::size_t count_locks(const ColorBlock& block) {
  return static_cast<std::size_t>(
      std::count_if(block.begin(), block.end(), [](const Stitch& s) { return s.has_tag(LOCK_STITCH_TAG); }));
}

// Index of the first stitch at x (mm) that is not a lock stitch.
std::size_t index_of_plain(const ColorBlock& block, double x_mm) {
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (!block[i].has_tag(LOCK_STITCH_TAG) && std::abs(block[i].x - x_mm * MM) < 1e-9) return i;
  }
  return block.size();
}

TEST(Assembly, ShortTravelInOneColourIsSewn) {
  // First group ends at 8 mm; the second starts 2 mm later.
  StitchPlan plan = stitch_groups_to_stitch_plan({run_group(0), run_group(10)});
  ASSERT_EQ(plan.num_color_blocks(), 1u);
  const ColorBlock& block = plan.color_blocks[0];
  EXPECT_EQ(block.num_jumps(), 1u);
  EXPECT_TRUE(block[0].jump);
  EXPECT_EQ(count_locks(block), 1u + 5u + 4u);  // jump copy, start lock, end lock
  std::size_t last_of_first = index_of_plain(block, 8);
  ASSERT_LT(last_of_first + 1, block.size());
  EXPECT_NEAR(block[last_of_first + 1].x, 10 * MM, 1e-9);
  EXPECT_FALSE(block[last_of_first + 1].has_tag(LOCK_STITCH_TAG));
}

TEST(Assembly, LongTravelTiesOffJumpsAndTiesOn) {
  StitchPlan plan = stitch_groups_to_stitch_plan({run_group(0), run_group(13)});
  ASSERT_EQ(plan.num_color_blocks(), 1u);
  const ColorBlock& block = plan.color_blocks[0];
  std::size_t i = index_of_plain(block, 8) + 1;
  // End lock of the first group back from 8 mm.
  for (double x : {7.25, 6.5, 7.25, 8.0}) {
    ASSERT_LT(i, block.size());
    EXPECT_TRUE(block[i].has_tag(LOCK_STITCH_TAG));
    EXPECT_NEAR(block[i++].x, x * MM, 1e-9);
  }
  // Jump onto the first start-lock stitch, then the start lock.
  EXPECT_TRUE(block[i].jump);
  EXPECT_NEAR(block[i++].x, 13 * MM, 1e-9);
  for (double x : {13.0, 13.75, 14.5, 13.75, 13.0}) {
    EXPECT_TRUE(block[i].has_tag(LOCK_STITCH_TAG));
    EXPECT_FALSE(block[i].jump);
    EXPECT_NEAR(block[i++].x, x * MM, 1e-9);
  }
  EXPECT_EQ(block.num_jumps(), 2u);
}

TEST(Assembly, ForcedLocksTieOffEvenAtHalfAMillimetre) {
  StitchGroup first = run_group(0);
  first.force_lock_stitches = true;
  StitchPlan plan = stitch_groups_to_stitch_plan({first, run_group(8.5)});
  EXPECT_EQ(plan.num_jumps(), 2u);
  EXPECT_EQ(count_locks(plan.color_blocks[0]), 2u * (1 + 5 + 4));
}

TEST(Assembly, GroupJumpLengthOverridesCollapseLength) {
  StitchGroup first = run_group(0);
  first.min_jump_stitch_length = 1.0 * MM;
  EXPECT_EQ(stitch_groups_to_stitch_plan({first, run_group(10)}).num_jumps(), 2u);
  // Without it the 3 mm collapse length keeps the 2 mm travel sewn.
  EXPECT_EQ(stitch_groups_to_stitch_plan({run_group(0), run_group(10)}).num_jumps(), 1u);
  // A larger collapse length sews even the long travel.
  EXPECT_EQ(stitch_groups_to_stitch_plan({run_group(0), run_group(13)}, 6.0).num_jumps(), 1u);
}

TEST(Assembly, ColourChangeEndsTheBlock) {
  StitchPlan plan = stitch_groups_to_stitch_plan({run_group(0), run_group(10, 5, 2.0, "#0000ff")});
  ASSERT_EQ(plan.num_color_blocks(), 2u);
  const ColorBlock& first = plan.color_blocks[0];
  EXPECT_EQ(*first.color, ThreadColor("#ff0000"));
  EXPECT_TRUE(first.stitches.back().color_change);
  EXPECT_NEAR(first.stitches.back().x, 8 * MM, 1e-9);
  // The end lock comes right before the colour change.
  for (std::size_t k = 2; k <= 5; ++k) EXPECT_TRUE(first.stitches[first.size() - k].has_tag(LOCK_STITCH_TAG));
  const ColorBlock& second = plan.color_blocks[1];
  EXPECT_EQ(*second.color, ThreadColor("#0000ff"));
  EXPECT_TRUE(second[0].jump);
  EXPECT_EQ(plan.num_colors(), 2u);
}

TEST(Assembly, AbsentColourEqualsBlack) {
  StitchGroup black = run_group(0, 5, 2.0, "#000000");
  StitchGroup absent = run_group(10);
  absent.color.reset();
  EXPECT_EQ(stitch_groups_to_stitch_plan({black, absent}).num_color_blocks(), 1u);
}

TEST(Assembly, TrimAndStopFollowTheEndLock) {
  StitchGroup first = run_group(0);
  first.trim_after = true;
  first.stop_after = true;
  StitchPlan plan = stitch_groups_to_stitch_plan({first, run_group(10)});
  ASSERT_EQ(plan.num_color_blocks(), 1u);
  const ColorBlock& block = plan.color_blocks[0];
  std::size_t i = index_of_plain(block, 8) + 1;
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(block[i++].has_tag(LOCK_STITCH_TAG));
  EXPECT_TRUE(block[i].trim);
  EXPECT_FALSE(block[i].stop);
  EXPECT_NEAR(block[i++].x, 8 * MM, 1e-9);
  EXPECT_TRUE(block[i].stop);
  EXPECT_FALSE(block[i++].trim);
  EXPECT_TRUE(block[i].jump);
  EXPECT_NEAR(block[i].x, 10 * MM, 1e-9);
  EXPECT_EQ(plan.num_trims(), 1u);
  EXPECT_EQ(plan.num_stops(), 1u);
}

TEST(Assembly, FilterKeepsEverySecondStitchOfTinySteps) {
  StitchGroup group;
  for (int i = 0; i < 11; ++i) group.add_stitch(Point(i * 0.06 * MM, 0));  // 0 .. 0.6 mm
  StitchPlan plan = stitch_groups_to_stitch_plan({group});
  const ColorBlock& block = plan.color_blocks[0];
  // The jump at 0, the stitch after it (also at 0), then 0.12, 0.24, ... 0.6.
  ASSERT_EQ(block.size(), 7u);
  EXPECT_TRUE(block[0].jump);
  EXPECT_EQ(block[1].x, 0.0);
  for (std::size_t k = 2; k < block.size(); ++k) EXPECT_NEAR(block[k].x, (k - 1) * 0.12 * MM, 1e-9);
}

TEST(Assembly, StitchesOwnMinimumWinsOverGlobal) {
  StitchGroup group;
  for (int i = 0; i < 5; ++i) group.add_stitch(Point(i * 0.5 * MM, 0));
  group.set_minimum_stitch_length(0.8 * MM);
  StitchPlan plan = stitch_groups_to_stitch_plan({group});
  // jump, 0, 1.0, 2.0 (0.5 and 1.5 are within 0.8 mm of the last kept one).
  ASSERT_EQ(plan.color_blocks[0].size(), 4u);
  EXPECT_NEAR(plan.color_blocks[0][3].x, 2.0 * MM, 1e-9);
}

TEST(Assembly, TrailingEmptyGroupStillTiesOff) {
  StitchGroup empty;
  empty.color = ThreadColor("#00ff00");
  StitchPlan plan = stitch_groups_to_stitch_plan({run_group(0), empty});
  ASSERT_EQ(plan.num_color_blocks(), 1u);
  const ColorBlock& block = plan.color_blocks[0];
  for (std::size_t k = 1; k <= 4; ++k) EXPECT_TRUE(block.stitches[block.size() - k].has_tag(LOCK_STITCH_TAG));
  EXPECT_NEAR(block.stitches.back().x, 8 * MM, 1e-9);
}

TEST(Assembly, LeadingEmptyGroupOfAnotherColourGivesNoEmptyBlock) {
  StitchGroup empty;
  empty.color = ThreadColor("#00ff00");
  StitchPlan plan = stitch_groups_to_stitch_plan({empty, run_group(0)});
  ASSERT_EQ(plan.num_color_blocks(), 1u);
  EXPECT_EQ(*plan.color_blocks[0].color, ThreadColor("#ff0000"));
  EXPECT_EQ(plan.num_stitches() > 0, true);
  EXPECT_FALSE(std::any_of(plan.color_blocks[0].begin(), plan.color_blocks[0].end(),
                           [](const Stitch& s) { return s.color_change; }));
}

TEST(Assembly, OnlyEmptyGroupsGiveAnEmptyPlan) {
  EXPECT_EQ(stitch_groups_to_stitch_plan({StitchGroup{}, StitchGroup{}}).num_color_blocks(), 0u);
}

TEST(Assembly, DisabledTiesKeepJumpsAndTrims) {
  StitchGroup first = run_group(0);
  first.trim_after = true;
  StitchPlan plan = stitch_groups_to_stitch_plan({first, run_group(20), run_group(40, 5, 2, "#0000ff")},
                                                 std::nullopt, 0.1, true);
  std::size_t locks = 0;
  for (const ColorBlock& b : plan) locks += count_locks(b);
  EXPECT_EQ(locks, 0u);
  EXPECT_EQ(plan.num_trims(), 1u);
  EXPECT_EQ(plan.num_jumps(), 3u);  // start, after the trim, new colour
  EXPECT_EQ(plan.num_color_blocks(), 2u);
}

TEST(Assembly, GroupOfOneStitchJumpsWithoutLocks) {
  StitchGroup single = run_group(0, 1);
  StitchPlan plan = stitch_groups_to_stitch_plan({single});
  const ColorBlock& block = plan.color_blocks[0];
  ASSERT_EQ(block.size(), 2u);  // the jump and the stitch after it
  EXPECT_TRUE(block[0].jump);
  EXPECT_EQ(count_locks(block), 0u);
}

TEST(Assembly, ZeroLengthStitchesCollapse) {
  StitchGroup group;
  for (int i = 0; i < 6; ++i) group.add_stitch(Point(5, 5));
  group.add_stitch(Point(5 + MM, 5));
  StitchPlan plan = stitch_groups_to_stitch_plan({group});
  ASSERT_EQ(plan.color_blocks[0].size(), 3u);  // jump, first stitch, the one 1 mm away
}

TEST(Assembly, EmptyListIsAUsageError) {
  try {
    stitch_groups_to_stitch_plan({});
    FAIL();
  } catch (const UsageError& e) {
    EXPECT_NE(std::string(e.what()).find("There is no selected stitchable element."), std::string::npos);
  }
}

TEST(Assembly, StopCheckRunsPerGroup) {
  std::atomic<bool> stop{true};
  set_thread_stop_event(&stop);
  EXPECT_THROW(stitch_groups_to_stitch_plan({run_group(0)}), ExitThread);
  set_thread_stop_event(nullptr);
}

TEST(Assembly, GroupsArePlainCopies) {
  // The plan owns copies: changing the groups afterwards leaves it alone.
  std::vector<StitchGroup> groups{run_group(0)};
  StitchPlan plan = stitch_groups_to_stitch_plan(groups);
  groups[0].stitches[2].x = 1000;
  EXPECT_EQ(plan.bounding_box()[2], 8 * MM);
}

TEST(Assembly, FilteringWhileAssemblingEqualsFilteringAfterwards) {
  // Random designs (fixed seed): short stitches, commands, locks of several
  // kinds. A negative minimum keeps every stitch; filtering that plan
  // afterwards must give the plan filtered during assembly.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> step(-0.3 * MM, 0.3 * MM);
  std::uniform_int_distribution<int> pick(0, 9);
  const char* locks[] = {"half_stitch", "arrow", "back_forth", "star", "zigzag"};
  for (int design = 0; design < 20; ++design) {
    std::vector<StitchGroup> groups;
    Point at(0, 0);
    for (int g = 0; g < 12; ++g) {
      StitchGroup group;
      group.color = ThreadColor(pick(rng) < 7 ? "#ff0000" : "#00ff00");
      int count = pick(rng) == 0 ? 0 : 1 + pick(rng) * 5;
      for (int i = 0; i < count; ++i) {
        at += Point(step(rng), step(rng));
        group.add_stitch(at);
      }
      if (pick(rng) < 3) group.set_minimum_stitch_length(0.2 * MM);
      group.trim_after = pick(rng) == 0;
      group.stop_after = pick(rng) == 0;
      group.force_lock_stitches = pick(rng) == 0;
      group.lock_stitches = {LockStitch(LockPosition::start, locks[pick(rng) % 5], 100, 0.7 * MM),
                             LockStitch(LockPosition::end, locks[pick(rng) % 5], 100, 0.7 * MM)};
      at += Point(pick(rng) * MM, 0);
      groups.push_back(std::move(group));
    }
    StitchPlan direct = stitch_groups_to_stitch_plan(groups, std::nullopt, 0.1);
    StitchPlan unfiltered = stitch_groups_to_stitch_plan(groups, std::nullopt, -1.0);
    unfiltered.filter_duplicate_stitches(0.1);
    ASSERT_EQ(direct.num_color_blocks(), unfiltered.num_color_blocks()) << design;
    for (std::size_t b = 0; b < direct.size(); ++b) {
      EXPECT_EQ(direct.color_blocks[b].stitches, unfiltered.color_blocks[b].stitches) << design << "/" << b;
    }
  }
}

}  // namespace
}  // namespace velunda
