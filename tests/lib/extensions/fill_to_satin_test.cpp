// fill_to_satin on rectangles and rings with rungs drawn across them: the
// sections pair up into satins that stitch, end sections can be skipped,
// crossing rungs are ignored, and what cannot be converted stays.
#include <gtest/gtest.h>

#include "elements/satin_column.hpp"
#include "extensions/fill_to_satin.hpp"
#include "satin_tools_support.hpp"
#include "geos/geometry.hpp"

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

// The part of the letter the new satins cover: each satin's area is the
// ring of its two rails.
double covered_fraction(const host::Document& document, const geos::Geometry& letter) {
  std::vector<geos::Geometry> areas;
  for (host::Element node : satins(document)) {
    SatinColumn satin(node);
    auto rails = satin.flattened_rails();
    if (rails.size() != 2) continue;
    std::vector<geos::Coord> ring;
    for (const Point& p : rails[0]) ring.push_back({p.x, p.y});
    for (auto it = rails[1].rbegin(); it != rails[1].rend(); ++it) ring.push_back({it->x, it->y});
    ring.push_back(ring.front());
    areas.push_back(geos::Geometry::polygon(ring).make_valid());
  }
  if (areas.empty()) return 0.0;
  return geos::unary_union(std::move(areas)).intersection(letter).area() / letter.area();
}

struct Letter {
  std::string name;
  std::string outline;
  std::vector<std::string> rungs;    // path data
  std::vector<std::string> bridges;  // path data
};

TEST(FillToSatin, BridgesCarryLettersAcrossTheirJunctions) {
  const Letter letters[] = {
      // The arms of a T run straight across the top of the stem; two bridges
      // from the arms into the stem cover the corners below them.
      {"T",
       "M 0,0 L 200,0 L 200,40 L 120,40 L 120,200 L 80,200 L 80,40 L 0,40 Z",
       {"M 30,-5 L 30,45", "M 170,-5 L 170,45", "M 75,70 L 125,70", "M 75,180 L 125,180"},
       {"M 30,20 L 170,20", "M 30,30 L 100,30 L 100,75", "M 170,32 L 104,32 L 104,75"}},
      // Each leg of an H runs past the crossbar on a bridge; four more join
      // the crossbar's end rungs to the legs above and below it.
      {"H",
       "M 0,0 L 40,0 L 40,80 L 120,80 L 120,0 L 160,0 L 160,200 L 120,200 L 120,120 L 40,120 L 40,200 L 0,200 Z",
       {"M -5,20 L 45,20", "M -5,180 L 45,180", "M 115,20 L 165,20", "M 115,180 L 165,180", "M 50,75 L 50,125",
        "M 110,75 L 110,125"},
       {"M 20,10 L 20,190", "M 140,10 L 140,190", "M 30,10 L 30,100 L 55,100", "M 32,190 L 32,105 L 55,105",
        "M 130,10 L 130,95 L 105,95", "M 128,190 L 128,110 L 105,110"}},
  };
  for (const Letter& letter : letters) {
    SCOPED_TRACE(letter.name);
    const geos::Geometry area = geos::Geometry::from_wkt(
        letter.name == "T" ? "POLYGON((0 0, 200 0, 200 40, 120 40, 120 200, 80 200, 80 40, 0 40, 0 0))"
                           : "POLYGON((0 0, 40 0, 40 80, 120 80, 120 0, 160 0, 160 200, 120 200, 120 120, 40 120, "
                             "40 200, 0 200, 0 0))");
    auto convert = [&](bool with_bridges) {
      std::string body = "<path id='f' d='" + letter.outline + "' style='fill:#600080;stroke:none'/>";
      std::vector<std::string> ids{"--id=f"};
      std::size_t n = 0;
      for (const auto& d : letter.rungs) {
        body += rung("r" + std::to_string(n), d);
        ids.push_back("--id=r" + std::to_string(n++));
      }
      if (with_bridges) {
        for (const auto& d : letter.bridges) {
          body += rung("b" + std::to_string(n), d);
          ids.push_back("--id=b" + std::to_string(n++));
        }
      }
      return run_command<FillToSatin>(body, ids);
    };
    auto plain = convert(false);
    auto bridged = convert(true);
    ASSERT_TRUE(plain.document && bridged.document) << bridged.messages;
    const double without = covered_fraction(*plain.document, area);
    const double with = covered_fraction(*bridged.document, area);
    // Without bridges the junctions stay bare; with them the letter is whole.
    EXPECT_LT(without, 0.8);
    EXPECT_GT(with, 0.97);
    // The bridges are used up like the rungs, and every satin sews.
    for (const auto& node : bridged.document->xpath("//svg:path[starts-with(@id, 'b')]")) ADD_FAILURE() << node.get_id();
    EXPECT_GT(stitch_plan_of(*bridged.document, "//svg:path[@velunda:satin_column='true']").num_stitches(), 0u);
  }
}

TEST(FillToSatin, HalfRungCountsOnlyWhereItMeetsABridge) {
  // A stroke from the top edge of a bar down onto a bridge is a half rung:
  // the top edge is cut where it meets it, and the bridge, crossing the two
  // end rungs and the half rung, joins them in two pieces, which become one
  // satin through the half rung. Without the bridge the stroke is no rung
  // at all.
  const std::string bar = "<path id='f' d='M 0,0 L 200,0 L 200,40 L 0,40 Z' style='fill:#600080;stroke:none'/>";
  const geos::Geometry area = geos::Geometry::from_wkt("POLYGON((0 0, 200 0, 200 40, 0 40, 0 0))");
  for (bool with_bridge : {false, true}) {
    SCOPED_TRACE(with_bridge);
    std::string body = bar + rung("r1", "M 20,-5 L 20,45") + rung("r2", "M 180,-5 L 180,45") +
                       rung("h", "M 100,-5 L 100,25");
    std::vector<std::string> ids{"--id=f", "--id=r1", "--id=r2", "--id=h"};
    if (with_bridge) {
      body += rung("b", "M 20,20 L 180,20");
      ids.push_back("--id=b");
    }
    auto r = run_command<FillToSatin>(body, ids);
    ASSERT_TRUE(r.document) << r.messages;
    // The sections the half rung cut meet again in a rail: a vertex there.
    bool cut_at_half_rung = false;
    for (host::Element node : satins(*r.document)) {
      for (const auto& rail : SatinColumn(node).flattened_rails()) {
        for (const Point& p : rail) cut_at_half_rung |= p.distance({100, 0}) < 0.01;
      }
    }
    EXPECT_EQ(cut_at_half_rung, with_bridge);
    EXPECT_GT(covered_fraction(*r.document, area), with_bridge ? 0.8 : 0.5);
    EXPECT_GT(stitch_plan_of(*r.document, "//svg:path[@velunda:satin_column='true']").num_stitches(), 0u);
  }
}

}  // namespace
