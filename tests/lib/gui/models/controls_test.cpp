/*
 * Tests the simulator's control logic apart from any window: SliderModel turns a stitch plan into
 * a range, coloured sections and per-kind markers and maps stitch numbers to pixel positions,
 * while free functions pick a playback speed, format it and step between command stitches. Stitch
 * numbers in all of them start at 1.
 */
#include "gui/simulator/controls.hpp"

#include <gtest/gtest.h>

#include "plan_fixtures.hpp"

namespace velunda::gui {
namespace {

using testing::plan_of;

TEST(SliderModel, OneStitchPlanCountsAsTwo) {
  SliderModel slider;
  // A single stitch still gives a range of 1 to 2, so the slider never has equal ends.
  slider.load(plan_of({{"black", "s"}}));
  EXPECT_EQ(slider.minimum(), 1u);
  EXPECT_EQ(slider.maximum(), 2u);
  EXPECT_EQ(counted_stitches(1), 2u);
}

TEST(SliderModel, SectionsAndMarkersFollowTheBlocks) {
  SliderModel slider;
  // Stitches are numbered through both blocks: jsstc fills 1 to 5 and jspj 6 to 9, so the markers
  // land on 1, 4, 5, 6, 8 and 9, and the two sections share boundary 5. Trim markers start
  // disabled.
  slider.load(plan_of({{"#ff0000", "jsstc"}, {"#0000ff", "jspj"}}));
  ASSERT_EQ(slider.sections().size(), 2u);
  EXPECT_EQ(slider.sections()[0].start, 1u);
  EXPECT_EQ(slider.sections()[0].end, 5u);
  EXPECT_EQ(slider.sections()[1].start, 5u);
  EXPECT_EQ(slider.sections()[1].end, 9u);
  EXPECT_EQ(slider.sections()[1].rgb[2], 255);
  EXPECT_EQ(slider.markers(MarkerKind::Trim).stitches, std::vector<std::size_t>{4});
  EXPECT_EQ(slider.markers(MarkerKind::ColorChange).stitches, std::vector<std::size_t>{5});
  EXPECT_EQ(slider.markers(MarkerKind::Stop).stitches, std::vector<std::size_t>{8});
  EXPECT_EQ(slider.markers(MarkerKind::Jump).stitches, (std::vector<std::size_t>{1, 6, 9}));
  EXPECT_FALSE(slider.markers(MarkerKind::Trim).enabled);
}

TEST(SliderModel, ClearLeavesAnEmptySlider) {
  SliderModel slider;
  slider.load(plan_of({{"black", "sst"}}));
  slider.clear();
  EXPECT_TRUE(slider.empty());
  // The range keeps its two-stitch floor after clear.
  EXPECT_EQ(slider.maximum(), 2u);
  EXPECT_TRUE(slider.sections().empty());
  EXPECT_TRUE(slider.markers(MarkerKind::Trim).stitches.empty());
}

TEST(SliderModel, PositionsMapToStitchesAndBack) {
  SliderModel slider;
  slider.set_maximum(1001);
  // With 1030 pixels and 1000 between the margins, each margin is 15: x_of(501) = 15 + (501 - 1) /
  // 1000 * 1000 = 515. Positions outside the margins clamp to the ends of the range.
  const double width = 1030;  // 1000 pixels between the margins
  EXPECT_EQ(slider.value_at(SliderModel::side_margin(), width), 1u);
  EXPECT_EQ(slider.value_at(width - SliderModel::side_margin(), width), 1001u);
  EXPECT_EQ(slider.value_at(-50, width), 1u);
  EXPECT_EQ(slider.value_at(5000, width), 1001u);
  EXPECT_EQ(slider.value_at(slider.x_of(437, width), width), 437u);
  EXPECT_DOUBLE_EQ(slider.x_of(501, width), 515);
}

struct SpeedCase {
  bool adaptive;
  double stored;
  std::size_t stitches;
  std::optional<double> target;
  int speed;
};

class ChooseSpeedTest : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(ChooseSpeedTest, Rules) {
  const SpeedCase c = GetParam();
  EXPECT_EQ(choose_speed(c.adaptive, c.stored, c.stitches, c.target), c.speed);
}

// Adaptive with a target divides stitches by it: 1000 / 5 = 200, 125 / 2 = 62.5 gives 62. Without
// a target, or when not adaptive, the stored speed is used, with 0.5 raised to 1.
INSTANTIATE_TEST_SUITE_P(Cases, ChooseSpeedTest,
                         ::testing::Values(SpeedCase{true, 16, 30, 5.0, 10}, SpeedCase{true, 16, 1000, 5.0, 200},
                                           SpeedCase{true, 16, 1000, std::nullopt, 16},
                                           SpeedCase{true, 16, 25, 1.0, 25}, SpeedCase{false, 40, 1000, 5.0, 40},
                                           SpeedCase{false, 0.5, 1000, 5.0, 1},
                                           // 62.5 rounds to the even neighbour.
                                           SpeedCase{true, 16, 125, 2.0, 62}));

TEST(Speed, SlowingDownFromOneKeepsOne) { EXPECT_EQ(effective_speed(1 / 2.0), 1); }

TEST(Speed, ReverseShowsANegativeSpeed) {
  EXPECT_EQ(speed_text(16, -1), "-16 stitches/sec");
  EXPECT_EQ(speed_text(16, 1), "16 stitches/sec");
}

TEST(CommandSteps, FindTheNeighbouringCommandStitch) {
  using C = StitchCommand;
  // Jump at index 0 and Trim at index 3 are stitches 1 and 4; stepping back from 1 stays at 1, and
  // an empty list answers 1.
  const std::vector<StitchCommand> commands = {C::Jump, C::Stitch, C::Stitch, C::Trim, C::Stitch, C::Stitch};
  EXPECT_EQ(next_command_stitch(commands, 1), 4u);
  // After the last command stitch: the last stitch.
  EXPECT_EQ(next_command_stitch(commands, 4), 6u);
  EXPECT_EQ(previous_command_stitch(commands, 6), 4u);
  EXPECT_EQ(previous_command_stitch(commands, 4), 1u);
  EXPECT_EQ(previous_command_stitch(commands, 1), 1u);
  EXPECT_EQ(next_command_stitch({}, 0), 1u);
}

}  // namespace
}  // namespace velunda::gui
