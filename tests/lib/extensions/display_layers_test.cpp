// density_map and display_stacking_order: their helper layers, the dots'
// colours for known piles of penetrations, the numbers at the objects'
// start points, repeated runs, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "extensions/density_map.hpp"
#include "extensions/display_stacking_order.hpp"
#include "host/document.hpp"
#include "host/path.hpp"
#include "host/transform.hpp"
#include "render_test_support.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

using render_test::CaptureStderr;
using render_test::TempSvg;

// Adds the namespaces and a version-3 metadata block around the body. size can be replaced to give
// a document whose user units are not pixels.
std::string design(const std::string& body, const std::string& size = "width='200' height='200'") {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
         "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
         "xmlns:velunda='http://velunda.org/namespace' " +
         size + "><metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version></metadata>" + body +
         "</svg>";
}

// Ten penetrations hopping between two points 1 px apart, and far away a
// short two-stitch line.
const std::string PILE =
    "<g id='layer1' inkscape:groupmode='layer' inkscape:label='Stitches'>"
    "<path id='pile' d='M 10 10 L 11 10 L 10 10 L 11 10 L 10 10 L 11 10 L 10 10 L 11 10 L 10 10 L 11 10' "
    "style='fill:none;stroke:blue' velunda:stroke_method='manual_stitch'/>"
    "<path id='line' d='M 100 100 L 140 100' style='fill:none;stroke:blue' velunda:stroke_method='manual_stitch'/>"
    "</g>"
    "<g id='layer2' inkscape:groupmode='layer' inkscape:label='Faint' style='opacity:0.3'/>";

// out is what the command wrote to the stream, and messages is what it wrote to stderr. document
// is parsed only from non-empty output, so it stays null when nothing was written.
struct Result {
  std::string out;
  std::string messages;
  std::unique_ptr<host::Document> document;
};

template <class Command>
Result run(const std::string& svg, std::vector<std::string> args) {
  // The file path goes after the options, as the command's input file. The temporary file lives
  // until run() returns.
  TempSvg file(svg);
  args.push_back(file.path());
  Command command;
  std::ostringstream out;
  Result result;
  {
    // The capture is read inside its own scope, while it is still active, before it is destroyed.
    CaptureStderr err;
    command.run(args, out);
    result.messages = err.text();
  }
  result.out = out.str();
  // Empty output leaves document null, which the bad-input tests rely on to show that nothing was
  // written.
  if (!result.out.empty()) result.document = host::Document::load_string(result.out);
  return result;
}

// The dots of one colour: the vertices of the group's path, each drawn by
// the group's marker (a path of one dot marks only its start).
std::vector<Point> dots(const host::Document& document, const std::string& colour) {
  std::vector<Point> out;
  // Finds the paths of the colour's group, whose id is "__<colour>_density_layer__".
  for (host::Element path : document.xpath("//svg:g[@id='__" + colour + "_density_layer__']/svg:path")) {
    const std::string style = path.get("style", "");
    EXPECT_NE(style.find("marker-start:url(#density_marker_" + colour + "_dot)"), std::string::npos) << style;
    // The path's own transform is applied to each vertex, so the dots compare against document
    // coordinates.
    const host::Transform transform = host::Transform::parse(path.get("transform", ""));
    for (const host::Vector2d& p : host::Path::parse(path.get("d", "")).end_points()) {
      const host::Vector2d q = transform.apply(p.x, p.y);
      out.emplace_back(q.x, q.y);
    }
    // Without marker-mid only the start vertex carries a marker. For example, a path of three
    // vertices and no marker-mid yields one dot.
    if (style.find("marker-mid") == std::string::npos) out.resize(std::min<std::size_t>(out.size(), 1));
  }
  return out;
}

std::size_t dot_count(const host::Document& document) {
  std::size_t n = 0;
  // Counts every dot over the three colours, so it is the whole number of marked penetrations.
  for (const char* colour : {"red", "yellow", "green"}) n += dots(document, colour).size();
  return n;
}

// The circle a colour's marker draws.
host::Element dot_circle(const host::Document& document, const std::string& colour) {
  auto circles = document.xpath("//svg:g[@id='__" + colour + "_density_layer__']/svg:marker/svg:circle");
  // A default Element is returned when no circle exists, so the caller's ASSERT_TRUE can catch
  // that.
  return circles.empty() ? host::Element() : circles.front();
}

