// The fill and shape tools run on small millimetre documents as the editor
// runs them: what they write into the document, their messages, and that
// every shape they make stitches without a validation error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "elements/discovery.hpp"
#include "elements/fill_stitch.hpp"
#include "elements/stroke.hpp"
#include "extensions/break_apart.hpp"
#include "extensions/cutwork_segmentation.hpp"
#include "extensions/fill_to_stroke.hpp"
#include "extensions/gradient_blocks.hpp"
#include "extensions/knockdown_fill.hpp"
#include "extensions/outline.hpp"
#include "host/document.hpp"
#include "render_test_support.hpp"
#include "svg/tags.hpp"
#include "utils/geometry.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

using render_test::CaptureStderr;
using render_test::TempSvg;

// The viewBox matches the 100 mm width and height, so one user unit is one millimetre, and
// coordinates in the tests read as millimetres. The body goes inside one layer group, and the
// velunda namespace is declared so that the velunda: attributes parse.
std::string design(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
         "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
         "xmlns:velunda='http://velunda.org/namespace' "
         "width='100mm' height='100mm' viewBox='0 0 100 100'>"
         "<g id='layer1' inkscape:groupmode='layer' inkscape:label='Layer'>" +
         body + "</g></svg>";
}

// This holds what one command run produced: its output parsed back into a document, the captured
// standard error, and the raw output text.
struct Result {
  std::unique_ptr<host::Document> document;
  std::string messages;
  std::string text;
};

template <class Command>
Result run(const std::string& svg, std::vector<std::string> args) {
  // The document file path goes after the options as the last argument. The TempSvg object owns
  // the file for the length of this call.
  TempSvg file(svg);
  args.push_back(file.path());
  Command command;
  std::ostringstream out;
  // Messages are captured only while err is in scope, so they are read into the result before the
  // function returns.
  CaptureStderr err;
  command.run(args, out);
  Result result;
  result.messages = err.text();
  result.text = out.str();
  // The output is parsed again, so the tests check what the command actually wrote rather than any
  // state it kept in memory.
  result.document = host::Document::load_string(result.text);
  return result;
}

// Paths come back in document order. Several tests rely on that order to tell the new shape from
// the sources.
std::vector<host::Element> paths_of(const host::Document& document) {
  std::vector<host::Element> paths;
  for (host::Element e : document.root().descendants()) {
    if (e.is(host::Tag::Path)) paths.push_back(e);
  }
  return paths;
}

// Every element of the document validates and gives stitches.
void expect_stitches_cleanly(const host::Document& document) {
  // The namespace is registered before discovery turns nodes into stitchable elements.
  register_velunda_namespace();
  ElementList elements = nodes_to_elements(iterate_nodes(document.root()));
  // An ASSERT here ends only this helper; the calling test goes on with its own checks.
  ASSERT_FALSE(elements.empty());
  for (auto& element : elements) {
    SCOPED_TRACE(element->display_name());
    EXPECT_TRUE(element->validation_errors().empty());
    std::size_t stitches = 0;
    // Stitches are summed over all groups, so an element that gives groups but no stitches still
    // fails.
    for (const auto& group : element->to_stitch_groups(nullptr, nullptr)) stitches += group.stitches.size();
    EXPECT_GT(stitches, 0u);
  }
}

// The area is in px², which is why the tests compare it to millimetre areas times PIXELS_PER_MM
// squared.
double shape_area(host::Element node) {
  FillStitch fill(node);
  return fill.shape().area();
}

// ---------------------------------------------------------------- break_apart

const std::string FIGURE_EIGHT = "<path id='eight' inkscape:label='Eight' style='fill:#ff0000;fill-rule:nonzero' "
                                 "d='M 10,10 L 50,50 L 50,10 L 10,50 Z'/>";

// The outline crosses itself at (30,30) and splits into two triangles. For example, (30,30),
// (50,50), (50,10) has a 40 mm base at x = 50 and a 20 mm height, so 400 mm².
TEST(BreakApartCommand, FigureEightBecomesTwoCleanPaths) {
  auto result = run<BreakApart>(design(FIGURE_EIGHT), {"--id=eight"});
  EXPECT_EQ(result.messages, "");
  auto paths = paths_of(*result.document);
  ASSERT_EQ(paths.size(), 2u);
  for (host::Element path : paths) {
    // rfind with a start position of 0 matches only at the front, so this is a prefix check for
    // "eight_".
    EXPECT_EQ(path.id()->rfind("eight_", 0), 0u) << *path.id();
    // The nonzero fill-rule of the input is written back as evenodd on every new piece.
    EXPECT_EQ(path.style().get("fill-rule"), "evenodd");
    EXPECT_EQ(path.style().get("fill"), "#ff0000");
    EXPECT_EQ(path.label(), "Eight");
    FillStitch fill(path);
    EXPECT_TRUE(fill.original_shape().is_valid());
    // Each lobe: 20 x 40 mm / 2 in px².
    EXPECT_NEAR(fill.shape().area(), 400 * PIXELS_PER_MM * PIXELS_PER_MM, 1.0);
  }
  expect_stitches_cleanly(*result.document);
}

