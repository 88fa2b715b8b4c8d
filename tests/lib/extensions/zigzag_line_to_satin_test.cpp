// zigzag_line_to_satin on zig-zags drawn across a 20 unit column: rails
// through the turning points, inner rungs only, sharp corners, patterns and
// the selections that give nothing.
#include <gtest/gtest.h>

#include "elements/satin_column.hpp"
#include "extensions/zigzag_line_to_satin.hpp"
#include "satin_tools_support.hpp"
#include "stitches/zigzag_to_satin.hpp"

using namespace velunda;
using namespace satin_tools_test;

namespace {

// Eight points that alternate between y=0 and y=20 at x = 0, 10, 20 and 30, so the turning points
// on each side are four points spaced 10 apart along x.
const std::string SQUARE = "M 0,0 L 0,20 L 10,20 L 10,0 L 20,0 L 20,20 L 30,20 L 30,0";

// Builds an unfilled, stroked path with the given id and d, which is the kind of element the
// command converts.
std::string path(const std::string& id, const std::string& d) {
  return "<path id='" + id + "' d='" + d + "' style='fill:none;stroke:#8000ff;stroke-width:1'/>";
}

TEST(ZigzagLineToSatin, SquareZigzagGivesStraightRailsAndItsInnerRungs) {
  auto r = run_command<ZigzagLineToSatin>(path("z", SQUARE), {"--id=z", "--smoothing=false"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_EQ(r.messages, "");
  host::Element node = r.document->get_element_by_id("z");
  EXPECT_EQ(node.get("velunda:satin_column"), std::optional<std::string>("true"));
  SatinColumn satin(node);
  ASSERT_EQ(satin.flattened_rails().size(), 2u);
  for (const auto& rail : satin.flattened_rails()) {
    ASSERT_EQ(rail.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(std::abs(rail[i].x - rail.front().x), 10.0 * i, 1e-3);
  }
  // Only two rungs are expected, at x=10 and x=20; the end columns at x=0 and x=30 get none.
  ASSERT_EQ(satin.flattened_rungs().size(), 2u);
  const double xs[] = {10, 20};
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& rung = satin.flattened_rungs()[k];
    EXPECT_NEAR(rung.front().x, xs[k], 1e-3);
    // The rung spans 21.6 in y while the rails are 20 apart, so each rung reaches past both rails.
    EXPECT_NEAR(std::abs(rung.front().y - rung.back().y), 21.6, 1e-3);
  }
  EXPECT_TRUE(satin.validation_errors().empty());
  // A non-empty stitch plan shows that the converted element still stitches.
  EXPECT_GT(stitch_plan_of(*r.document, "//svg:path").num_stitches(), 0u);
}

TEST(ZigzagLineToSatin, RungsOffLeavesOnlyTheRails) {
  auto r = run_command<ZigzagLineToSatin>(path("z", SQUARE), {"--id=z", "--rungs=false"});
  ASSERT_TRUE(r.document) << r.messages;
  SatinColumn satin(r.document->get_element_by_id("z"));
  // With rungs off, the satin's subpaths are only the two rails.
  EXPECT_EQ(satin.csp().size(), 2u);
  EXPECT_TRUE(satin.validation_errors().empty());
}

TEST(ZigzagLineToSatin, SmoothingCurvesTheRailsExceptAtSharpCorners) {
  ZigzagSatinOptions options;
  options.pattern = "sawtooth";
  // Rail 1: (0,0) (20,5) (40,0); rail 2: (10,20) (30,25) (50,20); the
  // doubled (20,5) is a sharp corner.
  std::vector<Point> points = {{0, 0}, {10, 20}, {20, 5}, {20.1, 5}, {30, 25}, {40, 0}, {50, 20}};
  // The sawtooth pattern sends alternate points to alternate rails; (20,5) and (20.1,5) fall on
  // the same rail as the doubled point.
  ZigzagSatin satin = zigzag_line_to_satin(points, options);
  ASSERT_EQ(satin.rails.size(), 2u);
  const CubicRail& rail = satin.rails[0];
  ASSERT_EQ(rail.curves.size(), 2u);
  // Into and out of the sharp corner the handles sit on the corner itself.
  EXPECT_EQ(rail.curves[0][1], Point(20, 5));
  EXPECT_EQ(rail.curves[1][0], Point(20, 5));
  // The other rail is rounded: its handles leave the straight line.
  const CubicRail& other = satin.rails[1];
  EXPECT_NE(other.curves[0][1], other.curves[0][2]);
  options.smoothing = false;
  EXPECT_EQ(zigzag_line_to_satin(points, options).rails[0].curves[0][1], Point(20, 5));
}

TEST(ZigzagLineToSatin, ZigzagPatternRungsEndOnTheCurvedRails) {
  ZigzagSatinOptions options;
  options.pattern = "zigzag";
  std::vector<Point> points;
  // Nine points, x from 0 to 80 in steps of 10, with odd indices at y=20 and even ones at y=0.
  for (int i = 0; i < 9; ++i) points.emplace_back(10.0 * i, i % 2 ? 20.0 : 0.0);
  ZigzagSatin satin = zigzag_line_to_satin(points, options);
  ASSERT_EQ(satin.rails.size(), 2u);
  EXPECT_GE(satin.rungs.size(), 2u);
  for (const auto& [a, b] : satin.rungs) {
    // For each rung, the lower end's y is compared with -0.8 times the rung's y-direction
    // component, which is where a point 0.8 units beyond the y=0 rail along the rung would sit;
    // the tolerance is 0.5.
    EXPECT_NEAR(std::min(a.y, b.y), -0.8 * std::abs(b.y - a.y) / (b - a).length(), 0.5);
  }
}

TEST(ZigzagLineToSatin, NothingToConvertExplainsAndChangesNothing) {
  // No --id is given, so nothing is selected; the explanatory message is the only output, and the
  // path gets no satin attribute.
  auto none = run_command<ZigzagLineToSatin>(path("z", SQUARE), {});
  EXPECT_EQ(none.messages, "Please select at least one stroke to convert to a satin column.\n");
  ASSERT_TRUE(none.document);
  EXPECT_FALSE(none.document->get_element_by_id("z").has("velunda:satin_column"));

  // A single two-point segment has no turning point to build rails from: a message is produced,
  // and d is left as it was.
  auto short_path = run_command<ZigzagLineToSatin>(path("z", "M 0,0 L 0,20"), {"--id=z"});
  ASSERT_TRUE(short_path.document);
  EXPECT_NE(short_path.messages, "");
  EXPECT_EQ(short_path.document->get_element_by_id("z").get("d", ""), "M 0,0 L 0,20");
}

}  // namespace
