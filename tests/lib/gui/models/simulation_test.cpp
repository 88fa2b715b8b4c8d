/*
 * Tests Simulation, the simulator's model of a loaded stitch plan, using small plans built by
 * plan_of, where stitch n lies at (n, n/2). The checks cover: how trims split a colour into drawn
 * blocks, connects(index, show_jumps) deciding whether a line is drawn into a stitch, scaled point
 * positions, timed playback in either direction, the stitch counts, empty and one-stitch plans,
 * and view fitting and wheel zoom. A parameterised suite checks that the scale bar chooses a round
 * millimetre length for each zoom.
 */
#include "gui/simulator/simulation.hpp"

#include <gtest/gtest.h>

#include "plan_fixtures.hpp"
#include "utils/units.hpp"

namespace velunda::gui {
namespace {

using testing::plan_of;

// "ssstss" gives two drawn blocks: the first holds the three stitches and the trim (4 points), the
// second holds the last two stitches.
TEST(Simulation, TrimEndsTheDrawnLineWithinAColour) {
  Simulation simulation;
  simulation.load(plan_of({{"#ff0000", "ssstss"}}));
  ASSERT_EQ(simulation.blocks().size(), 2u);
  EXPECT_EQ(simulation.blocks()[0].points.size(), 4u);
  EXPECT_EQ(simulation.blocks()[1].points.size(), 2u);
  // No line from the trim (index 3) to the next stitch (index 4).
  EXPECT_TRUE(simulation.connects(3, true));
  EXPECT_FALSE(simulation.connects(4, true));
  EXPECT_TRUE(simulation.connects(5, true));
  EXPECT_EQ(simulation.command_at(4), StitchCommand::Trim);
}

// The jump at index 2 is listed in the block's jumps. The line into it is drawn only when jumps
// are shown, while the line out of it to index 3 is drawn either way.
TEST(Simulation, HiddenJumpsCutTheLineIntoTheJump) {
  Simulation simulation;
  simulation.load(plan_of({{"#00ff00", "ssjss"}}));
  ASSERT_EQ(simulation.blocks().size(), 1u);
  EXPECT_EQ(simulation.blocks()[0].jumps, std::vector<std::size_t>{2});
  EXPECT_FALSE(simulation.connects(2, false));
  EXPECT_TRUE(simulation.connects(2, true));
  EXPECT_TRUE(simulation.connects(3, false));
}

// The stitches lie at (0,0), (1,0.5) and (2,1). Stitch 3 maps to (20,10), ten times its offset
// from the top-left corner. point_of(4) lies past the last stitch and gives nothing, and width()
// stays in plain units (2).
TEST(Simulation, PointsAreRelativeToTheTopLeftTimesTheDensity) {
  Simulation simulation;
  simulation.load(plan_of({{"black", "sss"}}));
  EXPECT_EQ(*simulation.point_of(1), Point(0, 0));
  EXPECT_EQ(*simulation.point_of(3), Point(20, 10));
  EXPECT_FALSE(simulation.point_of(4));
  EXPECT_DOUBLE_EQ(simulation.width(), 2);
}

// At speed 100, advance(0.01) moves 100 × 0.01 = 1 stitch and does not reach the end. advance(1.0)
// would move 100 stitches, stops at stitch 10 and reports the end. After reversing, the end is no
// longer reached until playback comes back to stitch 1.
TEST(Simulation, PlaybackStopsAtEitherEnd) {
  Simulation simulation;
  simulation.load(plan_of({{"black", "ssssssssss"}}));
  simulation.speed = 100;
  EXPECT_FALSE(simulation.advance(0.01));
  EXPECT_TRUE(simulation.advance(1.0));
  EXPECT_DOUBLE_EQ(simulation.current_stitch(), 10);
  simulation.direction = -1;
  EXPECT_FALSE(simulation.at_end());
  EXPECT_TRUE(simulation.advance(1.0));
  EXPECT_DOUBLE_EQ(simulation.current_stitch(), 1);
  EXPECT_EQ(simulation.shown_stitches(), 1u);
}

// There are three blocks, so two colour changes. All 4 + 3 + 3 entries, including the jumps, the
// trim and the stop, count as stitches.
TEST(Simulation, CountsOfThreeColourBlocks) {
  Simulation simulation;
  simulation.load(plan_of({{"red", "jsst"}, {"green", "jss"}, {"blue", "jsp"}}));
  EXPECT_EQ(simulation.counts().color_changes, 2u);
  EXPECT_EQ(simulation.counts().stitches, 10u);
  EXPECT_EQ(simulation.counts().trims, 1u);
  EXPECT_EQ(simulation.counts().stops, 1u);
  EXPECT_EQ(simulation.counts().jumps, 2u);
}

// On an empty plan, setting a stitch still succeeds but shows none, and fit_view still gives a
// positive zoom, so the panel can draw. With one stitch, playback reaches the end at once, and no
// line leads into stitch 0.
TEST(Simulation, EmptyAndSingleStitchPlansStayUsable) {
  Simulation simulation;
  simulation.load(StitchPlan{});
  EXPECT_EQ(simulation.num_stitches(), 0u);
  EXPECT_EQ(simulation.counts().color_changes, 0u);
  EXPECT_TRUE(simulation.set_current_stitch(5));
  EXPECT_EQ(simulation.shown_stitches(), 0u);
  simulation.fit_view(400, 300);
  EXPECT_GT(simulation.zoom, 0);

  simulation.load(plan_of({{"black", "s"}}));
  EXPECT_EQ(simulation.num_stitches(), 1u);
  EXPECT_TRUE(simulation.advance(10));
  EXPECT_EQ(simulation.shown_stitches(), 1u);
  EXPECT_FALSE(simulation.connects(0, true));
}

// (pointer − pan) / zoom is the design point under the pointer. A 3 % zoom step must leave it in
// place.
TEST(Simulation, WheelZoomKeepsThePointUnderThePointer) {
  Simulation simulation;
  simulation.load(plan_of({{"black", "ssssssssss"}}));
  simulation.fit_view(500, 400);
  const Point pointer(123, 77);
  const Point before = (pointer - simulation.pan) / simulation.zoom;
  simulation.zoom_at(1.03, pointer);
  const Point after = (pointer - simulation.pan) / simulation.zoom;
  EXPECT_NEAR(before.x, after.x, 1e-9);
  EXPECT_NEAR(before.y, after.y, 1e-9);
}

// The design spans 10 × 5. The expected zoom is min(400/20, 200/15) = min(20, 13.33…) = 13.33…,
// which means 10 units are added to each side of the extent before fitting. pan.x centres the
// 10-unit width in the 400-pixel panel.
TEST(Simulation, FitViewCentresTheDesign) {
  Simulation simulation;
  simulation.load(plan_of({{"black", "sssssssssss"}}));  // 10 x 5
  simulation.fit_view(400, 200);
  EXPECT_DOUBLE_EQ(simulation.zoom, std::min(400.0 / 20, 200.0 / 15));
  EXPECT_DOUBLE_EQ(simulation.pan.x, (400 - simulation.zoom * 10) / 2);
}

// One case: the screen pixels per millimetre, the panel width in pixels, and the bar length in
// millimetres expected for them.
struct ScaleBarCase {
  double pixels_per_mm;
  double panel_width;
  double millimetres;
};

class ScaleBarTest : public ::testing::TestWithParam<ScaleBarCase> {};

// The zoom passed in is pixels per millimetre divided by PIXELS_PER_MM. The bar's pixel length
// must be pixels_per_mm × millimetres; for example, 400 px/mm with a 0.5 mm bar gives 200 px.
TEST_P(ScaleBarTest, LengthFollowsTheZoom) {
  const ScaleBarCase c = GetParam();
  std::optional<ScaleBar> bar = scale_bar(c.pixels_per_mm / PIXELS_PER_MM, c.panel_width);
  ASSERT_TRUE(bar);
  EXPECT_DOUBLE_EQ(bar->millimetres, c.millimetres);
  EXPECT_NEAR(bar->pixels, c.pixels_per_mm * c.millimetres, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaleBarTest,
                         ::testing::Values(ScaleBarCase{400, 1000, 0.5}, ScaleBarCase{7, 1000, 7},
                                           ScaleBarCase{100, 1000, 1}, ScaleBarCase{1200, 1000, 0.25}));

// At a zoom of 1e6, scale_bar returns no bar.
TEST(ScaleBar, TooStrongAZoomDrawsNoBar) { EXPECT_FALSE(scale_bar(1e6, 1000)); }

}  // namespace
}  // namespace velunda::gui
