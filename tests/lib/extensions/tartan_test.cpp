// The tartan command on small millimetre documents: the settings it writes,
// the separate SVG elements it generates (in the same colours and places as
// the fill's stitches), switching back, and its messages for bad input.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>

#include "elements/discovery.hpp"
#include "elements/fill_stitch.hpp"
#include "extensions/tartan.hpp"
#include "extensions/tartan_svg_group.hpp"
#include "geos/prepared.hpp"
#include "host/document.hpp"
#include "render_test_support.hpp"
#include "stitches/auto_fill.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "stitches/tartan_fill.hpp"
#include "svg/tags.hpp"
#include "tartan/tartan_settings.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

using render_test::CaptureStderr;
using render_test::TempSvg;

// The document is 100 mm wide on a 0-100 viewBox, so one user unit is one millimetre. The layer
// carries translate(2,3), so every shape sits under a transformed group.
std::string design(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
         "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
         "xmlns:velunda='http://velunda.org/namespace' "
         "width='100mm' height='100mm' viewBox='0 0 100 100'>"
         "<g id='layer1' inkscape:groupmode='layer' inkscape:label='Layer' transform='translate(2,3)'>" +
         body + "</g></svg>";
}

// A 30 x 30 filled red square from 10,10 to 40,40.
const std::string SQUARE = "<path id='p' d='M 10,10 H 40 V 40 H 10 Z' style='fill:#ff0000'/>";

// document is parsed from text only when the command wrote something, so a null document means no
// output. messages holds stderr captured during the run.
struct Result {
  std::unique_ptr<host::Document> document;
  std::string messages;
  std::string text;
};

// The SVG is written to a temporary file whose path becomes the last argument. stderr is captured
// only while command.run executes.
Result run(const std::string& svg, std::vector<std::string> args) {
  TempSvg file(svg);
  args.push_back(file.path());
  Tartan command;
  std::ostringstream out;
  CaptureStderr err;
  command.run(args, out);
  Result result;
  result.messages = err.text();
  result.text = out.str();
  if (!result.text.empty()) result.document = host::Document::load_string(result.text);
  return result;
}

// Collects direct children only, not nested descendants.
std::vector<host::Element> paths_in(host::Element group) {
  std::vector<host::Element> paths;
  for (host::Element e : group.children()) {
    if (e.is(host::Tag::Path)) paths.push_back(e);
  }
  return paths;
}

TEST(TartanCommand, EmbroideryOutputWritesTheSettingsAndTheFillMethod) {
  // K and W become black and white, and each count is halved in the written palette: 10 becomes
  // 5.0. The ? mark on W is kept.
  auto result = run(design(SQUARE), {"--id=p", "--palette=K/10 W/?10", "--rotate=30", "--rows_per_thread=3"});
  ASSERT_TRUE(result.document) << result.messages;
  host::Element p = result.document->get_element_by_id("p");
  EXPECT_EQ(p.get("velunda:fill_method", ""), "tartan_fill");
  EXPECT_EQ(p.get("velunda:rows_per_thread", ""), "3");
  TartanSettings settings = read_tartan_settings(p.get(VELUNDA_TARTAN, ""));
  EXPECT_EQ(settings.palette, "(#000000)/5.0 (#FFFFFF)/?5.0");
  EXPECT_DOUBLE_EQ(settings.rotate, 30.0);
  FillStitch fill(p);
  auto groups = fill.to_stitch_groups(nullptr, nullptr);
  ASSERT_FALSE(groups.empty());
  for (const auto& group : groups) {
    // Every tartan-tagged group must be black. The white stripe marked with ? therefore yields no
    // stitches; BadInputIsExplained shows that ? stripes are not stitched.
    if (group.stitches.front().has_tag("tartan_fill")) {
      EXPECT_EQ(group.color->to_hex_str(), "#000000");
    }
  }
}