// The first case has two disjoint squares and gives two paths. The second has an inner square
// fully inside the outer one, a real hole, and is kept. The third has a hole lying outside its
// outline, so it becomes a second shape. The last has no fill at all and is not touched.
TEST(BreakApartCommand, OutlinesAreRepairedOrLeftAlone) {
  struct Case {
    const char* name;
    std::string path;
    int paths;
    bool unchanged;
  } cases[] = {
      {"two squares", "<path id='p' style='fill:red' d='M 0,0 h 10 v 10 h -10 Z M 20,0 h 20 v 20 h -20 Z'/>", 2,
       false},
      {"clean hole", "<path id='p' style='fill:red' d='M 0,0 h 50 v 50 h -50 Z M 10,10 h 10 v 10 h -10 Z'/>", 1,
       true},
      {"hole outside", "<path id='p' style='fill:red' d='M 0,0 h 50 v 50 h -50 Z M 60,10 h 10 v 10 h -10 Z'/>", 2,
       false},
      {"fill none", "<path id='p' style='fill:none;stroke:red' d='M 0,0 L 40,40 L 40,0 L 0,40 Z'/>", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto before = host::Document::load_string(design(c.path));
    auto result = run<BreakApart>(design(c.path), {"--id=p"});
    auto paths = paths_of(*result.document);
    EXPECT_EQ(static_cast<int>(paths.size()), c.paths);
    // The unchanged cases compare d and style with a fresh parse of the same input, so any rewrite
    // of the text counts as a change.
    if (c.unchanged) {
      EXPECT_EQ(paths[0].get("d"), paths_of(*before)[0].get("d"));
      EXPECT_EQ(paths[0].get("style"), paths_of(*before)[0].get("style"));
    }
  }
}

// Both circles have radius 20 mm, with centres at x = 20 and x = 44, 24 mm apart, so they overlap
// by a lens of well over 100 px².
TEST(BreakApartCommand, OverlappingCirclesLoseTheirOverlapUnlessKept) {
  const std::string circles =
      "<path id='c' style='fill:blue' d='M 40,30 A 20,20 0 1 1 0,30 A 20,20 0 1 1 40,30 Z "
      "M 64,30 A 20,20 0 1 1 24,30 A 20,20 0 1 1 64,30 Z'/>";
  // With method 1 the overlap is taken out. The two pieces may touch, but they share less than 1
  // px² of area.
  auto combined = run<BreakApart>(design(circles), {"--id=c", "--method=1"});
  auto paths = paths_of(*combined.document);
  ASSERT_EQ(paths.size(), 2u);
  FillStitch a(paths[0]), b(paths[1]);
  EXPECT_LT(a.shape().intersection(b.shape()).area(), 1.0);
  expect_stitches_cleanly(*combined.document);

  // With method 2 each circle keeps its full disc, so the overlap is still covered by both.
  auto kept = run<BreakApart>(design(circles), {"--id=c", "--method=2"});
  paths = paths_of(*kept.document);
  ASSERT_EQ(paths.size(), 2u);
  FillStitch c(paths[0]), d(paths[1]);
  EXPECT_GT(c.shape().intersection(d.shape()).area(), 100.0);
}

// The cases are no selection, three collinear points, a triangle 0.5 mm on a side (0.125 mm²), and
// an empty d attribute. Each one must leave the single path with its d exactly as given.
TEST(BreakApartCommand, BadInputExplainsAndKeepsTheDocument) {
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"no selection", FIGURE_EIGHT, {}, "Please select one or more fill areas to break apart.\n"},
      {"zero area", "<path id='p' style='fill:red' d='M 0,0 L 10,0 L 20,0 Z'/>", {"--id=p"},
       "p: no part of this shape is large enough to be filled; it was left unchanged.\n"},
      {"tiny", "<path id='p' style='fill:red' d='M 0,0 L 0.5,0 L 0.5,0.5 Z'/>", {"--id=p"},
       "p: no part of this shape is large enough to be filled; it was left unchanged.\n"},
      {"empty path", "<path id='p' style='fill:red' d=''/>", {"--id=p"},
       "p: no part of this shape is large enough to be filled; it was left unchanged.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto before = host::Document::load_string(design(c.path));
    auto result = run<BreakApart>(design(c.path), c.args);
    EXPECT_EQ(result.messages, c.message);
    auto paths = paths_of(*result.document);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].get("d"), paths_of(*before)[0].get("d"));
  }
}

// Only the lack of a crash and the survival of at least one path are checked here; the shape's
// geometry is not.
TEST(BreakApartCommand, HugeCoordinatesDoNotCrash) {
  auto result = run<BreakApart>(
      design("<path id='p' style='fill:red' d='M 0,0 L 1e300,1e300 L 1e300,0 L 0,1e300 Z'/>"), {"--id=p"});
  EXPECT_FALSE(paths_of(*result.document).empty());
}