TEST(DensityLevels, ThresholdsAndRadiiAsGiven) {
  // Both radii are set to 0.5 mm expressed in pixels, so every distance in the cases below is in
  // pixels too.
  const double mm = PIXELS_PER_MM;
  DensitySettings settings;
  settings.density_radius_red = settings.density_radius_yellow = 0.5 * mm;
  struct Case {
    const char* name;
    std::vector<Point> points;
    DensityLevel expected;
  } cases[] = {
      {"six within 0.5 mm", {{0, 0}, {0.1 * mm, 0}, {0.2 * mm, 0}, {0, 0.1 * mm}, {0.1 * mm, 0.1 * mm}, {0.2 * mm, 0.2 * mm}},
       DensityLevel::Red},
      {"ten on one spot", std::vector<Point>(10, Point(5, 5)), DensityLevel::Red},
      {"five within 0.5 mm", {{0, 0}, {0.1 * mm, 0}, {0.2 * mm, 0}, {0, 0.1 * mm}, {0.1 * mm, 0.1 * mm}},
       DensityLevel::Yellow},
      {"a pair 0.3 mm apart", {{0, 0}, {0.3 * mm, 0}}, DensityLevel::Green},
      {"a lonely one", {{0, 0}}, DensityLevel::Green},
  };
  for (const Case& c : cases) {
    // Each point of a case must reach the same level. The cases bracket the neighbour counts: six
    // close points are red and five are yellow.
    for (DensityLevel level : density_levels(c.points, settings)) EXPECT_EQ(level, c.expected) << c.name;
  }
  // Exactly on the radius counts; just beyond does not.
  settings.num_neighbors_yellow = 2;
  EXPECT_EQ(density_levels({{0, 0}, {0.5 * mm, 0}}, settings)[0], DensityLevel::Yellow);
  // The extra 1e-6 is in pixels, just past the 0.5 mm radius.
  EXPECT_EQ(density_levels({{0, 0}, {0.5 * mm + 1e-6, 0}}, settings)[0], DensityLevel::Green);
}

TEST(DensityMap, APileOfTenPenetrationsIsRed) {
  // No --id, so the whole document is measured.
  Result r = run<DensityMap>(design(PILE), {});
  ASSERT_TRUE(r.document) << r.messages;
  // A clean run writes nothing to stderr.
  EXPECT_EQ(r.messages, "");
  host::Element layer = r.document->get_element_by_id(DENSITY_LAYER_ID);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer.get("inkscape:groupmode", ""), "layer");
  EXPECT_EQ(layer.label(), "Density Plan");
  // The plan is a layer directly under the root, not nested inside the drawing's layers.
  EXPECT_EQ(layer.parent(), r.document->root());
  // The three groups in order, labelled.
  std::vector<std::string> labels;
  for (host::Element g : layer.children())
    if (g.is(host::Tag::Group)) labels.push_back(g.label());
  EXPECT_EQ(labels, (std::vector<std::string>{"Red density", "Yellow density", "Green density"}));

  // The pile spans x 10 to 11, so every red dot must lie left of x 12, and all ten of its
  // penetrations must be red.
  int pile_red = 0;
  for (const Point& p : dots(*r.document, "red")) {
    EXPECT_LT(p.x, 12);
    ++pile_red;
  }
  EXPECT_GE(pile_red, 10);
  for (const char* colour : {"yellow", "green"})
    for (const Point& p : dots(*r.document, colour)) EXPECT_GT(p.x, 50) << colour;
  EXPECT_FALSE(dots(*r.document, "green").empty());

  host::Element circle = dot_circle(*r.document, "red");
  ASSERT_TRUE(circle);
  // Exact style and radius for the default indicator size.
  EXPECT_EQ(circle.get("style", ""), "fill: red; stroke: #7e7e7e; stroke-width: 0.02%;");
  EXPECT_EQ(circle.get("r", ""), "1");
  // Every penetration has its dot: at least the ten of the pile and the two
  // of the line (the plan adds its tie-ins).
  EXPECT_GE(dot_count(*r.document), 12u);
}

