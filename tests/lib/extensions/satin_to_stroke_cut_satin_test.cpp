// satin_to_stroke and cut_satin on small satins: the centre line replaces
// only satins, a cut point splits a column into two that keep its
// parameters, and missing cut points or selections explain themselves.
#include <gtest/gtest.h>

#include "commands.hpp"
#include "elements/satin_column.hpp"
#include "elements/stroke.hpp"
#include "extensions/cut_satin.hpp"
#include "extensions/satin_to_stroke.hpp"
#include "satin_tools_support.hpp"

using namespace velunda;
using namespace satin_tools_test;

namespace {

// The extra attributes are placed inside the tag, right before the self-closing "/>".
std::string satin(const std::string& id, const std::string& d, const std::string& extra = "") {
  return "<path id='" + id + "' d='" + d +
         "' style='fill:none;stroke:#0000ff;stroke-width:1' velunda:satin_column='true' " + extra + "/>";
}

// The rails lie at y=0 and y=16 from x=0 to x=60. Two rungs, at x=10 and x=50, each reach 4 px
// past the rails.
const std::string COLUMN = "M 0,0 L 60,0 M 0,16 L 60,16 M 10,-4 L 10,20 M 50,-4 L 50,20";

TEST(SatinToStroke, OnlySatinsBecomeDashedCentreLines) {
  const std::string body =
      satin("a", COLUMN) + "<path id='s' d='M 0,50 L 60,50' style='fill:none;stroke:#ff0000;stroke-width:1'/>";
  // Both the satin and the plain stroke are selected; only the satin is expected to be converted,
  // while "s" stays untouched.
  auto r = run_command<SatinToStroke>(body, {"--id=a", "--id=s"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_EQ(r.messages, "");
  EXPECT_FALSE(r.document->get_element_by_id("a"));
  EXPECT_TRUE(r.document->get_element_by_id("s"));
  // The centre line is recognised by its "3, 1" dash pattern, since it gets a new id.
  auto lines = r.document->xpath("//svg:path[contains(@style,'stroke-dasharray:3, 1')]");
  ASSERT_EQ(lines.size(), 1u);
  // The line takes the satin's place, directly before "s".
  EXPECT_EQ(lines[0].next_sibling(), r.document->get_element_by_id("s"));
  Stroke centre(lines[0]);
  ASSERT_EQ(centre.paths().size(), 1u);
  // Simplified to its two ends, halfway between the rails.
  ASSERT_EQ(centre.paths()[0].size(), 2u);
  // Halfway between the rails at y=0 and y=16 is y=8.
  for (const Point& p : centre.paths()[0]) EXPECT_NEAR(p.y, 8, 1e-3);
  EXPECT_EQ(lines[0].style().get("stroke"), std::optional<std::string>("#0000ff"));
  EXPECT_FALSE(lines[0].has("velunda:satin_column"));
}

// This also checks that keeping the satin still adds exactly one dashed line.
TEST(SatinToStroke, KeepSatinKeepsBothAndNothingConvertibleExplains) {
  auto kept = run_command<SatinToStroke>(satin("a", COLUMN), {"--id=a", "--keep_satin=true"});
  ASSERT_TRUE(kept.document);
  EXPECT_TRUE(kept.document->get_element_by_id("a"));
  EXPECT_EQ(kept.document->xpath("//svg:path[contains(@style,'stroke-dasharray')]").size(), 1u);

  const std::string body = satin("a", COLUMN) + "<path id='s' d='M 0,50 L 60,50' style='fill:none;stroke:#f00'/>";
  // An empty selection and a selection of only the non-satin both give the same message. The
  // document is still written, with the satin present and no line added.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--id=s"}}) {
    auto r = run_command<SatinToStroke>(body, args);
    EXPECT_EQ(r.messages, "Please select at least one satin column to convert to a running stitch.\n");
    ASSERT_TRUE(r.document);
    EXPECT_TRUE(r.document->get_element_by_id("a"));
    EXPECT_TRUE(r.document->xpath("//svg:path[contains(@style,'stroke-dasharray')]").empty());
  }
}

// The body of a document with a cut point command attached to satin "a".
std::string with_cut_point(const std::string& body, Point at) {
  // The namespace is registered before parsing, so the velunda: attributes in the body load.
  register_velunda_namespace();
  auto document = host::Document::load_string(HEAD + body + "</svg>");
  SatinColumn column(document->get_element_by_id("a"));
  add_commands(column.node, column.shape(), {"satin_cut_point"}, at);
  const std::string text = document->to_string();
  // The text between the end of the opening svg tag and "</svg>" is returned, so run_command can
  // wrap it in HEAD again. This relies on the first '>' after "<svg" closing that tag.
  const std::size_t open = text.find('>', text.find("<svg")) + 1;
  return text.substr(open, text.rfind("</svg>") - open);
}

TEST(CutSatin, CutPointSplitsTheColumnIntoTwoThatKeepItsParameters) {
  const std::string body =
      with_cut_point(satin("a", COLUMN, "velunda:zigzag_spacing_mm='0.3' velunda:contour_underlay='true'"), {30, 8});
  auto r = run_command<CutSatin>(body, {"--id=a"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_EQ(r.messages, "");
  auto parts = r.document->xpath("//svg:path[@velunda:satin_column='true']");
  ASSERT_EQ(parts.size(), 2u);
  // The first part keeps the id "a", the second gets a new id, and the two stay next to each
  // other.
  EXPECT_EQ(parts[0].get_id(), "a");
  EXPECT_NE(parts[1].get_id(), "a");
  EXPECT_EQ(parts[0].next_sibling(), parts[1]);
  // The cut lands on the nearest pair of needle positions (0.3 mm apart).
  const double ends[2][2] = {{0, 30}, {30, 60}};
  // 96/25.4 px per millimetre turns the 0.3 mm spacing into about 1.13 px, which is used as the
  // tolerance for where the cut lands.
  const double spacing = 0.3 * 3.7795275590551185;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(parts[i].get("velunda:zigzag_spacing_mm"), std::optional<std::string>("0.3"));
    EXPECT_EQ(parts[i].get("velunda:contour_underlay"), std::optional<std::string>("true"));
    SatinColumn part(parts[i]);
    EXPECT_TRUE(part.validation_errors().empty());
    for (const auto& rail : part.flattened_rails()) {
      // Each rail's two ends are sorted, so the check holds whichever way the rail runs.
      double lo = std::min(rail.front().x, rail.back().x), hi = std::max(rail.front().x, rail.back().x);
      EXPECT_NEAR(lo, ends[i][0], spacing);
      EXPECT_NEAR(hi, ends[i][1], spacing);
    }
  }
  // The command is gone with its group.
  EXPECT_TRUE(r.document->xpath("//svg:use").empty());
  // Both the command's use element and its connector are gone.
  EXPECT_TRUE(r.document->xpath("//*[@inkscape:connection-start]").empty());
}

TEST(CutSatin, CutAtTheVeryEndKeepsTheColumnWholeButRemovesTheCommand) {
  // A cut 0.05 px from the start leaves no second part, yet the command is still removed.
  const std::string body = with_cut_point(satin("a", COLUMN), {0.05, 8});
  auto r = run_command<CutSatin>(body, {"--id=a"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_EQ(r.document->xpath("//svg:path[@velunda:satin_column='true']").size(), 1u);
  // The path data must come back character for character, not only as the same shape.
  EXPECT_EQ(r.document->get_element_by_id("a").get("d", ""), "M 0,0 L 60,0 M 0,16 L 60,16 M 10,-4 L 10,20 M 50,-4 L 50,20");
  EXPECT_TRUE(r.document->xpath("//svg:use").empty());
}

TEST(CutSatin, MissingCutPointOrSatinExplains) {
  auto none = run_command<CutSatin>(satin("a", COLUMN), {"--id=a"});
  EXPECT_NE(none.messages.find("a: this satin column does not have a \"satin column cut point\" command attached"),
            std::string::npos)
      << none.messages;
  // When no satin has a cut point, nothing is written at all.
  EXPECT_TRUE(none.svg.empty());

  const std::string body = satin("a", COLUMN) + "<path id='s' d='M 0,50 L 60,50' style='fill:none;stroke:#f00'/>";
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--id=s"}}) {
    auto r = run_command<CutSatin>(body, args);
    // Neither an empty selection nor a non-satin selection cuts anything; the document comes back
    // with "a" intact.
    EXPECT_EQ(r.messages, "Please select one or more satin columns to cut.\n");
    ASSERT_TRUE(r.document);
    EXPECT_TRUE(r.document->get_element_by_id("a"));
  }
}

}  // namespace