TEST(TartanCommand, SeparateElementsShowTheFillsColoursInTheSamePlaces) {
  const std::string code = "--palette=(#FF0000)4 (#0000FF)3 (#00FF00)0.5 (#FFFF00)2";
  auto embroidery = run(design(SQUARE), {"--id=p", code, "--rotate=20", "--offset_x=3", "--fill_underlay=false"});
  // Both runs share the palette, rotation and offset. The embroidery run turns underlay off so its
  // stitches are comparable with the generated bands.
  auto svg = run(design(SQUARE), {"--id=p", code, "--rotate=20", "--offset_x=3", "--output=svg"});
  ASSERT_TRUE(embroidery.document && svg.document);

  // The generated group: fill paths and running-stitch lines, the shape hidden at its end.
  host::Element shape = svg.document->get_element_by_id("p");
  host::Element group = shape.parent();
  ASSERT_TRUE(is_tartan_group(group));
  EXPECT_EQ(group.last_child(), shape);
  // The source shape becomes the group's hidden last child and loses its fill method, so it is not
  // stitched twice.
  EXPECT_NE(shape.get("style", "").find("display:none"), std::string::npos);
  EXPECT_FALSE(shape.has("velunda:fill_method"));

  std::map<std::string, std::vector<geos::Geometry>> areas;
  std::set<std::string> travel_colors;
  std::size_t lines = 0;
  for (host::Element path : paths_in(group)) {
    if (path == shape) continue;
    host::Style style = path.style();
    if (style.get("fill", "none") != "none") {
      EXPECT_EQ(path.get("velunda:fill_method", ""), "legacy_fill");
      FillStitch band(path);
      // Each band is buffered by 0.3 mm so that stitches lying on its edge still count as inside.
      // The buffered shapes are keyed by hex colour.
      areas[ThreadColor(style.get("fill", "")).to_hex_str()].push_back(band.shape().buffer(0.3 * PIXELS_PER_MM));
    } else if (ThreadColor(style.get("stroke", "")).to_hex_str() == "#00FF00") {
      // The 0.5-wide green stripe is drawn as running-stitch lines instead of a filled band.
      ++lines;
    } else {
      // Travel between two bands of one colour.
      travel_colors.insert(ThreadColor(style.get("stroke", "")).to_hex_str());
      EXPECT_FALSE(path.has("velunda:bean_stitch_repeats"));
    }
  }
  EXPECT_GT(lines, 0u);
  EXPECT_EQ(areas.size(), 3u);  // red, blue, yellow bands; green is a narrow stripe
  for (const std::string& color : travel_colors) EXPECT_TRUE(areas.count(color)) << color;

  FillStitch fill(embroidery.document->get_element_by_id("p"));
  auto groups = fill.to_stitch_groups(nullptr, nullptr);
  ASSERT_FALSE(groups.empty());
  for (const auto& g : groups) {
    // Running-stitch groups are skipped; they are compared only through the line count above.
    if (g.stitches.front().has_tag(TARTAN_RUN_TAG)) continue;
    const std::string color = g.color->to_hex_str();
    ASSERT_TRUE(areas.count(color)) << color;
    // The colour's bands are unioned and prepared for repeated point tests. The vector was moved
    // from, so the union is stored back for any later group of the same colour.
    geos::PreparedGeometry area(geos::Geometry::multi_polygon(std::move(areas[color])).unary_union());
    areas[color] = {area.geometry().clone()};
    std::size_t inside = 0, total = 0;
    for (const Stitch& s : g.stitches) {
      // Travel stitches may cross other colours, so they are left out of both counts.
      if (s.has_tag(AUTO_FILL_TRAVEL_TAG)) continue;
      ++total;
      if (area.contains(geos::Geometry::point(s.x, s.y))) ++inside;
    }
    // More than 95 % of each colour's non-travel stitches must fall inside its bands.
    EXPECT_GT(static_cast<double>(inside), 0.95 * static_cast<double>(total)) << color;
  }
}

TEST(TartanCommand, GeneratingAgainEditsTheSameGroupAndEmbroideryRestoresTheShape) {
  auto first = run(design(SQUARE), {"--id=p", "--palette=K/10 W/10", "--output=svg"});
  ASSERT_TRUE(first.document);
  const std::string group_id = first.document->get_element_by_id("p").parent().get("id", "");
  // Selecting the group edits the shape it came from; its content is replaced, not nested.
  auto second = run(first.text, {"--id=" + group_id, "--palette=R/10 W/10", "--output=svg"});
  ASSERT_TRUE(second.document);
  host::Element shape = second.document->get_element_by_id("p");
  EXPECT_EQ(shape.parent().get("id", ""), group_id);
  for (host::Element child : shape.parent().children()) EXPECT_FALSE(child.is(host::Tag::Group));
  bool red = false;
  for (host::Element path : paths_in(shape.parent())) red = red || path.style().get("fill", "") == "#FF0000";
  EXPECT_TRUE(red);

  // Back to a tartan fill: the group goes, the shape is visible where it was.
  auto back = run(second.text, {"--id=" + group_id, "--palette=R/10 W/10"});
  ASSERT_TRUE(back.document);
  host::Element restored = back.document->get_element_by_id("p");
  EXPECT_EQ(restored.parent().get("id", ""), "layer1");
  EXPECT_FALSE(back.document->get_element_by_id(group_id));
  EXPECT_NE(restored.get("style", "").find("display:inline"), std::string::npos);
  EXPECT_EQ(restored.get("velunda:fill_method", ""), "tartan_fill");
}