TEST(DensityMap, SecondRunLeavesOneLayerStillIgnored) {
  Result first = run<DensityMap>(design(PILE), {});
  ASSERT_TRUE(first.document);
  const std::size_t dots_first = dot_count(*first.document);
  // Runs again on the first run's output, with a different indicator size to show that the old
  // plan is replaced.
  Result second = run<DensityMap>(first.out, {"--indicator-size=2"});
  ASSERT_TRUE(second.document) << second.messages;
  // Still one plan layer, and the same dot count: the first plan's dots are not measured as
  // stitches.
  EXPECT_EQ(second.document->xpath("//*[@id='" + std::string(DENSITY_LAYER_ID) + "']").size(), 1u);
  EXPECT_EQ(dot_count(*second.document), dots_first);
  EXPECT_EQ(second.document->xpath("//svg:marker").size(), first.document->xpath("//svg:marker").size());
  // The plan keeps its single use of the ignore layer, which is what keeps it out of the stitches.
  EXPECT_EQ(second.document->xpath("//svg:g[@id='" + std::string(DENSITY_LAYER_ID) +
                                   "']/svg:use[@xlink:href='#velunda_ignore_layer']")
                .size(),
            1u);
  // The marker's radius follows the new --indicator-size, against "1" at the default.
  EXPECT_EQ(dot_circle(*second.document, "red").get("r", ""), "4");
}

TEST(DensityMap, DotsSitOnTheStitchesOfAMillimetreDocument) {
  // 1 user unit = 1 mm: the dots carry the inverse of the viewBox scale.
  const std::string doc = design(
      "<g id='layer1' inkscape:groupmode='layer'><path id='p' d='M 10 10 L 20 10' style='fill:none;stroke:red' "
      "velunda:stroke_method='manual_stitch'/></g>",
      "width='100mm' height='100mm' viewBox='0 0 100 100'");
  // The viewBox maps 100 user units onto 100 mm, so one user unit is a millimetre. The dots must
  // still land on the path's ends at (10,10) and (20,10).
  Result r = run<DensityMap>(doc, {});
  ASSERT_TRUE(r.document);
  std::vector<Point> all;
  for (const char* colour : {"red", "yellow", "green"}) {
    for (const Point& p : dots(*r.document, colour)) all.push_back(p);
  }
  ASSERT_FALSE(all.empty());
  const bool at_end = std::any_of(all.begin(), all.end(), [](const Point& p) { return p.distance({20, 10}) < 1e-3; });
  const bool at_start = std::any_of(all.begin(), all.end(), [](const Point& p) { return p.distance({10, 10}) < 1e-3; });
  EXPECT_TRUE(at_start && at_end);
  // Every dot must lie on the line's y, so no dot is offset by the unit scale.
  for (const Point& p : all) EXPECT_NEAR(p.y, 10, 1e-3);
}

TEST(DensityMap, LayerVisibilityHidesOrDimsTheOtherLayers) {
  Result hidden = run<DensityMap>(design(PILE), {"--layer-visibility=1"});
  ASSERT_TRUE(hidden.document);
  // Option 1 replaces the other layers' style with exactly "display:none", while the plan is
  // shown.
  EXPECT_EQ(hidden.document->get_element_by_id("layer1").get("style", ""), "display:none");
  EXPECT_EQ(hidden.document->get_element_by_id(DENSITY_LAYER_ID).get("style", ""), "display:inline");

  Result dimmed = run<DensityMap>(design(PILE), {"--layer-visibility=2"});
  ASSERT_TRUE(dimmed.document);
  // Option 2 sets opacity 0.4 on a layer that had none.
  EXPECT_EQ(dimmed.document->get_element_by_id("layer1").style().get("opacity", ""), "0.4");
  // Already fainter than 0.4: left alone.
  EXPECT_EQ(dimmed.document->get_element_by_id("layer2").style().get("opacity", ""), "0.3");
  // The plan itself is not dimmed.
  EXPECT_FALSE(dimmed.document->get_element_by_id(DENSITY_LAYER_ID).style().has("opacity"));
}