// ---------------------------------------------------------------- fill_to_stroke

const std::string LONG_RECTANGLE =
    "<path id='bar' inkscape:label='Bar' style='fill:#00ff00' d='M 10,10 h 40 v 6 h -40 Z'/>";

// The bar runs from y = 10 to y = 16, so its centre line lies at y = 13 mm. It may stop a little
// short of the 40 mm ends, hence the check for more than 39 mm.
TEST(FillToStrokeCommand, LongRectangleBecomesOneStraightStroke) {
  auto result = run<FillToStroke>(design(LONG_RECTANGLE), {"--id=bar"});
  EXPECT_EQ(result.messages, "");
  auto paths = paths_of(*result.document);
  ASSERT_EQ(paths.size(), 1u);
  host::Element line = paths[0];
  EXPECT_EQ(line.id(), "bar");
  EXPECT_EQ(line.label(), "Bar");
  // The stroke takes the fill colour, written in upper case.
  EXPECT_EQ(line.style().get("stroke"), "#00FF00");
  EXPECT_EQ(line.style().get("fill"), "none");
  Stroke stroke(line);
  ASSERT_EQ(stroke.paths().size(), 1u);
  const auto& points = stroke.paths()[0];
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[0].y, 13 * PIXELS_PER_MM, 0.05);
  EXPECT_NEAR(points[1].y, 13 * PIXELS_PER_MM, 0.05);
  EXPECT_GT(points[0].distance(points[1]), 39 * PIXELS_PER_MM);
  expect_stitches_cleanly(*result.document);
}

// The cut line crosses the bar at x = 30, splitting it into two pieces. Both the source fill and
// the cut line are removed.
TEST(FillToStrokeCommand, CutLineSplitsTheFillIntoAGroupAndIsRemoved) {
  const std::string svg =
      design(LONG_RECTANGLE + "<path id='cut' style='fill:none;stroke:black' d='M 30,5 L 30,25'/>");
  auto result = run<FillToStroke>(svg, {"--id=bar", "--id=cut", "--close_gaps=true"});
  EXPECT_EQ(result.messages, "");
  EXPECT_FALSE(result.document->get_element_by_id("cut"));
  EXPECT_FALSE(result.document->get_element_by_id("bar"));
  auto groups = result.document->xpath("//svg:g[starts-with(@id, 'centerline_group_')]");
  ASSERT_EQ(groups.size(), 1u);
  // The group label is the source label followed by "center line", and each piece gets the label
  // plus an index starting at 0.
  EXPECT_EQ(groups[0].label(), "Bar center line");
  auto lines = groups[0].child_list();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].label(), "Bar_0");
  EXPECT_EQ(lines[1].label(), "Bar_1");
  // With the gaps closed the two halves meet again.
  Stroke first(lines[0]), second(lines[1]);
  geos::Geometry a = geos::Geometry::line_string(point_list_to_coordinate_list(first.paths()[0]));
  geos::Geometry b = geos::Geometry::line_string(point_list_to_coordinate_list(second.paths()[0]));
  EXPECT_LT(a.distance(b), 1e-6);
  expect_stitches_cleanly(*result.document);
}

TEST(FillToStrokeCommand, KeepOriginalKeepsFillAndCutLine) {
  const std::string svg =
      design(LONG_RECTANGLE + "<path id='cut' style='fill:none;stroke:black' d='M 30,5 L 30,25'/>");
  // With keep_original, both the fill and the cut line stay in the document.
  auto result = run<FillToStroke>(svg, {"--id=bar", "--id=cut", "--keep_original=true"});
  EXPECT_TRUE(result.document->get_element_by_id("cut"));
  EXPECT_TRUE(result.document->get_element_by_id("bar"));
}

// A lone stroke gives the same message as an empty selection, because it is not a fill. The 0.1 mm
// square gets its own message naming its id. In every case the one input path is the only path
// afterwards.
TEST(FillToStrokeCommand, NothingToConvertExplains) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"no selection", LONG_RECTANGLE, {}, "Please select one or more fill objects to render the centerline.\n"},
      {"only a stroke", "<path id='s' style='fill:none;stroke:red' d='M 0,0 L 10,10'/>", {"--id=s"},
       "Please select one or more fill objects to render the centerline.\n"},
      {"tiny fill", "<path id='t' style='fill:red' d='M 0,0 h 0.1 v 0.1 h -0.1 Z'/>", {"--id=t"},
       "t: this shape gives no centre line and was left unchanged.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run<FillToStroke>(design(c.body), c.args);
    EXPECT_EQ(result.messages, c.message);
    EXPECT_EQ(paths_of(*result.document).size(), 1u);
  }
}

// ---------------------------------------------------------------- knockdown_fill

const std::string TWO_FILLS = "<path id='a' style='fill:red' d='M 10,10 h 20 v 20 h -20 Z'/>"
                              "<path id='b' style='fill:blue' d='M 20,20 h 20 v 20 h -20 Z'/>";

