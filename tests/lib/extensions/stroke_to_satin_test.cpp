// stroke_to_satin on small strokes whose satins can be checked exactly:
// rails half the width to either side, rungs away from corners, loops and
// several subpaths, and the selections that cannot be converted.
#include <gtest/gtest.h>

#include <cmath>

#include "elements/satin_column.hpp"
#include "extensions/stroke_to_satin.hpp"
#include "satin_tools_support.hpp"
#include "utils/units.hpp"

using namespace velunda;
using namespace satin_tools_test;

namespace {

std::string stroke(const std::string& id, const std::string& d, const std::string& style_extra = "",
                   double width = 3 * PIXELS_PER_MM) {
  return "<path id='" + id + "' d='" + d + "' style='fill:none;stroke:#ff0000;stroke-width:" + std::to_string(width) +
         style_extra + "'/>";
}

Result run(const std::string& body, const std::vector<std::string>& args) {
  return run_command<StrokeToSatin>(body, args);
}

std::vector<host::Element> satins(const host::Document& document) {
  return document.xpath("//svg:path[@velunda:satin_column='true']");
}

void expect_stitches_cleanly(host::Element node) {
  SatinColumn satin(node);
  EXPECT_TRUE(satin.validation_errors().empty()) << node.get("d", "");
  EXPECT_FALSE(satin.to_stitch_groups(nullptr, nullptr).empty());
  EXPECT_GT(stitch_plan_of(node.document(), "//svg:path[@velunda:satin_column='true']").num_stitches(), 0u);
}

TEST(StrokeToSatin, StraightStrokeGetsRailsHalfTheWidthAwayAndOneRungInTheMiddle) {
  const double mm = PIXELS_PER_MM;
  auto r = run(stroke("s", "M 10,10 L " + std::to_string(10 + 20 * mm) + ",10"), {"--id=s"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_EQ(r.messages, "");
  EXPECT_FALSE(r.document->get_element_by_id("s"));
  auto nodes = satins(*r.document);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].style().get("stroke"), std::optional<std::string>("#ff0000"));
  SatinColumn satin(nodes[0]);
  const auto& rails = satin.flattened_rails();
  ASSERT_EQ(rails.size(), 2u);
  std::vector<double> ys;
  for (const auto& rail : rails) {
    for (const Point& p : rail) EXPECT_NEAR(p.y, rail.front().y, 1e-6);
    EXPECT_NEAR(std::abs(rail.front().x - rail.back().x), 20 * mm, 1e-3);
    ys.push_back(rail.front().y);
  }
  std::sort(ys.begin(), ys.end());
  EXPECT_NEAR(ys[0], 10 - 1.5 * mm, 1e-3);
  EXPECT_NEAR(ys[1], 10 + 1.5 * mm, 1e-3);
  ASSERT_EQ(satin.flattened_rungs().size(), 1u);
  for (const Point& p : satin.flattened_rungs()[0]) EXPECT_NEAR(p.x, 10 + 10 * mm, 1e-3);
  expect_stitches_cleanly(nodes[0]);
}

TEST(StrokeToSatin, LShapedStrokeHasNoRungNearTheCorner) {
  const double mm = PIXELS_PER_MM;
  auto r = run(stroke("s", "M 10,10 L 110,10 L 110,110"), {"--id=s"});
  ASSERT_TRUE(r.document) << r.messages;
  auto nodes = satins(*r.document);
  ASSERT_EQ(nodes.size(), 1u);
  SatinColumn satin(nodes[0]);
  const auto& rungs = satin.flattened_rungs();
  ASSERT_GE(rungs.size(), 2u);
  Point corner{110, 10};
  std::vector<Point> centres;
  for (const auto& rung : rungs) {
    Point centre = (rung.front() + rung.back()) * 0.5;
    // Clear of the corner and straight across its own leg.
    EXPECT_GT(centre.distance(corner), 2 * mm) << centre;
    Point across = rung.back() - rung.front();
    if (centre.y < 10 + 1e-3) {
      EXPECT_NEAR(across.x, 0, 1e-6);
    } else {
      EXPECT_NEAR(across.y, 0, 1e-6);
    }
    for (const Point& other : centres) EXPECT_GE(centre.distance(other), 2 * mm);
    centres.push_back(centre);
  }
  expect_stitches_cleanly(nodes[0]);
}

TEST(StrokeToSatin, ClosedCircleBecomesOneSatin) {
  auto r = run("<circle id='c' cx='100' cy='100' r='40' style='fill:none;stroke:#0000ff;stroke-width:10'/>",
               {"--id=c"});
  ASSERT_TRUE(r.document) << r.messages;
  auto nodes = satins(*r.document);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_FALSE(r.document->get_element_by_id("c"));
  SatinColumn satin(nodes[0]);
  ASSERT_EQ(satin.flattened_rails().size(), 2u);
  // The rails run all round: every rail point lies 5 units from the circle.
  for (const auto& rail : satin.flattened_rails()) {
    for (const Point& p : rail) {
      double d = p.distance({100, 100});
      EXPECT_TRUE(std::abs(d - 35) < 0.5 || std::abs(d - 45) < 0.5) << p;
    }
  }
  expect_stitches_cleanly(nodes[0]);
}

TEST(StrokeToSatin, TwoSubpathsGiveTwoSatinsAtTheStrokesPlaceInReverseOrder) {
  auto r = run("<rect id='before' x='0' y='0' width='5' height='5'/>" +
                   stroke("s", "M 10,10 L 110,10 M 10,60 L 110,60") + "<rect id='after' x='0' y='0' width='5' height='5'/>",
               {"--id=s"});
  ASSERT_TRUE(r.document) << r.messages;
  auto nodes = satins(*r.document);
  ASSERT_EQ(nodes.size(), 2u);
  host::Element before = r.document->get_element_by_id("before");
  EXPECT_EQ(before.next_sibling(), nodes[0]);
  EXPECT_EQ(nodes[1].next_sibling(), r.document->get_element_by_id("after"));
  // The second subpath comes first.
  EXPECT_GT(SatinColumn(nodes[0]).flattened_rails()[0].front().y, 40);
  EXPECT_LT(SatinColumn(nodes[1]).flattened_rails()[0].front().y, 40);
}

TEST(StrokeToSatin, RoundJoinsGiveRoundRailCorners) {
  auto r = run(stroke("s", "M 10,10 L 110,10 L 110,110", ";stroke-linejoin:round"), {"--id=s"});
  ASSERT_TRUE(r.document) << r.messages;
  auto nodes = satins(*r.document);
  ASSERT_EQ(nodes.size(), 1u);
  SatinColumn satin(nodes[0]);
  // The outer rail rounds the corner with many points; a mitre has three.
  std::size_t most = 0;
  for (const auto& rail : satin.flattened_rails()) most = std::max(most, rail.size());
  EXPECT_GT(most, 5u);
}

TEST(StrokeToSatin, SelfCrossingStrokeIsHalvedAndJoinedAgain) {
  // A figure eight crossing itself in the middle.
  auto r = run(stroke("s", "M 10,10 L 110,110 L 110,10 L 10,110", "", 8), {"--id=s"});
  ASSERT_TRUE(r.document) << r.messages;
  auto nodes = satins(*r.document);
  ASSERT_EQ(nodes.size(), 1u);
  SatinColumn satin(nodes[0]);
  EXPECT_EQ(satin.flattened_rails().size(), 2u);
  EXPECT_FALSE(satin.to_stitch_groups(nullptr, nullptr).empty());
}

TEST(StrokeToSatin, BadSelectionsExplainAndLeaveTheDocumentAlone) {
  const std::string body = stroke("s", "M 10,10 L 110,10") +
                           "<path id='f' d='M 0,0 L 50,0 L 50,50 Z' style='fill:#00ff00;stroke:none'/>" +
                           stroke("z", "M 10,50 L 110,50", "", 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "Please select at least one line to convert to a satin column.\n"},
      {{"--id=f"}, "Only simple lines may be converted to satin columns.\n"},
  };
  for (const auto& c : cases) {
    auto r = run(body, c.args);
    EXPECT_EQ(r.messages, c.message);
    ASSERT_TRUE(r.document);
    EXPECT_TRUE(r.document->get_element_by_id("s"));
    EXPECT_TRUE(satins(*r.document).empty());
  }
  // A zero-width stroke is not a stitching element at all; a hairline one
  // is kept with a message.
  auto hair = run(stroke("h", "M 10,50 L 110,50", "", 1e-9), {"--id=h"});
  ASSERT_TRUE(hair.document);
  EXPECT_TRUE(hair.document->get_element_by_id("h"));
  EXPECT_TRUE(satins(*hair.document).empty());
  // A line of one point gives nothing and stays.
  auto dot = run(stroke("d", "M 10,50 L 10,50"), {"--id=d"});
  ASSERT_TRUE(dot.document);
  EXPECT_TRUE(dot.document->get_element_by_id("d"));
  EXPECT_TRUE(satins(*dot.document).empty());
}

}  // namespace

namespace {

// The circle form with a lone moveto first ("M centre m -r,0 a ... Z") and a
// line after two movetos convert the drawn outline, not a point.
TEST(StrokeToSatin, MovetosThatDrawNothingAreLeftOut) {
  const struct {
    const char* d;
    double width;  // of the satin, user units
  } cases[] = {{"M 90,90 m -60,0 a 60,60 0 1 0 120,0 a 60,60 0 1 0 -120,0 Z", 120 + 3 * PIXELS_PER_MM},
               {"M 90,240 M 30,240 L 150,240", 120},
               {"M 30,300 L 150,300 M 200,330", 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    auto r = run(stroke("s", c.d), {"--id=s"});
    ASSERT_TRUE(r.document) << r.messages;
    auto nodes = satins(*r.document);
    ASSERT_FALSE(nodes.empty());
    double left = 1e9, right = -1e9;
    for (host::Element node : nodes) {
      const host::BoundingBox box = node.bounding_box();
      left = std::min(left, box.left());
      right = std::max(right, box.right());
    }
    // The rails of the circle lie half the stroke width (3 mm) to either
    // side; those of a line end with it.
    EXPECT_NEAR(right - left, c.width, 3.0);
  }
}

}  // namespace