TEST(DensityMap, BadInputExplainsAndWritesNothing) {
  // Each case must write no output and must name the problem on stderr.
  struct Case {
    std::string svg;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {design("<g id='l' inkscape:groupmode='layer'/>"), {}, "There are no objects in the entire document"},
      {design(PILE), {"--id=layer2"}, "doesn't know how to work with any of the objects you've selected"},
      {design(PILE), {"--layer-visibility=3"}, "The layer visibility must be"},
      {design(PILE), {"--num-neighbors-red=0"}, "must be at least 1"},
      {design(PILE), {"--density-radius-yellow=-1"}, "radii must be positive"},
      {design(PILE), {"--indicator-size=0"}, "indicator size must be a positive"},
  };
  // The message is found by substring, so each case names only a distinctive part of it.
  for (const Case& c : cases) {
    Result r = run<DensityMap>(c.svg, c.args);
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
  }
}

// ------------------------------------------------------------ display_stacking_order

const std::string THREE_PATHS =
    "<g id='layer1' inkscape:groupmode='layer'>"
    "<path id='first' d='M 10 20 L 50 20' style='fill:none;stroke:red'/>"
    "<g transform='translate(100, 0)'><path id='second' d='M 5 5 L 50 50 L 5 50 Z' style='fill:blue'/></g>"
    "<path id='third' d='M 30 150 L 80 150' style='fill:none;stroke:green'/>"
    "</g>";

TEST(DisplayStackingOrder, NumbersEachObjectAtItsStartPoint) {
  // The second path sits in a group translated by (100,0), so its start (5,5) must come out at
  // (105,5). This shows that ancestor transforms are applied.
  Result r = run<DisplayStackingOrder>(design(THREE_PATHS), {"--font_size=7"});
  ASSERT_TRUE(r.document) << r.messages;
  host::Element layer = r.document->get_element_by_id(STACKING_ORDER_LAYER_ID);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer.label(), "Stacking Order");
  std::vector<host::Element> texts = r.document->xpath("//svg:g[@id='__velunda_stacking_order__']/svg:text");
  ASSERT_EQ(texts.size(), 3u);
  const double expected[3][2] = {{10, 20}, {105, 5}, {30, 150}};
  for (int i = 0; i < 3; ++i) {
    // Numbered from 1 in document order.
    EXPECT_EQ(texts[i].text_content(), std::to_string(i + 1));
    EXPECT_EQ(std::stod(texts[i].get("x", "")), expected[i][0]);
    EXPECT_EQ(std::stod(texts[i].get("y", "")), expected[i][1]);
    EXPECT_EQ(texts[i].get("style", ""),
              "text-anchor: middle;text-align: center;dominant-baseline: middle;font-size: 7");
  }
  // The numbers layer is marked for the ignore layer, so it is never stitched.
  EXPECT_EQ(r.document->xpath("//svg:g[@id='__velunda_stacking_order__']/svg:use[@xlink:href='#velunda_ignore_layer']")
                .size(),
            1u);

  // A second run replaces the layer; the numbers are never stitched.
  Result again = run<DisplayStackingOrder>(r.out, {});
  ASSERT_TRUE(again.document);
  // Still one layer and three texts after the second run, so the old numbers were replaced and not
  // added to.
  EXPECT_EQ(again.document->xpath("//*[@id='__velunda_stacking_order__']").size(), 1u);
  EXPECT_EQ(again.document->xpath("//svg:text").size(), 3u);
}

TEST(DisplayStackingOrder, NothingEmbroiderableLeavesNoLayer) {
  // A text element is not embroiderable, so the document has no objects and nothing is written.
  Result r = run<DisplayStackingOrder>(design("<g id='l' inkscape:groupmode='layer'><text>hi</text></g>"), {});
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.messages.find("There are no objects"), std::string::npos);

  // An old layer is still taken away.
  const std::string old = design("<g id='__velunda_stacking_order__' inkscape:groupmode='layer'><text>1</text></g>");
  // The document holds only an old numbers layer. Output is still written, because removing that
  // layer changed the document.
  Result cleared = run<DisplayStackingOrder>(old, {});
  ASSERT_TRUE(cleared.document);
  EXPECT_FALSE(cleared.document->get_element_by_id(STACKING_ORDER_LAYER_ID));
}

}  // namespace
}  // namespace velunda
