// jump_to_stroke on pairs of strokes: a dashed running stitch sews the way
// between same-coloured objects, and colours, short jumps, trims, layers
// and merging decide where it does not.
#include <gtest/gtest.h>

#include "elements/stroke.hpp"
#include "extensions/jump_to_stroke.hpp"
#include "satin_tools_support.hpp"
#include "utils/units.hpp"

using namespace velunda;
using namespace satin_tools_test;

namespace {

// Builds one unfilled path element, red unless told otherwise; extra attributes are appended as
// given.
std::string stroke(const std::string& id, const std::string& d, const std::string& color = "#ff0000",
                   const std::string& extra = "") {
  return "<path id='" + id + "' d='" + d + "' style='fill:none;stroke:" + color + ";stroke-width:1' " + extra + "/>";
}

// Two strokes, the second starting `gap_mm` to the right of the first's end.
std::string pair(double gap_mm, const std::string& second_color = "#ff0000", const std::string& extra = "") {
  // The first stroke ends at x=60. With a 10 mm gap the second stroke starts at 60 + 10 *
  // PIXELS_PER_MM. Extra attributes go on the first stroke only.
  const double x = 60 + gap_mm * PIXELS_PER_MM;
  return stroke("a", "M 10,10 L 60,10", "#ff0000", extra) +
         stroke("b", "M " + std::to_string(x) + ",10 L " + std::to_string(x + 50) + ",10", second_color);
}

std::vector<host::Element> connections(const host::Document& document) {
  // Added connections are recognised by their "3, 1" dash pattern.
  return document.xpath("//svg:path[contains(@style,'stroke-dasharray:3, 1')]");
}

Result run(const std::string& body, const std::vector<std::string>& args) {
  return run_command<JumpToStroke>(body, args);
}

// One connection is inserted directly before "b", with a running stitch length of 2.5 mm and a
// tolerance of 2 mm. It runs from x=60 to the start of "b". The resulting plan is one block with
// no jumps.
TEST(JumpToStroke, SameColourStrokesGetADashedRunningStitchBetweenThem) {
  auto r = run(pair(10), {});
  ASSERT_TRUE(r.document) << r.messages;
  auto nodes = connections(*r.document);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].next_sibling(), r.document->get_element_by_id("b"));
  EXPECT_EQ(nodes[0].get("velunda:running_stitch_length_mm"), std::optional<std::string>("2.5"));
  EXPECT_EQ(nodes[0].get("velunda:running_stitch_tolerance_mm"), std::optional<std::string>("2"));
  Stroke connection(nodes[0]);
  ASSERT_EQ(connection.paths().size(), 1u);
  EXPECT_NEAR(connection.paths()[0].front().x, 60, 1e-3);
  EXPECT_NEAR(connection.paths()[0].back().x, 60 + 10 * PIXELS_PER_MM, 1e-3);
  // No jump left in the plan.
  StitchPlan plan = stitch_plan_of(*r.document, "//svg:path");
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(jumps_within_blocks(plan), 0u);
}

// Each case must leave exactly the two original paths. The 2 mm gap is under the default minimum,
// 5 mm is a maximum below the 10 mm gap, the two strokes sit on separate layers under
// --connect=layer, and the trim and stop flags sit on the first stroke.
TEST(JumpToStroke, NothingIsAddedWhereNoConnectionBelongs) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> args;
  } cases[] = {
      {"different colours", pair(10, "#0000ff"), {}},
      {"a jump below the minimum", pair(2), {}},
      {"a jump above the maximum", pair(10), {"--maximum-jump-length=5"}},
      {"a trim after the first", pair(10, "#ff0000", "velunda:trim_after='true'"), {}},
      {"a stop after the first", pair(10, "#ff0000", "velunda:stop_after='true'"), {}},
      {"different layers",
       "<g id='l1' inkscape:groupmode='layer'>" + stroke("a", "M 10,10 L 60,10") +
           "</g><g id='l2' inkscape:groupmode='layer'>" + stroke("b", "M 100,10 L 150,10") + "</g>",
       {"--connect=layer"}},
  };
  for (const auto& c : cases) {
    auto r = run(c.body, c.args);
    ASSERT_TRUE(r.document) << c.what << r.messages;
    EXPECT_TRUE(connections(*r.document).empty()) << c.what;
    EXPECT_EQ(r.document->xpath("//svg:path").size(), 2u) << c.what;
  }
  // The trim case connects once the exclusion is off.
  auto r = run(pair(10, "#ff0000", "velunda:trim_after='true'"), {"--exclude-trim=false"});
  ASSERT_TRUE(r.document);
  EXPECT_EQ(connections(*r.document).size(), 1u);
}

// Merging leaves a single path with the id "b". It runs from the first stroke's start at x=10 to
// the second's end at 110 + 10 mm in pixels, with no jumps.
TEST(JumpToStroke, MergeJoinsTheStrokesIntoOnePath) {
  auto r = run(pair(10), {"--merge=true"});
  ASSERT_TRUE(r.document) << r.messages;
  auto paths = r.document->xpath("//svg:path");
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].get_id(), "b");
  Stroke joined(paths[0]);
  ASSERT_EQ(joined.paths().size(), 1u);
  const auto& line = joined.paths()[0];
  EXPECT_NEAR(line.front().x, 10, 1e-3);
  EXPECT_NEAR(line.back().x, 110 + 10 * PIXELS_PER_MM, 1e-2);
  StitchPlan plan = stitch_plan_of(*r.document, "//svg:path");
  EXPECT_EQ(jumps_within_blocks(plan), 0u);
}

// With --merge_subpaths, the two-subpath stroke is replaced, so "a" is gone, and the plan is one
// block without jumps.
TEST(JumpToStroke, SubpathsOfOneStrokeAreSplitAndConnected) {
  auto r = run(stroke("a", "M 10,10 L 60,10 M 100,10 L 150,10"), {"--merge_subpaths=true"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_FALSE(r.document->get_element_by_id("a"));
  StitchPlan plan = stitch_plan_of(*r.document, "//svg:path");
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(jumps_within_blocks(plan), 0u);
}

}  // namespace