// The squares span 10..30 and 20..40 mm, so the overlap is 10 x 10 and the union is 400 + 400 −
// 100 = 700 mm². Join style 2 is mitre, going by the message in
// BadOptionsAndEmptySelectionsExplain.
TEST(KnockdownFillCommand, TwoOverlappingFillsGiveTheirGrownUnion) {
  auto result = run<KnockdownFill>(design(TWO_FILLS), {"--id=a", "--id=b", "--offset=1", "--join-style=2"});
  EXPECT_EQ(result.messages, "");
  auto paths = paths_of(*result.document);
  ASSERT_EQ(paths.size(), 3u);
  host::Element knockdown = paths[0];  // placed before the first selected node
  EXPECT_EQ(knockdown.label().rfind("Knockdown ", 0), 0u);
  // These attribute values are the ones the command writes when none of the matching options is
  // given.
  EXPECT_EQ(knockdown.get("velunda:row_spacing_mm"), "2.6");
  EXPECT_EQ(knockdown.get("velunda:fill_underlay_angle"), "60 -60");
  EXPECT_EQ(knockdown.get("velunda:staggers"), "2");
  EXPECT_EQ(knockdown.get("style"), "fill:black;");
  // Union of two 20 mm squares overlapping by 10 x 10 mm, grown by 1 mm
  // with mitred corners: an L-ish octagon of (22² * 2 - 10² ...) computed
  // from the shapes themselves.
  FillStitch a(paths[1]), b(paths[2]);
  geos::BufferParams mitre;
  mitre.join = geos::JoinStyle::Mitre;
  mitre.cap = geos::CapStyle::Flat;
  // The expected shape is built the same way, as the union grown by 1 mm with mitred joins and
  // flat caps. The command's shape must match it in area and in symmetric difference, both within
  // 0.1 %.
  geos::Geometry expected = a.shape().union_with(b.shape()).buffer(PIXELS_PER_MM, mitre);
  FillStitch made(knockdown);
  EXPECT_NEAR(made.shape().area(), expected.area(), expected.area() * 0.001);
  EXPECT_LT(made.shape().symmetric_difference(expected).area(), expected.area() * 0.001);
  expect_stitches_cleanly(*result.document);
}

// The outer square is 40 x 40 = 1600 mm² and the hole is 20 x 20 = 400 mm². Keeping the hole
// leaves 1200 mm², and filling it gives the full 1600.
TEST(KnockdownFillCommand, HolesAndEmbossedFrame) {
  const std::string ring = "<path id='r' style='fill:red' d='M 10,10 h 40 v 40 h -40 Z M 20,20 v 20 h 20 v -20 Z'/>";
  auto with_holes = run<KnockdownFill>(design(ring), {"--id=r"});
  auto without = run<KnockdownFill>(design(ring), {"--id=r", "--keep-holes=false"});
  EXPECT_NEAR(shape_area(paths_of(*with_holes.document)[0]), 1200 * PIXELS_PER_MM * PIXELS_PER_MM, 5.0);
  EXPECT_NEAR(shape_area(paths_of(*without.document)[0]), 1600 * PIXELS_PER_MM * PIXELS_PER_MM, 5.0);

  // The union spans 10..40 mm, 30 mm on a side. The rect shape with a 2 mm offset grows that to 34
  // mm, and taking out the 700 mm² union leaves 1156 − 700 = 456 mm².
  auto framed = run<KnockdownFill>(design(TWO_FILLS), {"--id=a", "--id=b", "--shape=rect", "--shape-offset=2",
                                                       "--shape-join-style=2"});
  auto paths = paths_of(*framed.document);
  ASSERT_EQ(paths.size(), 3u);
  FillStitch frame(paths[0]);
  // 34 x 34 mm frame minus the union of the squares (700 mm²).
  EXPECT_NEAR(frame.shape().area(), (34.0 * 34.0 - 700.0) * PIXELS_PER_MM * PIXELS_PER_MM, 5.0);
  expect_stitches_cleanly(*framed.document);
}

TEST(KnockdownFillCommand, AClonedFillCoversItsMovedCopy) {
  // A 20 mm square and a clone of it moved 30 mm right: the knockdown of the
  // clone alone is the square at the clone's place.
  const std::string body =
      "<path id='s' style='fill:red' d='M 10,10 h 20 v 20 h -20 Z'/>"
      "<use id='c' xlink:href='#s' transform='translate(30,0)'/>";
  // Only the clone is selected. Its source square is not part of the knockdown.
  auto result = run<KnockdownFill>(design(body), {"--id=c"});
  EXPECT_EQ(result.messages, "");
  auto paths = paths_of(*result.document);
  ASSERT_EQ(paths.size(), 2u);  // the source and the knockdown; the copy is gone again
  host::Element knockdown = paths[1];  // placed right before the selected clone
  EXPECT_EQ(knockdown.label().rfind("Knockdown ", 0), 0u);
  FillStitch made(knockdown);
  EXPECT_NEAR(made.shape().area(), 400 * PIXELS_PER_MM * PIXELS_PER_MM, 5.0);
  const auto box = made.shape().bounds();
  // The square spans x = 10..30, and the 30 mm translation moves it to 40..60. This shows the
  // clone's transform is applied.
  EXPECT_NEAR(box.minx, 40 * PIXELS_PER_MM, 0.5);
  EXPECT_NEAR(box.maxx, 60 * PIXELS_PER_MM, 0.5);
}

