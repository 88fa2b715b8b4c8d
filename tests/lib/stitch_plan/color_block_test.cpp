// ColorBlock and StitchPlan queries, offsets and the data form.
#include <gtest/gtest.h>

#include "stitch_plan/stitch_plan.hpp"

namespace velunda {
namespace {

constexpr double MM = 3.7795275590551185;

// A command given only options takes its position from the last stitch, so on an empty block it
// throws; after a stitch at (3, 4) the stop lands there.
TEST(ColorBlock, CommandWithoutPositionNeedsAStitch) {
  ColorBlock block(ThreadColor("red"));
  try {
    block.add_stitch(StitchOptions{.trim = true});
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "internal error: can't add a command to an empty stitch block");
  }
  block.add_stitch(Point(3, 4));
  block.add_stitch(StitchOptions{.stop = true});
  EXPECT_EQ(block.size(), 2u);
  EXPECT_EQ(block.stitches.back().position(), Point(3, 4));
  EXPECT_TRUE(block.stop_after());
}

// trim_after() scans back past the stop and the jump to find the trim; a plain stitch added
// afterwards makes it false.
TEST(ColorBlock, TrimAfterLooksPastStopsAndJumps) {
  ColorBlock block;
  block.add_stitch(Point(0, 0));
  block.add_stitch(StitchOptions{.trim = true});
  block.add_stitch(StitchOptions{.stop = true});
  block.add_stitch(Point(5, 5), {.jump = true});
  EXPECT_TRUE(block.trim_after());
  EXPECT_FALSE(block.stop_after());
  block.add_stitch(Point(6, 6));
  EXPECT_FALSE(block.trim_after());
  EXPECT_EQ(block.num_trims(), 1u);
  EXPECT_EQ(block.num_stops(), 1u);
  EXPECT_EQ(block.num_jumps(), 1u);
}

TEST(ColorBlock, AddStitchFromStitchAddsFlags) {
  ColorBlock block;
  Stitch s(1, 1, {.tags = {"edge"}});
  // The flags go onto the block's copy; the tag is kept and the source stitch stays without the
  // jump.
  block.add_stitch(s, {.jump = true});
  EXPECT_TRUE(block[0].jump);
  EXPECT_TRUE(block[0].has_tag("edge"));
  EXPECT_FALSE(s.jump);
}

TEST(ColorBlock, FilterKeepsCommandsAndLockStitches) {
  ColorBlock block;
  block.add_stitch(Point(0, 0));
  block.add_stitch(Point(0.01, 0), {.tags = {LOCK_STITCH_TAG}});
  block.add_stitch(Point(0.02, 0), {.trim = true});
  block.add_stitch(Point(0.03, 0));
  block.add_stitch(Point(0.04, 0), {.color_change = true});
  // With the default minimum, 0.03 is dropped as too close, while the lock stitch, the trim and
  // the colour change stay despite their tiny steps, leaving four stitches.
  block.filter_duplicate_stitches();
  ASSERT_EQ(block.size(), 4u);
  EXPECT_EQ(block[3].x, 0.04);
}

TEST(ColorBlock, SewingStartsAgainInTheHoleOfATrim) {
  // A trim, then the jump and the stitch that start sewing again at the
  // same point: both stay, or the last stitch of a design is lost.
  ColorBlock block;
  block.add_stitch(Point(0, 0));
  block.add_stitch(Point(5, 0));
  block.add_stitch(Point(5, 0), {.trim = true});
  block.add_stitch(Point(5, 0), {.jump = true});
  block.add_stitch(Point(5, 0));
  block.add_stitch(Point(5.01, 0));
  block.filter_duplicate_stitches();
  // Kept: (0,0), (5,0), the trim, the jump and the plain stitch at (5,0); only the stitch 0.01
  // user units further on is dropped.
  ASSERT_EQ(block.size(), 5u);
  EXPECT_TRUE(block[3].jump);
  EXPECT_FALSE(block[4].jump);
}

TEST(ColorBlock, StitchAtExactlyTheMinimumIsKeptAndShorterOnesGo) {
  ColorBlock block;
  block.add_stitch(Point(0, 0));
  block.add_stitch(Point(0, 0.5 * MM));
  block.add_stitch(Point(0, 0.9 * MM));
  block.add_stitch(Point(0, 2.0 * MM));
  // The minimum is in millimetres: 0.5 mm from the origin is exactly the minimum and stays, 0.9 mm
  // is only 0.4 mm past it and goes, 2.0 mm stays.
  block.filter_duplicate_stitches(0.5);
  ASSERT_EQ(block.size(), 3u);
  EXPECT_EQ(block[1].y, 0.5 * MM);
  EXPECT_EQ(block[2].y, 2.0 * MM);
}

TEST(ColorBlock, MachineStepStitchesSurviveTheDefaultMinimum) {
  // Stitches of one machine step (0.1 mm) read from a file, at coordinates
  // whose rounding makes some of them a hair shorter than 0.1 mm in user
  // units; duplicates still go.
  ColorBlock block;
  const double step = MM / 10;
  for (int i = 0; i < 40; ++i) block.add_stitch(Point((1234 + i) * step, 567 * step));
  // 1273 is 1234 + 39, the same point as the last loop stitch, so 41 adds leave the 40 distinct
  // steps.
  block.add_stitch(Point(1273 * step, 567 * step));
  block.filter_duplicate_stitches(0.1);
  EXPECT_EQ(block.size(), 40u);
}

TEST(ColorBlock, EstimatedThreadOfAMetre) {
  StitchPlan plan;
  ColorBlock& block = plan.new_color_block(ThreadColor("red"));
  for (int i = 0; i <= 100; ++i) block.add_stitch(Point(i * 10 * MM, (i % 2) * 0.0));
  // One hundred steps of 10 mm give 1000 mm in user units; the plan's total reports the same
  // thread as 1.0, in metres.
  EXPECT_NEAR(block.estimated_thread(), 1000 * MM, 1e-6);
  EXPECT_EQ(plan.estimated_thread(), 1.0);
}

TEST(ColorBlock, OffsetsRepeatTheBodyAndKeepTrailingCommandsOnce) {
  ColorBlock block(ThreadColor("red"));
  block.add_stitch(Point(0, 0), {.jump = true});
  block.add_stitch(Point(1, 0));
  block.add_stitch(Point(2, 0));
  block.add_stitch(StitchOptions{.color_change = true});
  // The body (everything before the trailing colour change) is copied once per offset; between
  // copies a trim at the last body point and a jump to the next offset start are inserted, giving
  // 3 + 1 + 3 + 1 stitches.
  ColorBlock repeated = block.make_offsets({Point(0, 0), Point(10, 5)});
  ASSERT_EQ(repeated.size(), 3u + 1u + 3u + 1u);
  EXPECT_EQ(repeated[2].position(), Point(2, 0));
  EXPECT_TRUE(repeated[3].trim);
  EXPECT_EQ(repeated[3].position(), Point(2, 0));
  EXPECT_TRUE(repeated[4].jump);
  EXPECT_EQ(repeated[4].position(), Point(10, 5));
  EXPECT_EQ(repeated[6].position(), Point(12, 5));
  EXPECT_TRUE(repeated[7].color_change);
  EXPECT_EQ(repeated[7].position(), Point(2, 0));  // unmoved
  EXPECT_EQ(repeated.num_trims(), 1u);
  EXPECT_EQ(*repeated.color, ThreadColor("red"));

  ColorBlock commands_only;
  commands_only.stitches.emplace_back(1, 1, StitchOptions{.trim = true});
  // A block made only of commands comes back unchanged.
  EXPECT_EQ(commands_only.make_offsets({Point(5, 5), Point(6, 6)}).stitches, commands_only.stitches);
}

TEST(StitchPlan, BoundsDimensionsAndExtents) {
  StitchPlan plan;
  plan.new_color_block(ThreadColor("red"), {Stitch(-4, 1), Stitch(2, 3)});
  plan.new_color_block(ThreadColor("blue"), {Stitch(1, -6)});
  plan.new_color_block(ThreadColor("#ff0000"));
  // The box is min x, min y, max x, max y over all blocks; dimensions are 2 - (-4) = 6 by 3 - (-6)
  // = 9, and extents take the largest absolute x (4) and y (6).
  EXPECT_EQ(plan.bounding_box(), (StitchBounds{-4, -6, 2, 3}));
  EXPECT_EQ(plan.dimensions(), (std::pair<double, double>{6, 9}));
  EXPECT_NEAR(plan.dimensions_mm().first, 6 / MM, 1e-12);
  EXPECT_EQ(plan.extents(), (std::pair<double, double>{4, 6}));
  EXPECT_EQ(plan.num_color_blocks(), 3u);
  EXPECT_EQ(plan.num_colors(), 2u);
  plan.delete_empty_color_blocks();
  EXPECT_EQ(plan.num_color_blocks(), 2u);
  EXPECT_EQ(plan.num_stitches(), 3u);
  // An empty plan reports a zero box and no last block.
  EXPECT_EQ(StitchPlan().bounding_box(), (StitchBounds{0, 0, 0, 0}));
  EXPECT_EQ(StitchPlan().last_color_block(), nullptr);
}

TEST(StitchPlan, DataForm) {
  StitchPlan plan;
  plan.new_color_block(ThreadColor("#ff8000", {.name = "Tangerine"}),
                       {Stitch(0, 0), Stitch(0, 10, {.trim = true})});
  nlohmann::ordered_json j = plan.to_data();
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  // ordered_json keeps the keys in the order to_data() writes them, which this list checks.
  EXPECT_EQ(keys, (std::vector<std::string>{"color_blocks", "num_stops", "num_trims", "num_stitches",
                                            "bounding_box", "estimated_thread"}));
  EXPECT_EQ(j["num_trims"], 1);
  EXPECT_EQ(j["num_stitches"], 2);
  EXPECT_EQ(j["bounding_box"], nlohmann::ordered_json({0.0, 0.0, 0.0, 10.0}));
  EXPECT_EQ(j["color_blocks"][0]["color"]["name"], "Tangerine");
  // The hex form comes out upper-case whatever case the colour was given in.
  EXPECT_EQ(j["color_blocks"][0]["color"]["hex"], "#FF8000");
  EXPECT_EQ(j["color_blocks"][0]["stitches"][1]["trim"], true);
}

TEST(StitchGroup, ReverseAndConcatenate) {
  StitchGroup a;
  a.color = ThreadColor("red");
  a.add_stitches(std::vector<Point>{{0, 0}, {1, 0}}, StitchTags{"edge"});
  a.trim_after = true;
  a.force_lock_stitches = true;
  a.lock_stitches.first = LockStitch(LockPosition::start, "cross", 100, 0);
  StitchGroup b;
  b.color = ThreadColor("blue");
  b.add_stitch(Point(2, 0));

  // reverse() keeps the colour but drops trim_after and the start lock.
  StitchGroup reversed = a.reverse();
  EXPECT_EQ(reversed.stitches.front().position(), Point(1, 0));
  EXPECT_EQ(*reversed.color, ThreadColor("red"));
  EXPECT_FALSE(reversed.trim_after);
  EXPECT_FALSE(reversed.lock_stitches.first.has_value());

  // The sum takes its colour, forced locks and start lock from the left group, while its
  // trim_after is false like the right group's.
  StitchGroup sum = a + b;
  EXPECT_EQ(sum.size(), 3u);
  EXPECT_EQ(*sum.color, ThreadColor("red"));
  EXPECT_TRUE(sum.force_lock_stitches);
  ASSERT_TRUE(sum.lock_stitches.first.has_value());
  EXPECT_EQ(sum.lock_stitches.first->definition().id(), "cross");
  EXPECT_FALSE(sum.trim_after);

  // add_tag reaches every stitch, including the one from b, and keeps existing tags.
  sum.add_tag("split_stitch");
  EXPECT_TRUE(sum.stitches[2].has_tag("split_stitch"));
  EXPECT_TRUE(sum.stitches[0].has_tag("edge"));
}

TEST(StitchGroup, LockStitchesNeedTwoStitchesAndADefinition) {
  StitchGroup g;
  g.add_stitch(Point(0, 0));
  g.lock_stitches.first = LockStitch(LockPosition::start, "half_stitch", 100, 0);
  ASSERT_TRUE(g.get_lock_stitches(LockPosition::start).has_value());
  // With one stitch and a definition the result is present but empty; a second stitch yields five
  // lock stitches, while passing true or asking for an unset end lock yields nothing.
  EXPECT_TRUE(g.get_lock_stitches(LockPosition::start)->empty());
  g.add_stitch(Point(10, 0));
  EXPECT_EQ(g.get_lock_stitches(LockPosition::start)->size(), 5u);
  EXPECT_FALSE(g.get_lock_stitches(LockPosition::start, true).has_value());
  EXPECT_FALSE(g.get_lock_stitches(LockPosition::end).has_value());
}

}  // namespace
}  // namespace velunda