// A 60 x 45 mm rectangle with two holes, in a millimetre document.
const std::string HOLED = "<path id='p' style='fill:#ff0000' d='M 10,10 H 70 V 55 H 10 Z "
                          "M 20,20 V 30 H 32 V 20 Z M 48,32 V 46 H 60 V 32 Z'/>";

// The elements of a node sewn one after the other, each knowing the group
// before it and the element after it, as a design is sewn.
StitchPlan sew(host::Element node) {
  // Each element is embroidered with the previous stitch group and the next element. This lets the
  // routing of separate elements be compared with the single fill.
  ElementList elements = nodes_to_elements(iterate_nodes(node));
  std::vector<StitchGroup> groups;
  std::optional<StitchGroup> last;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : nullptr;
    for (StitchGroup& group : elements[i]->embroider(last ? &*last : nullptr, next)) {
      // last keeps a copy because the group is moved into groups on the next line.
      last = group;
      groups.push_back(std::move(group));
    }
  }
  return stitch_groups_to_stitch_plan(groups);
}

TEST(TartanCommand, SeparateElementsAreRoutedColourByColour) {
  const std::string code = "--palette=(#FF0000)6 (#0000FF)5 (#00FF00)0.5 (#FFFF00)4";
  auto embroidery = run(design(HOLED), {"--id=p", code, "--fill_underlay=false"});
  ASSERT_TRUE(embroidery.document);
  // The jump count of the single tartan fill is the baseline for both stitch types below.
  const std::size_t fill_jumps = sew(embroidery.document->get_element_by_id("p")).num_jumps();

  for (const char* stitch_type : {"legacy_fill", "auto_fill"}) {
    SCOPED_TRACE(stitch_type);
    auto svg = run(design(HOLED), {"--id=p", code, "--output=svg", std::string("--stitch_type=") + stitch_type});
    ASSERT_TRUE(svg.document) << svg.messages;
    host::Element group = svg.document->get_element_by_id("p").parent();
    ASSERT_TRUE(is_tartan_group(group));

    std::size_t fills = 0, travels = 0;
    for (host::Element path : paths_in(group)) {
      if (path.get("id", "") == "p") continue;
      // No generated path carries start or end attributes.
      EXPECT_FALSE(path.has("velunda:start") || path.has("velunda:end"));
      const std::string fill = path.style().get("fill", "none");
      if (fill != "none") {
        ++fills;
        // Legacy bands are told which corner to begin in; auto-fill bands find it themselves.
        const bool legacy = std::string(stitch_type) == "legacy_fill";
        EXPECT_EQ(path.has("velunda:reverse"), legacy);
        EXPECT_EQ(path.has("velunda:flip"), legacy);
      } else if (ThreadColor(path.style().get("stroke", "")).to_hex_str() != "#00FF00") {
        ++travels;  // running stitch between the bands of a colour
      }
    }
    EXPECT_GT(fills, 6u);
    EXPECT_GT(travels, 0u);

    // Each colour is sewn in one go: hardly more jumps than the single tartan fill.
    const StitchPlan plan = sew(group);
    // Sewing the generated group may add at most four jumps over the single tartan fill.
    EXPECT_LE(plan.num_jumps(), fill_jumps + 4) << "tartan fill: " << fill_jumps;
    // Colours do not come back.
    std::set<std::string> seen;
    // Each colour block of the plan must have a colour not seen before, so no colour is sewn
    // twice.
    for (const auto& block : plan) {
      const std::string color = block.color->to_hex_str();
      EXPECT_TRUE(seen.insert(color).second) << color;
    }
  }
}

