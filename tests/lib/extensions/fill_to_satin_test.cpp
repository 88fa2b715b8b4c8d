// fill_to_satin on rectangles and rings with rungs drawn across them: the
// sections pair up into satins that stitch, end sections can be skipped,
// crossing rungs are ignored, and what cannot be converted stays.
#include <gtest/gtest.h>

#include "elements/satin_column.hpp"
#include "extensions/fill_to_satin.hpp"
#include "satin_tools_support.hpp"

using namespace velunda;
using namespace satin_tools_test;

namespace {

const std::string RECTANGLE = "<path id='f' d='M 0,0 L 100,0 L 100,30 L 0,30 Z' style='fill:#008080;stroke:none'/>";
const std::string RING =
    "<path id='f' d='M 150,100 A 50,50 0 1 1 50,100 A 50,50 0 1 1 150,100 Z M 130,100 A 30,30 0 1 0 70,100 A 30,30 0 "
    "1 0 130,100 Z' style='fill:#008080;stroke:none;fill-rule:evenodd'/>";

std::string rung(const std::string& id, const std::string& d) {
  return "<path id='" + id + "' d='" + d + "' style='fill:none;stroke:#000000;stroke-width:1'/>";
}

std::vector<host::Element> satins(const host::Document& document) {
  return document.xpath("//svg:path[@velunda:satin_column='true']");
}

TEST(FillToSatin, RectangleWithTwoRungsBecomesOneSatinWithBothRungs) {
  auto r = run_command<FillToSatin>(RECTANGLE + rung("r1", "M 10,-5 L 10,35") + rung("r2", "M 90,-5 L 90,35"),
                                    {"--id=f", "--id=r1", "--id=r2"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_EQ(r.messages, "");
  for (const char* id : {"f", "r1", "r2"}) EXPECT_FALSE(r.document->get_element_by_id(id)) << id;
  auto nodes = satins(*r.document);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].label(), "Satin 0");
  EXPECT_EQ(nodes[0].style().get("stroke"), std::optional<std::string>("#008080"));
  SatinColumn satin(nodes[0]);
  ASSERT_EQ(satin.flattened_rails().size(), 2u);
  EXPECT_EQ(satin.flattened_rungs().size(), 2u);
  // The rails run the whole length, one along each long side.
  for (const auto& rail : satin.flattened_rails()) EXPECT_GT(std::abs(rail.front().x - rail.back().x), 90);
  EXPECT_TRUE(satin.validation_errors().empty());
  EXPECT_GT(stitch_plan_of(*r.document, "//svg:path[@velunda:satin_column='true']").num_stitches(), 0u);
}

TEST(FillToSatin, LetterLWithTwoRungsBecomesOneSatinColumn) {
  auto r = run_command<FillToSatin>(
      "<path id='f' d='M 0,0 L 20,0 L 20,80 L 80,80 L 80,100 L 0,100 Z' style='fill:#804000;stroke:none'/>" +
          rung("r1", "M -5,10 L 25,10") + rung("r2", "M 70,75 L 70,105"),
      {"--id=f", "--id=r1", "--id=r2"});
  ASSERT_TRUE(r.document) << r.messages;
  auto nodes = satins(*r.document);
  ASSERT_EQ(nodes.size(), 1u);
  SatinColumn satin(nodes[0]);
  ASSERT_EQ(satin.flattened_rails().size(), 2u);
  EXPECT_EQ(satin.flattened_rungs().size(), 2u);
  // From the top of the upright to the end of the foot.
  for (const auto& rail : satin.flattened_rails()) {
    const Point ends[2] = {rail.front(), rail.back()};
    const bool top_first = ends[0].y < ends[1].y;
    EXPECT_LT(ends[top_first ? 0 : 1].y, 10);
    EXPECT_GT(ends[top_first ? 1 : 0].x, 70);
  }
  EXPECT_TRUE(satin.validation_errors().empty());
  EXPECT_GT(stitch_plan_of(*r.document, "//svg:path[@velunda:satin_column='true']").num_stitches(), 0u);
}

TEST(FillToSatin, SkippedEndSectionsLeaveTheLongSidesWithoutRungs) {
  auto r = run_command<FillToSatin>(RECTANGLE + rung("r1", "M 10,-5 L 10,35") + rung("r2", "M 90,-5 L 90,35"),
                                    {"--id=f", "--id=r1", "--id=r2", "--skip_end_section=true", "--contour=true",
                                     "--pull_compensation_mm=0.2"});
  ASSERT_TRUE(r.document) << r.messages;
  auto nodes = satins(*r.document);
  ASSERT_EQ(nodes.size(), 1u);
  SatinColumn satin(nodes[0]);
  EXPECT_EQ(satin.csp().size(), 2u);
  for (const auto& rail : satin.flattened_rails()) EXPECT_NEAR(std::abs(rail.front().x - rail.back().x), 80, 0.01);
  EXPECT_EQ(nodes[0].get("velunda:contour_underlay"), std::optional<std::string>("true"));
  EXPECT_EQ(nodes[0].get("velunda:pull_compensation_mm"), std::optional<std::string>("0.2"));
  EXPECT_FALSE(nodes[0].has("velunda:zigzag_underlay"));
}

TEST(FillToSatin, RingsWithOneOrTwoRungsBecomeOneSatinAlongBothCircles) {
  struct Case {
    std::string rungs;
    std::vector<std::string> ids;
  } cases[] = {
      {rung("r1", "M 160,100 L 120,100"), {"--id=f", "--id=r1"}},
      {rung("r1", "M 160,100 L 120,100") + rung("r2", "M 40,100 L 80,100"), {"--id=f", "--id=r1", "--id=r2"}},
  };
  for (const auto& c : cases) {
    auto r = run_command<FillToSatin>(RING + c.rungs, c.ids);
    ASSERT_TRUE(r.document) << r.messages;
    auto nodes = satins(*r.document);
    ASSERT_EQ(nodes.size(), 1u) << c.ids.size();
    SatinColumn satin(nodes[0]);
    ASSERT_EQ(satin.flattened_rails().size(), 2u);
    std::vector<double> radii;
    for (const auto& rail : satin.flattened_rails()) {
      double lowest = 1e9, highest = 0;
      for (const Point& p : rail) {
        lowest = std::min(lowest, p.distance({100, 100}));
        highest = std::max(highest, p.distance({100, 100}));
      }
      EXPECT_NEAR(highest - lowest, 0, 0.5);
      radii.push_back(lowest);
    }
    std::sort(radii.begin(), radii.end());
    EXPECT_NEAR(radii[0], 30, 0.5);
    EXPECT_NEAR(radii[1], 50, 0.5);
    EXPECT_GT(stitch_plan_of(*r.document, "//svg:path[@velunda:satin_column='true']").num_stitches(), 0u);
  }
}

TEST(FillToSatin, CrossingRungsAreIgnoredAndTheFillStays) {
  auto r = run_command<FillToSatin>(RECTANGLE + rung("r1", "M 10,-5 L 60,35") + rung("r2", "M 60,-5 L 10,35"),
                                    {"--id=f", "--id=r1", "--id=r2"});
  ASSERT_TRUE(r.document);
  EXPECT_TRUE(satins(*r.document).empty());
  EXPECT_TRUE(r.document->get_element_by_id("f"));
  EXPECT_TRUE(r.document->get_element_by_id("r1"));
  EXPECT_NE(r.messages, "");
}

TEST(FillToSatin, KeepOriginalsKeepsTheFillButNotTheRungs) {
  auto r = run_command<FillToSatin>(RECTANGLE + rung("r1", "M 10,-5 L 10,35") + rung("r2", "M 90,-5 L 90,35"),
                                    {"--id=f", "--id=r1", "--id=r2", "--keep_originals=true"});
  ASSERT_TRUE(r.document);
  EXPECT_TRUE(r.document->get_element_by_id("f"));
  EXPECT_FALSE(r.document->get_element_by_id("r1"));
  EXPECT_EQ(satins(*r.document).size(), 1u);
}

TEST(FillToSatin, SelectionsWithoutFillAndRungsExplain) {
  const std::string body = RECTANGLE + rung("r1", "M 10,-5 L 10,35");
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--id=f"}, {"--id=r1"}}) {
    auto r = run_command<FillToSatin>(body, args);
    EXPECT_EQ(r.messages, "Please select a fill object and rungs.\n");
    ASSERT_TRUE(r.document);
    EXPECT_TRUE(r.document->get_element_by_id("f"));
    EXPECT_TRUE(r.document->get_element_by_id("r1"));
  }
  // A shape with both a fill and a stroke is named, then converted.
  auto both = run_command<FillToSatin>(
      "<path id='f' inkscape:label='Box' d='M 0,0 L 100,0 L 100,30 L 0,30 Z' style='fill:#008080;stroke:#000'/>" +
          rung("r1", "M 10,-5 L 10,35") + rung("r2", "M 90,-5 L 90,35"),
      {"--id=f", "--id=r1", "--id=r2"});
  EXPECT_NE(both.messages.find("The selection contains elements with both, a fill and a stroke.\n\nRungs only have a "
                               "stroke color and fill elements a fill color.\n\n- Box (f)\n"),
            std::string::npos)
      << both.messages;
}

}  // namespace