TEST(KnockdownFillCommand, BadOptionsAndEmptySelectionsExplain) {
  // A join style outside 1 to 3 is rejected before anything is written, so the document keeps its
  // two paths.
  auto bad = run<KnockdownFill>(design(TWO_FILLS), {"--id=a", "--join-style=7"});
  EXPECT_EQ(bad.messages, "The join style must be 1 (round), 2 (mitre) or 3 (bevel).\n");
  EXPECT_EQ(paths_of(*bad.document).size(), 2u);
  // A text element gives some message and no path; the exact wording is not checked.
  auto text = run<KnockdownFill>(design("<text id='t' x='0' y='10'>Hi</text>"), {"--id=t"});
  EXPECT_NE(text.messages, "");
  EXPECT_TRUE(paths_of(*text.document).empty());
}

// ---------------------------------------------------------------- outline

TEST(OutlineCommand, ZigZagStitchesBecomeTheirOutline) {
  // Back-and-forth stitches 0.3 mm apart over a 12 x 8 mm area.
  std::string d = "M 10,10";
  // Odd steps go to y = 18 and even steps to y = 10. After 40 steps of 0.3 mm the zig-zag has gone
  // from x = 10 to x = 22, giving a 12 x 8 mm box.
  for (int i = 1; i <= 40; ++i) d += " L " + std::to_string(10 + i * 0.3) + "," + (i % 2 ? "18" : "10");
  d += " Z";
  const std::string svg = design("<path id='z' style='fill:none;stroke:black' d='" + d + "'/>");
  auto result = run<Outline>(svg, {"--id=z", "--buffer=0.2", "--threshold=1", "--inset=0.001"});
  EXPECT_EQ(result.messages, "");
  auto paths = paths_of(*result.document);
  ASSERT_EQ(paths.size(), 1u);
  host::BoundingBox box = paths[0].path().bounding_box();
  // A 0.2 mm buffer moves the left edge to 9.8 and widens the box by 0.4, to 12.4 mm. Without
  // smoothing the height would be 8.4 mm.
  EXPECT_NEAR(box.left(), 9.8, 0.15);
  EXPECT_NEAR(box.width(), 12.4, 0.3);
  // Smoothing rounds the sharp turns of the stitches off a little.
  EXPECT_GT(box.height(), 7.5);
  EXPECT_LT(box.height(), 8.5);

  // With keep-original, the source path stays beside its outline.
  auto kept = run<Outline>(svg, {"--id=z", "--buffer=0.2", "--threshold=1", "--inset=0.001", "--keep-original=true"});
  EXPECT_EQ(paths_of(*kept.document).size(), 2u);
}

TEST(OutlineCommand, DefaultsOutlineOrdinaryStitchesCompactly) {
  // Stitches as an imported design draws them, in a millimetre document:
  // a satin's zig-zag 0.5 mm apart over 6 mm, and fill rows 0.4 mm apart
  // with 3 mm stitches, joined or one subpath per row, each over a 30 x 6 mm
  // band.
  std::string satin = "M 10,10";
  // Sixty steps of 0.5 mm carry the satin from x = 10 to x = 40, alternating between y = 16 and y
  // = 10.
  for (int i = 1; i <= 60; ++i) satin += " L " + std::to_string(10 + i * 0.5) + "," + (i % 2 ? "16" : "10");
  std::string fill = "M 10,10";
  // Sixteen rows (0 to 15) at 0.4 mm run from y = 10 to y = 16. Each row has eleven points 3 mm
  // apart, and the direction alternates. The very first point is skipped because "M 10,10" already
  // places it.
  for (int row = 0; row <= 15; ++row) {
    const double y = 10 + row * 0.4;
    for (int k = 0; k <= 10; ++k) {
      const double x = row % 2 ? 40 - k * 3 : 10 + k * 3;
      if (row != 0 || k != 0) fill += " L " + std::to_string(x) + "," + std::to_string(y);
    }
  }
  // The same rows as an imported design often draws them: a subpath each.
  std::string rows;
  for (int row = 0; row <= 15; ++row) {
    const std::string y = std::to_string(10 + row * 0.4);
    rows += " M 10," + y + " L 25," + y + " L 40," + y;
  }
  // The three inputs cover the same 30 x 6 mm band. The trace prints the first 40 characters to
  // show which input failed.
  for (const std::string& d : {satin, fill, rows}) {
    SCOPED_TRACE(d.substr(0, 40));
    auto result = run<Outline>(design("<path id='p' style='fill:none;stroke:black' d='" + d + "'/>"), {"--id=p"});
    EXPECT_EQ(result.messages, "");
    auto paths = paths_of(*result.document);
    ASSERT_EQ(paths.size(), 1u);
    const host::Path outline = paths[0].path();
    // One ring around the band, hugging it within a few tenths of a millimetre.
    EXPECT_EQ(outline.subpaths().size(), 1u);
    host::BoundingBox box = outline.bounding_box();
    EXPECT_NEAR(box.left(), 10, 0.3);
    EXPECT_NEAR(box.right(), 40, 0.3);
    EXPECT_NEAR(box.top(), 10, 0.3);
    EXPECT_NEAR(box.bottom(), 16, 0.3);
    // Smoothing leaves a point every tiny step; the written outline keeps a
    // few per millimetre, no more points than the stitches had.
    const std::size_t input_points = host::Path::parse(d).end_points().size();
    EXPECT_LE(outline.end_points().size(), input_points);
    // A budget of 40 characters of path data per input point caps the size of the written outline.
    EXPECT_LT(paths[0].get("d", "").size(), 40 * input_points);
  }
}

