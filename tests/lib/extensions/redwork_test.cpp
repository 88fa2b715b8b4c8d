// redwork on small drawings: every piece of line is sewn exactly twice,
// once as underpath and once visibly, in one circuit per connected part
// without jumps; bridges, start commands, combining and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "commands.hpp"
#include "elements/stroke.hpp"
#include "extensions/redwork.hpp"
#include "satin_tools_support.hpp"
#include "stitches/utils/redwork.hpp"
#include "utils/units.hpp"

using namespace velunda;
using namespace satin_tools_test;

namespace {

// No fill and a visible stroke make the path count as a stroke. The id is what the --id arguments
// select.
std::string stroke(const std::string& id, const std::string& d) {
  return "<path id='" + id + "' d='" + d + "' style='fill:none;stroke:#aa0000;stroke-width:0.5'/>";
}

using Segment = std::pair<std::pair<double, double>, std::pair<double, double>>;

Segment undirected(Point a, Point b) {
  // Rounding to 0.001 lets the two passes over one piece, computed separately, compare equal
  // despite floating-point noise.
  auto round = [](Point p) { return std::pair{std::round(p.x * 1e3) / 1e3, std::round(p.y * 1e3) / 1e3}; };
  auto x = round(a), y = round(b);
  // Ordering the endpoints makes A→B and B→A the same key. For example, (50,40)→(20,40) becomes
  // ((20,40),(50,40)).
  return x < y ? Segment{x, y} : Segment{y, x};
}

struct Sewn {
  // Each map counts how often every undirected piece is sewn, by pass kind. Equal maps mean every
  // piece is sewn as often visibly as underneath.
  std::map<Segment, int> visible, under;
  std::vector<std::vector<Point>> paths;  // in document order
};

Sewn sewn(const host::Document& document) {
  Sewn out;
  for (host::Element node : document.xpath("//svg:path[@velunda:path_type]")) {
    Stroke s(node);
    // Only "redwork-top" counts as visible; any other path_type value is counted as underpath.
    bool visible = node.get("velunda:path_type", "") == "redwork-top";
    for (const auto& line : s.paths()) {
      out.paths.push_back(line);
      // Each pair of consecutive points in each polyline adds one to the count of that piece.
      for (std::size_t i = 1; i < line.size(); ++i) ++(visible ? out.visible : out.under)[undirected(line[i - 1], line[i])];
    }
  }
  return out;
}

Result run(const std::string& body, const std::vector<std::string>& args) {
  return run_command<Redwork>(body, args);
}

TEST(Redwork, HashSignSewsEverySegmentTwiceWithoutJumps) {
  const std::string body = stroke("a", "M 20,40 L 120,40") + stroke("b", "M 20,80 L 120,80") +
                           stroke("c", "M 50,10 L 50,110") + stroke("d", "M 90,10 L 90,110");
  auto r = run(body, {"--id=a", "--id=b", "--id=c", "--id=d"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_EQ(r.messages, "");
  // The selected strokes are replaced by the generated paths.
  for (const char* id : {"a", "b", "c", "d"}) EXPECT_FALSE(r.document->get_element_by_id(id));
  Sewn s = sewn(*r.document);
  // 4 lines cut at 4 crossings: 12 pieces, each once visible, once under.
  EXPECT_EQ(s.visible.size(), 12u);
  EXPECT_EQ(s.visible, s.under);
  // Combined with the equal maps, a count of 1 means exactly once each way.
  for (const auto& [segment, n] : s.visible) EXPECT_EQ(n, 1);
  // One circuit: each path starts where the one before ended, and the last
  // ends where the first began.
  ASSERT_FALSE(s.paths.empty());
  for (std::size_t i = 1; i < s.paths.size(); ++i) {
    EXPECT_LT(s.paths[i].front().distance(s.paths[i - 1].back()), 1e-6) << i;
  }
  EXPECT_LT(s.paths.back().back().distance(s.paths.front().front()), 1e-6);
  // Sewn as one thread: no jump inside the block.
  StitchPlan plan = stitch_plan_of(*r.document, "//svg:path[@velunda:path_type]");
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(jumps_within_blocks(plan), 0u);
  EXPECT_EQ(r.document->xpath("//svg:g[@inkscape:label='Redwork Group']").size(), 1u);
  // No Connected Group is made, because all the lines touch.
  EXPECT_TRUE(r.document->xpath("//svg:g[@inkscape:label='Connected Group']").empty());
  for (host::Element node : r.document->xpath("//svg:path[@velunda:path_type='redwork-underpath']")) {
    // With no options given, underpaths are dashed "2 1.1" with 2.5 mm running stitches, and the
    // top passes are solid with no bean repeats.
    EXPECT_EQ(node.style().get("stroke-dasharray"), std::optional<std::string>("2 1.1"));
    EXPECT_EQ(node.get("velunda:running_stitch_length_mm"), std::optional<std::string>("2.5"));
  }
  for (host::Element node : r.document->xpath("//svg:path[@velunda:path_type='redwork-top']")) {
    EXPECT_EQ(node.style().get("stroke-dasharray"), std::optional<std::string>("none"));
    EXPECT_EQ(node.get("velunda:bean_stitch_repeats"), std::optional<std::string>("0"));
  }
}

TEST(Redwork, SingleLineGoesOutAsUnderpathAndBackVisibly) {
  auto r = run(stroke("a", "M 10,10 L 60,10"), {"--id=a"});
  ASSERT_TRUE(r.document) << r.messages;
  auto under = r.document->xpath("//svg:path[@velunda:path_type='redwork-underpath']");
  auto top = r.document->xpath("//svg:path[@velunda:path_type='redwork-top']");
  ASSERT_EQ(under.size(), 1u);
  ASSERT_EQ(top.size(), 1u);
  // Labels are numbered in sewing order across both kinds of pass.
  EXPECT_EQ(under[0].label(), "Redwork Underpath 1");
  EXPECT_EQ(top[0].label(), "Redwork 2");
  auto way_out = Stroke(under[0]).paths()[0];
  auto way_back = Stroke(top[0]).paths()[0];
  // The way back begins where the way out ended and ends where it began.
  EXPECT_LT(way_out.back().distance(way_back.front()), 1e-6);
  EXPECT_LT(way_out.front().distance(way_back.back()), 1e-6);
}

TEST(Redwork, CloseStrokesAreBridgedAndDistantOnesFormConnectedGroups) {
  const double mm = PIXELS_PER_MM;
  struct Case {
    double gap_mm;
    std::size_t groups;
  } cases[] = {{0.3, 0}, {1.0, 2}};
  for (const auto& c : cases) {
    // The gap is turned into user units with PIXELS_PER_MM. At 0.3 mm the strokes are bridged into
    // one part, so no Connected Group is made; at 1.0 mm they stay two parts, each wrapped in a
    // Connected Group.
    const std::string x = std::to_string(60 + c.gap_mm * mm);
    auto r = run(stroke("a", "M 10,10 L 60,10") + stroke("b", "M " + x + ",10 L 110,10"), {"--id=a", "--id=b"});
    ASSERT_TRUE(r.document) << r.messages;
    EXPECT_EQ(r.document->xpath("//svg:g[@inkscape:label='Connected Group']").size(), c.groups) << c.gap_mm;
  }
}

TEST(Redwork, CombineJoinsPassesAsAsked) {
  const std::string body = stroke("a", "M 10,50 L 110,50") + stroke("b", "M 60,0 L 60,100");
  auto all = run(body, {"--id=a", "--id=b", "--combine=true"});
  ASSERT_TRUE(all.document);
  // When combining with default settings, all passes of the crossing lines merge into one path.
  EXPECT_EQ(all.document->xpath("//svg:path[@velunda:path_type]").size(), 1u);
  auto kinds = run(body, {"--id=a", "--id=b", "--combine=true", "--redwork_bean_stitch_repeats=1"});
  ASSERT_TRUE(kinds.document);
  auto nodes = kinds.document->xpath("//svg:path[@velunda:path_type]");
  EXPECT_GT(nodes.size(), 1u);
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    // Setting bean repeats makes the top passes differ from the underpasses, so only passes of the
    // same kind may join. Neighbouring paths must therefore alternate kinds.
    EXPECT_NE(nodes[i].get("velunda:path_type", ""), nodes[i - 1].get("velunda:path_type", ""));
  }
  for (host::Element node : kinds.document->xpath("//svg:path[@velunda:path_type='redwork-top']")) {
    EXPECT_EQ(node.get("velunda:bean_stitch_repeats"), std::optional<std::string>("1"));
  }
}

TEST(Redwork, StartCommandInTheMiddleStartsThereAndIsRemoved) {
  register_velunda_namespace();
  auto document = host::Document::load_string(HEAD + stroke("a", "M 10,10 L 110,10") + "</svg>");
  host::Element node = document->get_element_by_id("a");
  // Attaches an autoroute_start command at x = 40, which splits the line into two pieces there.
  add_commands(node, geos::Geometry::line_string({{10, 10}, {110, 10}}), {"autoroute_start"}, Point{40, 10});
  const std::string text = document->to_string();
  const std::size_t open = text.find('>', text.find("<svg")) + 1;
  // Passes only the content inside the svg element, because run wraps the body in its own svg
  // element again; `open` is just past the `>` of the start tag.
  auto r = run(text.substr(open, text.rfind("</svg>") - open), {"--id=a"});
  ASSERT_TRUE(r.document) << r.messages;
  Sewn s = sewn(*r.document);
  ASSERT_FALSE(s.paths.empty());
  EXPECT_NEAR(s.paths.front().front().x, 40, 1e-3);
  EXPECT_NEAR(s.paths.back().back().x, 40, 1e-3);
  // The command's use elements are removed from the result.
  EXPECT_TRUE(r.document->xpath("//svg:use").empty());
  EXPECT_EQ(s.visible.size(), 2u);
  EXPECT_EQ(s.visible, s.under);
}

TEST(Redwork, ShortLinesAreLeftOutAndNothingUsableExplains) {
  // The 0.5-unit line is left out, so only a's single piece is sewn.
  auto r = run(stroke("a", "M 10,10 L 60,10") + stroke("b", "M 10,50 L 10.5,50"), {"--id=a", "--id=b"});
  ASSERT_TRUE(r.document);
  Sewn s = sewn(*r.document);
  EXPECT_EQ(s.visible.size(), 1u);

  auto tiny = run(stroke("b", "M 10,50 L 10.5,50"), {"--id=b"});
  ASSERT_TRUE(tiny.document);
  EXPECT_TRUE(tiny.document->get_element_by_id("b"));
  EXPECT_NE(tiny.messages, "");
  // With nothing usable, the stroke is kept, a message explains why, and no group is created.
  EXPECT_TRUE(tiny.document->xpath("//svg:g").empty());

  auto fill = run("<path id='f' d='M 0,0 L 50,0 L 50,50 Z' style='fill:#00ff00;stroke:none'/>", {"--id=f"});
  // A filled path without a stroke is not accepted, and it is kept in the document.
  EXPECT_EQ(fill.messages, "Please select one or more strokes.\n");
  ASSERT_TRUE(fill.document);
  EXPECT_TRUE(fill.document->get_element_by_id("f"));
}

TEST(Redwork, KernelSewsSelfCrossingLineTwiceInOneCircuit) {
  // One polyline whose diagonals cross at (50,50), so it is cut into pieces that still form one
  // connected part.
  auto lines = redwork_lines({{{0, 0}, {100, 100}, {100, 0}, {0, 100}}}, 1.0);
  auto circuits = redwork_circuits(lines, 0.5);
  ASSERT_EQ(circuits.size(), 1u);
  std::map<Segment, int> visible, under;
  for (const auto& pass : circuits[0]) {
    for (std::size_t i = 1; i < pass.line.size(); ++i) ++(pass.visible ? visible : under)[undirected(pass.line[i - 1], pass.line[i])];
  }
  EXPECT_EQ(visible, under);
  // Every line is sewn exactly twice, once as underpath and once visibly.
  EXPECT_EQ(circuits[0].size(), 2 * lines.size());
}

}  // namespace
