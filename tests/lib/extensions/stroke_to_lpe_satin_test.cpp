// stroke_to_lpe_satin: the rail profiles, the effect element in the defs,
// the converted stroke, and re-running with another pattern.
#include <gtest/gtest.h>

#include "extensions/stroke_to_lpe_satin.hpp"
#include "satin_tools_support.hpp"
#include "utils/units.hpp"

using namespace velunda;
using namespace satin_tools_test;

namespace {

// An open cubic stroke with a 1-unit width. Its d is expected back unchanged as
// inkscape:original-d after conversion.
std::string stroke(const std::string& id) {
  return "<path id='" + id + "' d='M 10,50 C 60,0 110,100 160,50' style='fill:none;stroke:#ff00aa;stroke-width:1'/>";
}

TEST(StrokeToLpeSatin, NormalPatternGivesTwoRailsTheMinimumWidthApart) {
  const double mm = PIXELS_PER_MM;
  // Every length is passed in pixels through PIXELS_PER_MM: 1.5 mm and 7 mm widths and a 15 mm
  // pattern length.
  host::Path path = host::Path::parse(lpe_satin_pattern_path(*find_lpe_satin_pattern("normal"), 1.5 * mm, 7 * mm,
                                                             15 * mm, mm, false));
  auto rails = path.subpaths();
  ASSERT_EQ(rails.size(), 2u);
  // The normal pattern has two straight rails: the first at y 0 and the second 1.5 mm up at y -1.5
  // mm. The first rail spans the full 15 mm pattern length.
  for (const auto& p : rails[0].end_points()) EXPECT_NEAR(p.y, 0, 1e-9);
  for (const auto& p : rails[1].end_points()) EXPECT_NEAR(p.y, -1.5 * mm, 1e-9);
  EXPECT_NEAR(rails[0].bounding_box().width(), 15 * mm, 1e-9);
  // A wave is as high as half the difference of the widths, and a rung
  // crosses both rails at node 1.
  host::Path wave = host::Path::parse(
      lpe_satin_pattern_path(*find_lpe_satin_pattern("wave"), 1.5 * mm, 7 * mm, 15 * mm, mm, true));
  auto parts = wave.subpaths();
  ASSERT_EQ(parts.size(), 3u);
  // The widths are 7 mm and 1.5 mm, so the wave is (7 - 1.5) / 2 = 2.75 mm high.
  EXPECT_NEAR(parts[0].bounding_box().height(), 2.75 * mm, 1e-6);
  auto rung = parts[2].end_points();
  // The third subpath is the rung. Its first end lies below rail 0 and its second end lies above
  // rail 1 at their node 1, so it crosses both.
  EXPECT_GT(rung[0].y, parts[0].end_points()[1].y);
  EXPECT_LT(rung[1].y, parts[1].end_points()[1].y);
}

TEST(StrokeToLpeSatin, StrokeGetsThePathEffectAndBecomesASatin) {
  auto r = run_command<StrokeToLpeSatin>(stroke("s"), {"--id=s", "--min-width=0.2"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_EQ(r.messages, "");
  host::Element node = r.document->get_element_by_id("s");
  // The effect id is built from the pattern name and the element id, which gives
  // velunda-effect-normal-s.
  EXPECT_EQ(node.get("inkscape:path-effect"), std::optional<std::string>("#velunda-effect-normal-s"));
  EXPECT_EQ(node.get("inkscape:original-d"), std::optional<std::string>("M 10,50 C 60,0 110,100 160,50"));
  // The converted element keeps only original-d, with no d of its own.
  EXPECT_FALSE(node.has("d"));
  EXPECT_EQ(node.get("velunda:satin_column"), std::optional<std::string>("true"));
  EXPECT_EQ(node.style().get("stroke-width"), std::optional<std::string>("0.756"));
  host::Element effect = r.document->get_element_by_id("velunda-effect-normal-s");
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect.get("effect"), std::optional<std::string>("skeletal"));
  EXPECT_EQ(effect.get("copytype"), std::optional<std::string>("repeated"));
  EXPECT_EQ(effect.get("pattern-nodetypes"), std::optional<std::string>("cc"));
  // The minimum width of 0.2 mm is raised to 0.5 mm.
  auto rails = host::Path::parse(effect.get("pattern", "")).subpaths();
  ASSERT_EQ(rails.size(), 2u);
  // The second rail sits 0.5 mm up at y -0.5 mm, not 0.2 mm.
  EXPECT_NEAR(rails[1].end_points()[0].y, -0.5 * PIXELS_PER_MM, 1e-2);
}

TEST(StrokeToLpeSatin, RunningAgainReplacesTheEffect) {
  auto first = run_command<StrokeToLpeSatin>(stroke("s"), {"--id=s"});
  ASSERT_TRUE(first.document);
  // The editor draws the rails again before the next run.
  host::Element node = first.document->get_element_by_id("s");
  node.set("d", "M 10,50 L 160,50 M 10,56 L 160,56");
  const std::string text = first.document->to_string();
  // run_command takes a body fragment, as stroke() shows, so the serialised text is cut between
  // the end of the opening svg tag and the closing tag.
  const std::size_t open = text.find('>', text.find("<svg")) + 1;
  auto second = run_command<StrokeToLpeSatin>(text.substr(open, text.rfind("</svg>") - open),
                                              {"--id=s", "--pattern=pearl"});
  ASSERT_TRUE(second.document) << second.messages;
  host::Element again = second.document->get_element_by_id("s");
  EXPECT_EQ(again.get("inkscape:path-effect"), std::optional<std::string>("#velunda-effect-pearl-s"));
  // The old normal effect is removed from the defs rather than left behind beside the pearl
  // effect.
  EXPECT_FALSE(second.document->get_element_by_id("velunda-effect-normal-s"));
  EXPECT_TRUE(second.document->get_element_by_id("velunda-effect-pearl-s"));
}

TEST(StrokeToLpeSatin, BadInputExplains) {
  auto none = run_command<StrokeToLpeSatin>(stroke("s"), {});
  // Without an --id the command only reports. An unknown pattern also leaves the stroke with its
  // own d.
  EXPECT_EQ(none.messages, "Please select at least one stroke.\n");
  auto unknown = run_command<StrokeToLpeSatin>(stroke("s"), {"--id=s", "--pattern=zebra"});
  EXPECT_EQ(unknown.messages, "Could not find the specified pattern.\n");
  ASSERT_TRUE(unknown.document);
  EXPECT_TRUE(unknown.document->get_element_by_id("s").has("d"));
}

}  // namespace