TEST(OutlineCommand, NotAPathOrNothingLeftExplains) {
  // A text element is refused by its tag before any outline is tried.
  auto text = run<Outline>(design("<text id='t' x='0' y='10'>Hi</text>"), {"--id=t"});
  EXPECT_EQ(text.messages,
            "t is not a path element. This extension is designed to generate an outline of an embroidery pattern.\n");
  const std::string line = "<path id='l' d='M 0,0 L 10,0' style='stroke:black'/>";
  // A threshold of 1000 leaves nothing of a short line, so the path is kept with its d exactly as
  // given.
  auto dropped = run<Outline>(design(line), {"--id=l", "--threshold=1000"});
  EXPECT_EQ(dropped.messages, "Could not generate path from element l with the given settings.\n");
  EXPECT_EQ(paths_of(*dropped.document)[0].get("d"), "M 0,0 L 10,0");
  auto none = run<Outline>(design(line), {});
  EXPECT_EQ(none.messages, "Please select one or more shapes to convert to their outline.\n");
}

// ---------------------------------------------------------------- cutwork_segmentation

TEST(CutworkCommand, CircleGivesFourNeedleGroupsOfArcs) {
  // This is a circle of radius 20 mm centred at (50,50), drawn as two half arcs.
  const std::string svg = design(
      "<path id='c' style='fill:none;stroke:black;stroke-width:0.2' "
      "d='M 70,50 A 20,20 0 1 1 30,50 A 20,20 0 1 1 70,50 Z'/>");
  auto result = run<CutworkSegmentation>(svg, {"--id=c"});
  EXPECT_EQ(result.messages, "");
  // Without keep_original, the source stroke is removed once its pieces are written.
  EXPECT_FALSE(result.document->get_element_by_id("c"));
  auto groups = result.document->xpath("//svg:g[@inkscape:label='Cutwork Group']");
  ASSERT_EQ(groups.size(), 1u);
  auto needles = groups[0].child_list();
  // The circle turns through every direction, so each of the four needles gets arcs. The needle
  // groups appear in order 1 to 4, each with its own stroke colour.
  ASSERT_EQ(needles.size(), 4u);
  const char* colors[] = {"#990000", "#E5A50A", "#009900", "#000099"};
  for (std::size_t i = 0; i < needles.size(); ++i) {
    EXPECT_EQ(needles[i].label(), "Needle #" + std::to_string(i + 1));
    auto arcs = needles[i].child_list();
    EXPECT_GE(arcs.size(), 2u);
    for (host::Element arc : arcs) {
      EXPECT_EQ(arc.get("velunda:cutwork_needle"), std::to_string(i + 1));
      EXPECT_EQ(arc.get("velunda:ties"), "3");
      EXPECT_EQ(arc.get("velunda:running_stitch_length_mm"), "1");
      EXPECT_EQ(arc.style().get("stroke"), colors[i]);
    }
  }
  expect_stitches_cleanly(*result.document);
}

TEST(CutworkCommand, UnsortedPiecesAndColoursFromTheEditor) {
  const std::string square =
      design("<path id='s' style='fill:none;stroke:black' d='M 10,10 h 20 v 20 h -20 Z'/>");
  // Inkscape passes colours as RGBA numbers; needle 1 switched off.
  auto result = run<CutworkSegmentation>(square, {"--id=s", "--sort_by_color=false", "--keep_original=true",
                                                  "--b_color=4278190335", "--a_start=10", "--a_end=10"});
  EXPECT_EQ(result.messages, "");
  EXPECT_TRUE(result.document->get_element_by_id("s"));
  auto groups = result.document->xpath("//svg:g[@inkscape:label='Cutwork Group']");
  ASSERT_EQ(groups.size(), 1u);
  auto pieces = groups[0].child_list();
  ASSERT_EQ(pieces.size(), 4u);
  std::vector<std::string> needles;
  for (host::Element piece : pieces) needles.push_back(*piece.get("velunda:cutwork_needle"));
  // Unsorted, the pieces keep the order of the square's sides instead of being grouped by needle,
  // and they alternate between needles 2 and 4.
  EXPECT_EQ(needles, (std::vector<std::string>{"2", "4", "2", "4"}));
  // The first piece belongs to needle 2, so it carries the colour given by the b_color option.
  EXPECT_EQ(pieces[0].style().get("stroke"), "#FF0000");
}

