// auto_run on tiny documents: the routed strokes cover every original piece
// of line exactly once visibly, travel is underpath only where the route
// must go back, jumps get trims, and bad selections explain themselves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "elements/stroke.hpp"
#include "extensions/auto_run.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"

namespace fs = std::filesystem;
using namespace velunda;

namespace {

const std::string HEAD =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
    "xmlns:velunda='http://velunda.org/namespace' width='200' height='200'>";

// The helper makes a red, unfilled stroke, with extra attributes appended unchanged.
std::string stroke(const std::string& id, const std::string& d, const std::string& extra = "") {
  return "<path id='" + id + "' d='" + d + "' style='fill:none;stroke:#ff0000;stroke-width:0.5' " + extra + "/>";
}

// The process id plus a per-call counter gives each call its own temp file, so runs in this
// process or others never share one.
fs::path write(const std::string& body) {
  static int counter = 0;
  fs::path p = fs::temp_directory_path() /
               ("velunda-autorun-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".svg");
  // The temporary ofstream is flushed and closed at the end of this statement, before the command
  // reads the file.
  std::ofstream(p) << HEAD << body << "</svg>";
  return p;
}

struct Result {
  std::string svg;
  std::string messages;
  std::unique_ptr<host::Document> document;
};

Result run(const std::string& body, const std::vector<std::string>& args) {
  fs::path doc = write(body);
  std::vector<std::string> all = args;
  // The document path goes after all options, as the last argument.
  all.push_back(doc.string());
  AutoRun command;
  std::ostringstream out, err;
  // stderr is redirected into err, so the user-facing messages can be compared exactly.
  auto* saved = std::cerr.rdbuf(err.rdbuf());
  command.run(all, out);
  std::cerr.rdbuf(saved);
  fs::remove(doc);
  Result result{out.str(), err.str(), nullptr};
  // The namespace is registered before the output is parsed and queried with velunda: names.
  register_velunda_namespace();
  // Empty output leaves document null, which the tests catch with ASSERT_TRUE.
  if (!result.svg.empty()) result.document = host::Document::load_string(result.svg);
  return result;
}

using Segment = std::pair<std::pair<double, double>, std::pair<double, double>>;

Segment undirected(Point a, Point b) {
  // Rounding to 1e-6 lets endpoints computed along different routes compare equal. Ordering the
  // two ends makes a-b and b-a the same key.
  auto round = [](Point p) { return std::pair{std::round(p.x * 1e6) / 1e6, std::round(p.y * 1e6) / 1e6}; };
  auto x = round(a), y = round(b);
  return x < y ? Segment{x, y} : Segment{y, x};
}

// Segments of the new strokes of one path type, in document coordinates,
// with how often each occurs.
std::map<Segment, int> segments(const host::Document& document, const std::string& type) {
  std::map<Segment, int> out;
  for (host::Element node : document.xpath("//svg:path[@velunda:path_type='" + type + "']")) {
    Stroke s(node);
    for (const auto& line : s.paths()) {
      for (std::size_t i = 1; i < line.size(); ++i) ++out[undirected(line[i - 1], line[i])];
    }
  }
  return out;
}

std::size_t count(const host::Document& document, const std::string& xpath) {
  return document.xpath(xpath).size();
}

TEST(AutoRun, CrossIsSewnInOneGoWithUnderpathOnlyWhereItGoesBack) {
  // The two diagonals cross at (5,5), splitting into four half-arms.
  auto r = run(stroke("a", "M 0,0 L 10,10") + stroke("b", "M 0,10 L 10,0"), {"--id=a", "--id=b"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_EQ(r.messages, "");
  const auto visible = segments(*r.document, "autorun-top");
  const auto under = segments(*r.document, "autorun-underpath");
  // Every arm of the X exactly once visibly.
  std::map<Segment, int> arms = {{undirected({0, 0}, {5, 5}), 1},
                                 {undirected({5, 5}, {10, 10}), 1},
                                 {undirected({0, 10}, {5, 5}), 1},
                                 {undirected({5, 5}, {10, 0}), 1}};
  EXPECT_EQ(visible, arms);
  // Two arms are sewn there and back: the way there is underpath.
  EXPECT_EQ(under.size(), 2u);
  for (const auto& [segment, n] : under) {
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(arms.count(segment));
  }
  // The sources are gone; the new strokes sit in an "Auto-Route" group.
  EXPECT_FALSE(r.document->get_element_by_id("a"));
  EXPECT_FALSE(r.document->get_element_by_id("b"));
  EXPECT_EQ(count(*r.document, "//svg:g[@inkscape:label='Auto-Route']"), 1u);
  EXPECT_EQ(count(*r.document, "//svg:path[@inkscape:label='AutoRun 1']"), 1u);
  for (host::Element node : r.document->xpath("//svg:path[@velunda:path_type='autorun-underpath']")) {
    // Underpath is drawn with this dash pattern.
    EXPECT_EQ(node.style().get("stroke-dasharray"), std::optional<std::string>("2 1.1"));
  }
}

TEST(AutoRun, DistantStrokesWithTrimGetOneTrimAndNoUnderpathAfterIt) {
  // 5 mm apart (in pixels).
  auto r = run(stroke("a", "M 0,0 L 10,0") + stroke("b", "M 28.9,0 L 38.9,0"), {"--id=a", "--id=b", "--trim=true"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_EQ(count(*r.document, "//svg:path[@velunda:path_type='autorun-top']"), 2u);
  EXPECT_EQ(count(*r.document, "//svg:path[@velunda:path_type='autorun-underpath']"), 0u);
  // Trims are found as elements carrying connector attributes.
  auto trims = r.document->xpath("//*[@inkscape:connection-start or @inkscape:connection-end]");
  ASSERT_EQ(trims.size(), 1u);
  // The test only requires that one of the two connection attributes is non-empty.
  EXPECT_NE(trims.front().get("inkscape:connection-end", "") + trims.front().get("inkscape:connection-start", ""),
            "");
}

TEST(AutoRun, EvenRepeatsBecomeOddAndParametersAreKept) {
  // repeats of 2 should come out as 1, while the stitch length passes through unchanged.
  auto r = run(stroke("a", "M 0,0 L 10,0", "velunda:repeats='2' velunda:running_stitch_length_mm='1.5'"),
               {"--id=a"});
  ASSERT_TRUE(r.document) << r.messages;
  auto nodes = r.document->xpath("//svg:path[@velunda:path_type='autorun-top']");
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].get("velunda:repeats"), std::optional<std::string>("1"));
  EXPECT_EQ(nodes[0].get("velunda:running_stitch_length_mm"), std::optional<std::string>("1.5"));
}

TEST(AutoRun, PreservedOrderKeepsTheGroupsOfTheSources) {
  // Path a sits in a group translated by 50. The selection lists b before a.
  auto r = run("<g id='g1' transform='translate(50,0)'>" + stroke("a", "M 0,0 L 10,0") + "</g><g id='g2'>" +
                   stroke("b", "M 0,20 L 10,20") + "</g>",
               {"--id=b", "--id=a", "--preserve_order=true"});
  ASSERT_TRUE(r.document) << r.messages;
  auto g1 = r.document->get_element_by_id("g1");
  auto g2 = r.document->get_element_by_id("g2");
  ASSERT_TRUE(g1 && g2);
  auto in_g1 = r.document->xpath("//svg:g[@id='g1']/svg:path[@velunda:path_type='autorun-top']");
  auto in_g2 = r.document->xpath("//svg:g[@id='g2']/svg:path[@velunda:path_type='autorun-top']");
  ASSERT_EQ(in_g1.size(), 1u);
  ASSERT_EQ(in_g2.size(), 1u);
  // Still drawn where the sources were.
  Stroke first(in_g1[0]);
  // Its leftmost point is still at x 50, so the group's translation still applies to it.
  EXPECT_NEAR(std::min(first.paths()[0].front().x, first.paths()[0].back().x), 50.0, 1e-6);
  // Sewn in selection order: b first.
  auto number = [](host::Element node) { return std::stoi(node.label().substr(node.label().rfind(' ') + 1)); };
  EXPECT_GT(number(in_g1[0]), number(in_g2[0]));
}

TEST(AutoRun, OverlappingAndZeroLengthStrokesAreHandled) {
  // a and b overlap from 4 to 10, and z has zero length.
  auto r = run(stroke("a", "M 0,0 L 10,0") + stroke("b", "M 4,0 L 14,0") + stroke("z", "M 30,30 L 30,30"),
               {"--id=a", "--id=b", "--id=z"});
  ASSERT_TRUE(r.document) << r.messages;
  const auto visible = segments(*r.document, "autorun-top");
  for (const auto& [segment, n] : visible) EXPECT_EQ(n, 1);
  // The overlap splits the line at 4 and 10, and each piece is sewn visibly once.
  std::map<Segment, int> expected = {
      {undirected({0, 0}, {4, 0}), 1}, {undirected({4, 0}, {10, 0}), 1}, {undirected({10, 0}, {14, 0}), 1}};
  EXPECT_EQ(visible, expected);
  // The zero-length stroke had nothing to route and stays as it was.
  EXPECT_TRUE(r.document->get_element_by_id("z"));
}

TEST(AutoRun, SelectionsWithNothingRoutableExplain) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "Please select one or more stroke elements.\n"},
      {{"--id=f"}, "Please select at least one stroke element.\n"},
      {{"--id=z"}, "Please select at least one stroke element.\n"},
  };
  for (const auto& c : cases) {
    // f has a fill but no stroke, and z has zero length, so nothing is routable. Only an empty
    // selection gets the first message.
    auto r = run("<path id='f' d='M 0,0 H 10 V 10 Z' style='fill:#00ff00;stroke:none'/>" +
                     stroke("z", "M 30,30 L 30,30"),
                 c.args);
    EXPECT_EQ(r.messages, c.message);
    ASSERT_TRUE(r.document);
    EXPECT_TRUE(r.document->get_element_by_id("f"));
    EXPECT_TRUE(r.document->get_element_by_id("z"));
  }
}

}  // namespace

namespace {

TEST(AutoRun, AFilledShapeKeepsItsFillWhenItsStrokeIsRouted) {
  // The square's stroke is routed as four visible edges. Its stroke becomes none, but its fill is
  // kept.
  auto r = run("<path id='f' d='M 0,0 H 40 V 40 H 0 Z' style='fill:#00ff00;stroke:#ff0000'/>", {"--id=f"});
  ASSERT_TRUE(r.document) << r.messages;
  host::Element kept = r.document->get_element_by_id("f");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept.style().get("fill"), std::optional<std::string>("#00ff00"));
  EXPECT_EQ(kept.style().get("stroke"), std::optional<std::string>("none"));
  EXPECT_EQ(segments(*r.document, "autorun-top").size(), 4u);
}

}  // namespace