TEST(TartanCommand, TheHiddenSourceShapeOfATartanGroupCanBeSelected) {
  auto first = run(design(SQUARE), {"--id=p", "--palette=K/10 W/10", "--output=svg"});
  ASSERT_TRUE(first.document);
  const std::string group_id = first.document->get_element_by_id("p").parent().get("id", "");
  // The hidden shape's own id is selected here instead of the group's.
  auto again = run(first.text, {"--id=p", "--palette=R/10 W/10", "--output=svg"});
  ASSERT_TRUE(again.document) << again.messages;
  // Selecting a hidden shape must not produce the empty-selection message.
  EXPECT_EQ(again.messages.find("select at least one element"), std::string::npos);
  host::Element shape = again.document->get_element_by_id("p");
  EXPECT_EQ(shape.parent().get("id", ""), group_id);
  bool red = false;
  for (host::Element path : paths_in(shape.parent())) red = red || path.style().get("fill", "") == "#FF0000";
  EXPECT_TRUE(red);
}

TEST(TartanCommand, CodesKeepTheirOwnSettAndTheirPrecision) {
  struct Case {
    std::vector<std::string> args;
    const char* palette;
    bool symmetry;
  };
  // In plain codes counts are halved, so K10 W4 gives 5.0 and 2.0. Threadcount entries are
  // multiplied by the thread size instead: B24 W7 at 0.2 gives 4.8 and 1.4, and B7 W3 at 0.3 gives
  // 2.1 and 0.9. A "full sett" line makes the code repeating.
  const Case cases[] = {
      // A repeating code stays repeating whatever the symmetry option says.
      {{"--palette=...K10 W4..."}, "...(#000000)5.0 (#FFFFFF)2.0...", false},
      {{"--palette=...K10 W4...", "--symmetry=true"}, "...(#000000)5.0 (#FFFFFF)2.0...", false},
      // A code that does not say decides nothing.
      {{"--palette=K10 W4"}, "(#000000)/5.0 (#FFFFFF)/2.0", true},
      {{"--palette=K10 W4", "--symmetry=false"}, "...(#000000)5.0 (#FFFFFF)2.0...", false},
      // Register thread counts in the thread unit given, without floating-point tails.
      {{"--palette=Threadcount:\nB24 W7\nPallet:\nB=0000FFBLUE;W=FFFFFFWHITE;\n", "--tartan_thread=0.2"},
       "(#0000FF)/4.8 (#FFFFFF)/1.4",
       true},
      {{"--palette=Threadcount:\nB7 W3\nPallet:\nB=0000FFBLUE;W=FFFFFFWHITE;\nfull sett\n", "--tartan_thread=0.3"},
       "...(#0000FF)2.1 (#FFFFFF)0.9...",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> args{"--id=p"};
    // Every case selects the square and then adds its own options.
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto result = run(design(SQUARE), args);
    ASSERT_TRUE(result.document) << result.messages;
    const TartanSettings settings =
        read_tartan_settings(result.document->get_element_by_id("p").get(VELUNDA_TARTAN, ""));
    EXPECT_EQ(settings.palette, c.palette);
    EXPECT_EQ(settings.symmetry, c.symmetry);
  }
}

TEST(TartanCommand, BadInputIsExplained) {
  // Nothing filled selected.
  auto none = run(design("<path id='s' d='M 0,0 L 10,10' style='stroke:#000000;fill:none'/>"), {"--id=s"});
  EXPECT_NE(none.messages.find("select at least one element with a fill color"), std::string::npos);
  // The output is checked for the absence of the tartan attribute, so a run that writes the
  // document unchanged also passes.
  EXPECT_EQ(none.text.find("velunda:tartan"), std::string::npos);
  // A code without a stitched stripe changes nothing.
  for (const char* code : {"--palette=", "--palette=(#FF0000)0 (#00FF00)0", "--palette=K?10 W?10"}) {
    SCOPED_TRACE(code);
    auto empty = run(design(SQUARE), {"--id=p", code});
    EXPECT_NE(empty.messages.find("no stripe to stitch"), std::string::npos) << empty.messages;
    EXPECT_EQ(empty.text.find("velunda:tartan"), std::string::npos);
  }
  // Unknown colours are named.
  auto unknown = run(design(SQUARE), {"--id=p", "--palette=(mauvish)4 (#0000FF)4"});
  EXPECT_NE(unknown.messages.find("mauvish"), std::string::npos);
  // An unknown colour is named in the message, yet the settings are still written.
  EXPECT_NE(unknown.text.find("velunda:tartan"), std::string::npos);
}

}  // namespace
}  // namespace velunda