TEST(CutworkCommand, PiecesFromDifferentlyMovedSourcesLandOverTheirSources) {
  // The pieces all go beside the last stroke; a square in another group
  // used to keep its own group's correction there and came out shifted.
  const std::string svg = design(
      "<path id='top' style='fill:none;stroke:black' d='M 5,60 h 10 v 10 h -10 Z'/>"
      "<g id='a' transform='translate(25,5) scale(0.5)'>"
      "<path id='s' style='fill:none;stroke:black' d='M 10,10 h 20 v 20 h -20 Z'/></g>"
      "<g id='b' transform='translate(60,25) rotate(30)'>"
      "<path id='c' style='fill:none;stroke:black' d='M 0,-15 A 15,15 0 1 1 0,15 A 15,15 0 1 1 0,-15 Z'/></g>");
  // The three sources sit under different transforms: none, a translate with scale, and a
  // translate with rotate.
  auto result = run<CutworkSegmentation>(svg, {"--id=top", "--id=s", "--id=c", "--keep_original=true"});
  EXPECT_EQ(result.messages, "");
  // Registering the namespace first lets Stroke read the velunda: attributes on the pieces.
  register_velunda_namespace();
  std::vector<std::vector<Point>> sources;
  for (const char* id : {"top", "s", "c"}) {
    // Stroke paths come in document coordinates, so the sources and the pieces can be compared
    // directly.
    for (const auto& path : Stroke(result.document->get_element_by_id(id)).paths()) sources.push_back(path);
  }
  auto pieces = result.document->xpath("//svg:path[@velunda:cutwork_needle]");
  ASSERT_GE(pieces.size(), 10u);
  std::set<std::size_t> sources_hit;
  for (host::Element piece : pieces) {
    for (const auto& path : Stroke(piece).paths()) {
      // The source under every point of the piece.
      bool on_a_source = false;
      // The search stops at the first source that covers every point of the piece, and only that
      // source is counted as hit.
      for (std::size_t k = 0; k < sources.size() && !on_a_source; ++k) {
        on_a_source = std::all_of(path.begin(), path.end(), [&](const Point& p) {
          double nearest = INFINITY;
          for (std::size_t i = 1; i < sources[k].size(); ++i) {
            const Point a = sources[k][i - 1], b = sources[k][i];
            const Point d = b - a;
            // The point is projected onto segment a–b, with t clamped to 0..1, and a zero-length
            // segment uses a itself. For example, p = (3,4), a = (0,0) and b = (10,0) give t =
            // 0.3, a nearest point of (3,0), and a distance of 4.
            const double t = d * d > 0 ? std::clamp(((p - a) * d) / (d * d), 0.0, 1.0) : 0.0;
            nearest = std::min(nearest, p.distance(a + d * t));
          }
          // Path data is written with eight significant digits.
          return nearest < 1e-4;
        });
        if (on_a_source) sources_hit.insert(k);
      }
      EXPECT_TRUE(on_a_source) << piece.get_id() << " " << path.front().to_string();
    }
  }
  // Every source polyline must be covered by at least one piece, so no source is lost.
  EXPECT_EQ(sources_hit.size(), sources.size());
}

TEST(CutworkCommand, BadInputExplains) {
  const std::string fill = design("<path id='f' style='fill:red' d='M 10,10 h 20 v 20 h -20 Z'/>");
  // Without a selection, and with a fill that has no stroke, each gets its own message.
  EXPECT_EQ(run<CutworkSegmentation>(fill, {}).messages, "Please select one or more stroke elements.\n");
  EXPECT_EQ(run<CutworkSegmentation>(fill, {"--id=f"}).messages,
            "Please select at least one element with a stroke color.\n");
  const std::string line = design("<path id='l' style='fill:none;stroke:red' d='M 0,0 L 10,10'/>");
  EXPECT_EQ(run<CutworkSegmentation>(line, {"--id=l", "--a_color=purplish"}).messages,
            "The colour of needle 1 is not a colour: purplish\n");
  // An end angle of 400 lies outside 0 to 180 degrees. The message names needle 3 because the c
  // options belong to it.
  EXPECT_EQ(run<CutworkSegmentation>(line, {"--id=l", "--c_end=400"}).messages,
            "The angles of needle 3 must lie between 0 and 180 degrees.\n");
}

// ---------------------------------------------------------------- gradient_blocks

