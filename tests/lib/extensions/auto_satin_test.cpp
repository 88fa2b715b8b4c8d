// auto_satin on tiny documents: a "T" of three satins is sewn with one cut
// and no trim on the way, travel becomes numbered running stitch, trims
// after real jumps, kept originals, the single-satin lead-in, and bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "commands.hpp"
#include "elements/auto_satin.hpp"
#include "elements/satin_column.hpp"
#include "extensions/auto_satin.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"

namespace fs = std::filesystem;
using namespace velunda;

namespace {

const std::string HEAD =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
    "xmlns:velunda='http://velunda.org/namespace' width='300' height='300'>";

std::string satin(const std::string& id, const std::string& d, const std::string& extra = "") {
  return "<path id='" + id + "' d='" + d +
         "' style='fill:none;stroke:#0000ff;stroke-width:1' velunda:satin_column='true' " + extra + "/>";
}

// A bar from x 0 to 160 at y 100, a stem down from its middle, and a third
// satin continuing the stem.
const std::string T_SHAPE =
    "<g id='layer1' inkscape:groupmode='layer'>" +
    satin("a", "M 0,92 L 160,92 M 0,108 L 160,108 M 20,88 L 20,112") +
    satin("b", "M 72,108 L 72,200 M 88,108 L 88,200 M 68,150 L 92,150") +
    satin("c", "M 72,200 L 72,280 M 88,200 L 88,280 M 68,240 L 92,240",
          "velunda:center_walk_underlay='true' velunda:center_walk_underlay_repeats='3'") +
    "</g>";

struct Result {
  std::string messages;
  std::unique_ptr<host::Document> document;
};

Result run(const std::string& body, const std::vector<std::string>& args) {
  static int counter = 0;
  fs::path p = fs::temp_directory_path() /
               ("velunda-autosatin-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".svg");
  std::ofstream(p) << HEAD << body << "</svg>";
  std::vector<std::string> all = args;
  all.push_back(p.string());
  AutoSatin command;
  std::ostringstream out, err;
  auto* saved = std::cerr.rdbuf(err.rdbuf());
  command.run(all, out);
  std::cerr.rdbuf(saved);
  fs::remove(p);
  register_velunda_namespace();
  Result result{err.str(), nullptr};
  if (!out.str().empty()) result.document = host::Document::load_string(out.str());
  return result;
}

std::vector<host::Element> by_label_prefix(const host::Document& document, const std::string& prefix) {
  std::vector<host::Element> out;
  for (host::Element node : document.xpath("//svg:path")) {
    if (node.label().rfind(prefix, 0) == 0) out.push_back(node);
  }
  return out;
}

std::size_t trim_count(const host::Document& document) {
  std::size_t n = 0;
  for (host::Element use : document.xpath("//svg:use")) {
    if (use.get("xlink:href", "").find("trim") != std::string::npos) ++n;
  }
  return n;
}

TEST(AutoSatin, TeeIsSewnWithOneCutAndNoJumpOutsideTheSatins) {
  auto r = run(T_SHAPE, {"--id=a", "--id=b", "--id=c", "--trim=true"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_EQ(r.messages, "");
  auto satins = by_label_prefix(*r.document, "AutoSatin ");
  std::vector<host::Element> satin_nodes, runs;
  for (auto node : satins) {
    (node.label().find("Running Stitch") == std::string::npos ? satin_nodes : runs).push_back(node);
  }
  // The bar is cut once; the stem and its continuation are whole.
  ASSERT_EQ(satin_nodes.size(), 4u);
  double bar_length = 0.0;
  int bar_pieces = 0;
  for (auto node : satin_nodes) {
    SatinColumn column(node);
    const auto& rails = column.flattened_rails();
    ASSERT_EQ(rails.size(), 2u);
    if (std::abs(rails[0].front().y - rails[0].back().y) < 1e-9) {
      ++bar_pieces;
      bar_length += std::abs(rails[0].back().x - rails[0].front().x);
    }
  }
  EXPECT_EQ(bar_pieces, 2);
  EXPECT_NEAR(bar_length, 160.0, 1e-6) << "every piece of the bar is sewn as satin exactly once";
  // The way down the stem is travel along the centre line, numbered in order.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].label(), "AutoSatin Running Stitch 2");
  EXPECT_EQ(runs[0].get("velunda:path_type"), std::optional<std::string>("satin-underpath"));
  // Jumps stay inside the satins: only the final trim.
  EXPECT_EQ(trim_count(*r.document), 1u);
  // The odd centre walk repeat count becomes even.
  EXPECT_EQ(r.document->xpath("//svg:path[@velunda:center_walk_underlay_repeats='2']").size(), 1u);
  for (const char* id : {"a", "b", "c"}) EXPECT_FALSE(r.document->get_element_by_id(id)) << id;
}

TEST(AutoSatin, DistantSatinsWithTrimGetATrimAfterEachAndNoTravelAfterIt) {
  // Two satins 10 mm apart: a real jump between them.
  const std::string body = satin("a", "M 0,0 L 60,0 M 0,16 L 60,16 M 10,-4 L 10,20") +
                           satin("b", "M 98,0 L 158,0 M 98,16 L 158,16 M 110,-4 L 110,20");
  auto r = run(body, {"--id=a", "--id=b", "--trim=true"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_EQ(by_label_prefix(*r.document, "AutoSatin Running Stitch").size(), 0u);
  EXPECT_EQ(by_label_prefix(*r.document, "AutoSatin ").size(), 2u);
  EXPECT_EQ(trim_count(*r.document), 2u);
}

TEST(AutoSatin, KeptOriginalsAndTheAutoRouteLayer) {
  auto r = run(satin("a", "M 0,0 L 60,0 M 0,16 L 60,16 M 10,-4 L 10,20"), {"--id=a", "--keep_originals=true"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_TRUE(r.document->get_element_by_id("a"));
  auto groups = r.document->xpath("//svg:g[@inkscape:label='Auto-Route']");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].get(INKSCAPE_GROUPMODE), std::optional<std::string>("layer"));
  EXPECT_EQ(by_label_prefix(*r.document, "AutoSatin 1").size(), 1u);
}

TEST(AutoSatin, SingleSatinWithAStartGetsALeadIn) {
  register_velunda_namespace();
  auto document = host::Document::load_string(HEAD + "<g id='g' transform='translate(10,0)'>" +
                                               satin("a", "M 0,0 L 60,0 M 0,16 L 60,16 M 10,-4 L 10,20") +
                                               "</g></svg>");
  SatinColumn column(document->get_element_by_id("a"));
  AutoSatinOptions options;
  options.start = Point(50, 8);  // x 40 in the satin's own coordinates
  auto nodes = auto_satin({&column}, options);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[1], document->get_element_by_id("a"));
  EXPECT_EQ(nodes[0].next_sibling(), nodes[1]);
  EXPECT_EQ(nodes[0].get("velunda:path_type"), std::optional<std::string>("satin-underpath"));
  // From the start point back to the satin's beginning, in the group's
  // coordinates.
  auto ends = nodes[0].path().end_points();
  ASSERT_GE(ends.size(), 2u);
  EXPECT_NEAR(ends.front().x, 40.0, 0.5);
  EXPECT_NEAR(ends.back().x, 0.0, 1e-6);
}

TEST(AutoSatin, SatinThatCannotBeCutWhereTheRouterWantsIsSkippedNotBroken) {
  // The stem meets the bar close to its end, and the bar's stitches are
  // wider apart than the piece the cut would leave: that piece is no satin.
  const std::string body =
      satin("a", "M 0,92 L 160,92 M 0,108 L 160,108 M 20,88 L 20,112", "velunda:zigzag_spacing_mm='2'") +
      satin("b", "M 148,108 L 148,200 M 164,108 L 164,200 M 144,150 L 168,150");
  auto r = run(body, {"--id=a", "--id=b"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_EQ(r.messages, "");
  EXPECT_GE(by_label_prefix(*r.document, "AutoSatin ").size(), 2u);
}

TEST(AutoSatin, SelectionsWithoutSatinsExplain) {
  const std::string body =
      satin("a", "M 0,0 L 60,0 M 0,16 L 60,16 M 10,-4 L 10,20") +
      "<path id='s' d='M 0,50 L 60,50' style='fill:none;stroke:#000000'/>";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "Please select one or more satin columns.\n"},
      {{"--id=s"}, "Please select at least one satin column.\n"},
  };
  for (const auto& c : cases) {
    auto r = run(body, c.args);
    EXPECT_EQ(r.messages, c.message);
    ASSERT_TRUE(r.document);
    EXPECT_TRUE(r.document->get_element_by_id("a"));
  }
}

}  // namespace

namespace {

TEST(AutoSatin, TwoStartCommandsStopWithoutChanges) {
  register_velunda_namespace();
  auto document = host::Document::load_string(HEAD + satin("a", "M 0,0 L 60,0 M 0,16 L 60,16 M 10,-4 L 10,20") +
                                               satin("b", "M 0,50 L 60,50 M 0,66 L 60,66 M 10,46 L 10,70") +
                                               "</svg>");
  for (const char* id : {"a", "b"}) {
    SatinColumn column(document->get_element_by_id(id));
    add_commands(column.node, column.shape(), {"autoroute_start"});
  }
  const std::string body = document->to_string();
  const std::string inner = body.substr(body.find('>', body.find("<svg")) + 1,
                                        body.rfind("</svg>") - body.find('>', body.find("<svg")) - 1);
  auto r = run(inner, {"--id=a", "--id=b"});
  EXPECT_EQ(r.messages,
            "Please ensure that at most one start and end command is attached to the selected satin columns.\n");
  ASSERT_TRUE(r.document);
  EXPECT_TRUE(r.document->get_element_by_id("a"));
  EXPECT_TRUE(r.document->get_element_by_id("b"));
  EXPECT_TRUE(by_label_prefix(*r.document, "AutoSatin").empty());
}

}  // namespace

namespace {

TEST(AutoSatin, PreservedOrderPutsResultsBackIntoTheirGroupsAndKeepsLabels) {
  // The way the lettering calls it: the satins of a group, in order.
  register_velunda_namespace();
  auto document = host::Document::load_string(
      HEAD + "<g id='g1' transform='translate(100,0)'>" +
      satin("a", "M 0,0 L 60,0 M 0,16 L 60,16 M 10,-4 L 10,20", "inkscape:label='Letter A'") +
      "</g><g id='g2'>" + satin("b", "M 0,50 L 60,50 M 0,66 L 60,66 M 10,46 L 10,70") + "</g></svg>");
  SatinColumn first(document->get_element_by_id("a"));
  SatinColumn second(document->get_element_by_id("b"));
  AutoSatinOptions options;
  options.preserve_order = true;
  auto all = auto_satin({&first, &second}, options);
  // Each satin is reached at its end nearest to the other one, so the route
  // travels along it first and sews it on the way back.
  std::vector<host::Element> nodes;
  for (auto node : all) {
    if (node.get("velunda:satin_column")) nodes.push_back(node);
  }
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(all.size(), 4u);
  EXPECT_EQ(nodes[0].parent(), document->get_element_by_id("g1"));
  EXPECT_EQ(nodes[1].parent(), document->get_element_by_id("g2"));
  EXPECT_EQ(nodes[0].label(), "Letter A");
  EXPECT_EQ(nodes[1].label(), "AutoSatin 3");
  // Still drawn where the source was: the group's translation is undone in
  // the path data.
  SatinColumn moved(nodes[0]);
  EXPECT_NEAR(moved.flattened_rails()[0].front().x + moved.flattened_rails()[0].back().x, 2 * 100 + 60, 1e-6);
  EXPECT_FALSE(document->get_element_by_id("a"));
  EXPECT_FALSE(document->get_element_by_id("b"));
}

}  // namespace