std::string gradient_design(const std::string& stops) {
  // The gradient runs from x = 10 to x = 50 in user space, matching the 40 x 20 mm rectangle
  // exactly, so stop offsets map straight onto its width.
  return design("<defs><linearGradient id='g' gradientUnits='userSpaceOnUse' x1='10' y1='0' x2='50' y2='0'>" +
                stops +
                "</linearGradient></defs>"
                "<path id='r' style='fill:url(#g)' velunda:row_spacing_mm='0.3' velunda:end_row_spacing_mm='9' "
                "d='M 10,10 h 40 v 20 h -40 Z'/>");
}

// With two stops, both blocks span the whole 800 mm² rectangle and blend across each other. Their
// angles point in opposite directions.
TEST(GradientBlocksCommand, TwoStopsGiveTwoFullBlendedBlocks) {
  auto result = run<GradientBlocks>(
      gradient_design("<stop offset='0' style='stop-color:#ff0000'/><stop offset='1' style='stop-color:#0000ff'/>"),
      {"--id=r"});
  EXPECT_EQ(result.messages, "");
  EXPECT_FALSE(result.document->get_element_by_id("r"));
  auto groups = result.document->xpath("//svg:g[@inkscape:label='Color Gradient Blocks']");
  ASSERT_EQ(groups.size(), 1u);
  auto blocks = groups[0].child_list();
  ASSERT_EQ(blocks.size(), 2u);
  std::map<std::string, std::string> angle_of;
  for (host::Element block : blocks) {
    angle_of[*block.style().get("fill")] = *block.get("velunda:angle");
    // The values are compared as exact strings, including the leading space and the two decimals
    // the command writes.
    EXPECT_EQ(block.get("velunda:end_row_spacing_mm"), " 0.60");
    EXPECT_EQ(block.get("velunda:row_spacing_mm"), "0.3");
    EXPECT_EQ(block.get("velunda:fill_underlay"), "False");
    // A tolerance of 1 px² allows for rounding in the written path data.
    EXPECT_NEAR(shape_area(block), 800 * PIXELS_PER_MM * PIXELS_PER_MM, 1.0);
  }
  EXPECT_EQ(angle_of["#ff0000"], " 90.00");
  EXPECT_EQ(angle_of["#0000ff"], " 270.00");
  expect_stitches_cleanly(*result.document);
}

// Three stops give two spans of 20 mm. Each span gives two blocks of 20 x 20 = 400 mm², so four in
// all.
TEST(GradientBlocksCommand, ThreeStopsGiveFourBlocksAndSolidEnds) {
  auto three = run<GradientBlocks>(
      gradient_design("<stop offset='0' style='stop-color:#ff0000'/><stop offset='0.5' style='stop-color:#00ff00'/>"
                      "<stop offset='1' style='stop-color:#0000ff'/>"),
      {"--id=r", "--end-row-spacing=0.8"});
  auto blocks = three.document->xpath("//svg:g[@inkscape:label='Color Gradient Blocks']/svg:path");
  ASSERT_EQ(blocks.size(), 4u);
  for (host::Element block : blocks) {
    // The --end-row-spacing option replaces the default end row spacing on every blended block.
    EXPECT_EQ(block.get("velunda:end_row_spacing_mm"), " 0.80");
    EXPECT_NEAR(shape_area(block), 400 * PIXELS_PER_MM * PIXELS_PER_MM, 1.0);
  }
  expect_stitches_cleanly(*three.document);

  // Stops inside the shape leave solid pieces before the first and after
  // the last stop, sewn with an underlay and without end row spacing.
  auto inner = run<GradientBlocks>(
      gradient_design("<stop offset='0.25' style='stop-color:#ff0000'/><stop offset='0.75' "
                      "style='stop-color:#0000ff'/>"),
      {"--id=r"});
  blocks = inner.document->xpath("//svg:g[@inkscape:label='Color Gradient Blocks']/svg:path");
  ASSERT_EQ(blocks.size(), 4u);
  int solid = 0;
  for (host::Element block : blocks) {
    if (block.get("velunda:fill_underlay") == "True") {
      ++solid;
      EXPECT_FALSE(block.has("velunda:end_row_spacing_mm"));
      EXPECT_EQ(block.get("velunda:fill_underlay_angle"), block.get("velunda:angle"));
    }
  }
  EXPECT_EQ(solid, 2);
  expect_stitches_cleanly(*inner.document);
}

TEST(GradientBlocksCommand, WithoutAGradientNothingChanges) {
  const std::string svg = design("<path id='p' style='fill:red' d='M 10,10 h 40 v 20 h -40 Z'/>");
  auto result = run<GradientBlocks>(svg, {"--id=p"});
  // A plain colour fill is not a gradient. The command explains this and leaves path p in place.
  EXPECT_EQ(result.messages, "Please select at least one object with a gradient fill.\n");
  EXPECT_TRUE(result.document->get_element_by_id("p"));
}

}  // namespace
}  // namespace velunda
