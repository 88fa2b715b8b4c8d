// Stitch plan rendering: runs of a colour block, the simple and realistic
// drawings with their layer structure, the thread filter, and undoing the
// layer changes of a preview.
#include "svg/rendering.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "commands.hpp"
#include "host/document.hpp"
#include "host/path.hpp"
#include "svg/tags.hpp"
#include "svg/units.hpp"
#include "utils/units.hpp"

using namespace velunda;

namespace {

// Wraps the body in an svg root that declares the namespaces the tests use; the default root is a
// 100 mm by 80 mm page with a 100 by 80 viewBox, so one user unit is one millimetre.
std::unique_ptr<host::Document> load(const std::string& body, const std::string& root_attrs =
                                                                  "width='100mm' height='80mm' "
                                                                  "viewBox='0 0 100 80'") {
  // Called on every load, so each test has the namespace registered no matter which tests ran
  // before it.
  register_velunda_namespace();
  return host::Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
      "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
      "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' " +
      root_attrs + ">" + body + "</svg>");
}

// One letter per stitch: '.' plain, 'j' jump, 't' trim, 's' stop, 'c' colour
// change; stitch i lies at (10 i, 5).
ColorBlock block_of(std::string_view kinds, std::optional<ThreadColor> color = ThreadColor("#0000ff")) {
  // A nullopt colour is allowed here; SimpleLayerGroupsAndPaths relies on it to check that a block
  // without a colour is drawn black.
  ColorBlock block(std::move(color));
  double x = 0;
  for (char kind : kinds) {
    // Any letter other than j, s, t or c leaves every flag false, so '.' is a plain stitch.
    block.add_stitch(
        Point(x, 5),
        {.jump = kind == 'j', .stop = kind == 's', .trim = kind == 't', .color_change = kind == 'c'});
    // x advances for flagged stitches too, so in "..t..t.." the trims sit at 20 and 50 and the
    // runs start at 0, 30 and 60.
    x += 10;
  }
  return block;
}

// Keeps only the x of each point, since block_of puts every stitch at y = 5, and gives one inner
// vector per point list so whole results compare with a single EXPECT_EQ.
std::vector<std::vector<double>> xs_of(const std::vector<std::vector<Point>>& lists) {
  std::vector<std::vector<double>> xs;
  for (const auto& list : lists) {
    xs.emplace_back();
    for (const Point& p : list) xs.back().push_back(p.x);
  }
  return xs;
}

// Names come back in the order find_commands gives them; callers sort them before comparing.
std::vector<std::string> command_names(host::Element node) {
  std::vector<std::string> names;
  for (const Command& c : find_commands(node)) names.push_back(c.command);
  return names;
}

// Only direct children are looked at, and only path elements are kept.
std::vector<host::Element> paths_below(host::Element group) {
  std::vector<host::Element> paths;
  for (host::Element child : group.children()) {
    if (child.is(host::Tag::Path)) paths.push_back(child);
  }
  return paths;
}

}  // namespace

// ------------------------------------------------------------ point lists

struct PointListCase {
  // Used as the test name suffix, so it must be a valid gtest name (letters, digits, underscores).
  const char* name;
  std::string_view kinds;
  // Passed on as the second argument of color_block_to_point_lists; only the jump cases give
  // different results for true and false.
  bool render_jumps;
  std::vector<std::vector<double>> expected;  // x of each point per run
};

class PointLists : public testing::TestWithParam<PointListCase> {};

TEST_P(PointLists, SplitTheBlockIntoRuns) {
  const PointListCase& c = GetParam();
  EXPECT_EQ(xs_of(color_block_to_point_lists(block_of(c.kinds), c.render_jumps)), c.expected);
}

// Traces: "t." gives {0, 10} because the trim at 0 starts the run; ".t.." gives {0} and {20, 30},
// because the trim at 10 only closes the run of one point; ".s.c" drops the stop at 10 and the
// colour change at 30, leaving {0, 20}.
INSTANTIATE_TEST_SUITE_P(Cases, PointLists,
                         testing::Values(
                             // Trims end runs and are no points themselves.
                             PointListCase{
                                 "two_trims_three_runs", "..t..t..", true, {{0, 10}, {30, 40}, {60, 70}}},
                             // A rendered jump is a straight line to the stitch after it.
                             PointListCase{"jump_drawn", "..j..", true, {{0, 10, 30, 40}}},
                             PointListCase{"jump_splits", "..j..", false, {{0, 10}, {30, 40}}},
                             // A trim that arrives before any point of the run is a point.
                             PointListCase{"leading_trim_is_a_point", "t.", true, {{0, 10}}},
                             PointListCase{"single_stitch_run_kept", ".t..", true, {{0}, {20, 30}}},
                             PointListCase{"stops_and_colour_changes_skipped", ".s.c", true, {{0, 20}}},
                             PointListCase{"empty_block", "", true, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ simple rendering

TEST(RenderStitchPlan, RunOfOneStitchIsALineOfNoLength) {
  // A tack between two trims is a stitch of the design: drawn as a dot that
  // is stitched again as that one stitch.
  auto doc = load("<g id='layer1' inkscape:groupmode='layer'/>");
  // The block ".t.." has stitches at 0, 10 (trim), 20 and 30, which makes the runs {0} and {20,
  // 30}.
  StitchPlan plan;
  plan.add_color_block(block_of(".t..", ThreadColor("#ff0000")));
  // false, false: a simple drawing, and instructions written as attributes instead of command
  // symbols.
  host::Element layer = render_stitch_plan(doc->root(), plan, false, false);
  // The layer's first child is the group for colour block 0.
  std::vector<host::Element> paths = paths_below(layer.first_child());
  ASSERT_EQ(paths.size(), 2u);
  // The single point is written twice, so the path is a segment of zero length that still carries
  // the stitch.
  EXPECT_EQ(paths[0].get("d"), "M0 5 0 5");
  EXPECT_EQ(paths[0].get("velunda:trim_after"), "true");
  EXPECT_EQ(paths[1].get("d"), "M20 5 30 5");
}

// Checks the layer structure and the path attributes of the simple drawing with default arguments.
TEST(RenderStitchPlan, SimpleLayerGroupsAndPaths) {
  auto doc = load("<g id='layer1' inkscape:groupmode='layer'/>");
  StitchPlan plan;
  plan.add_color_block(block_of("..", ThreadColor("#ff0000")));
  // The second block holds stitches at 0, 10 and 20.
  plan.add_color_block(block_of("...", std::nullopt));  // no colour: black
  // Overwrites the middle stitch with fractional coordinates to check that they are written as
  // "2.5 0.125".
  plan.color_blocks[1].stitches[1] = Stitch(2.5, 0.125);

  host::Element layer = render_stitch_plan(doc->root(), plan);
  // The new layer is appended as the root's last child.
  EXPECT_EQ(layer, doc->root().last_child());
  EXPECT_EQ(layer.get("id"), STITCH_PLAN_LAYER_ID);
  EXPECT_EQ(layer.label(), "Stitch Plan");
  EXPECT_EQ(layer.get("inkscape:groupmode"), "layer");

  // One group per colour block; ids count from 0 and labels from 1.
  std::vector<host::Element> groups = layer.child_list();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].get("id"), "__color_block_0__");
  EXPECT_EQ(groups[0].label(), "color block 1");
  EXPECT_EQ(groups[1].get("id"), "__color_block_1__");
  EXPECT_EQ(groups[1].label(), "color block 2");

  std::vector<host::Element> first = paths_below(groups[0]);
  ASSERT_EQ(first.size(), 1u);
  // rfind at position 0 tests that the generated id starts with "object".
  EXPECT_EQ(first[0].get("id")->rfind("object", 0), 0u);
  EXPECT_EQ(first[0].get("style"),
            "stroke: #FF0000; stroke-width: 0.4; fill: none;stroke-linejoin: round;stroke-linecap: round;");
  EXPECT_EQ(first[0].get("d"), "M0 5 10 5");
  EXPECT_EQ(first[0].get("velunda:stroke_method"), "manual_stitch");
  // Stitch coordinates are pixels; the mm viewBox maps them back.
  host::Transform t = host::Transform::parse(first[0].get("transform", ""));
  // The stitch plan is in pixels and this root's user unit is a millimetre, so the path carries a
  // scale of 1 / PIXELS_PER_MM.
  EXPECT_TRUE(t.is_close(host::Transform::scale(1 / PIXELS_PER_MM), 1e-6)) << t.to_string();

  std::vector<host::Element> second = paths_below(groups[1]);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].get("d"), "M0 5 2.5 0.125 20 5");
  EXPECT_NE(second[0].get("style")->find("stroke: #000000;"), std::string::npos);
  EXPECT_NE(second[0].get("id"), first[0].get("id"));
  // A simple drawing must not create the realistic filter.
  EXPECT_FALSE(doc->get_element_by_id(REALISTIC_FILTER_ID));
}

// Checks the sixth argument as the stroke width, and that a white thread is drawn in its
// visible_on_white colour rather than as #FFFFFF.
TEST(RenderStitchPlan, LineWidthAndColourVisibleOnWhite) {
  auto doc = load("", "width='200' height='100'");
  StitchPlan plan;
  plan.add_color_block(block_of("..", ThreadColor("#ffffff")));
  // The third argument is false, so the drawing is simple.
  host::Element layer = render_stitch_plan(doc->root(), plan, false, true, true, 1.5);
  host::Element path = paths_below(layer.first_child())[0];
  std::string light = ThreadColor("#ffffff").visible_on_white().to_hex_str();
  EXPECT_NE(light, "#FFFFFF");
  EXPECT_EQ(
      path.get("style"),
      "stroke: " + light + "; stroke-width: 1.5; fill: none;stroke-linejoin: round;stroke-linecap: round;");
  // Without a viewBox stitch coordinates are the root's own.
  EXPECT_FALSE(path.has("transform"));
}

struct InstructionCase {
  const char* name;
  bool visual_commands;
};

class TrimsAndStops : public testing::TestWithParam<InstructionCase> {};

TEST_P(TrimsAndStops, GoToThePathBeforeEachBreakAndTheLastPath) {
  // true puts trims and stops as command symbols on the paths; false writes velunda attributes
  // instead.
  bool visual = GetParam().visual_commands;
  auto doc = load("");
  StitchPlan plan;
  // Trims between the three runs, then a trim and a stop at the end.
  plan.add_color_block(block_of("..tj..tj..ts"));
  // Trace of "..tj..tj..ts": points at 0 and 10, trim at 20, jump at 30, points at 40 and 50, trim
  // at 60, jump at 70, points at 80 and 90, trim at 100, stop at 110.
  host::Element layer = render_stitch_plan(doc->root(), plan, false, visual);
  std::vector<host::Element> paths = paths_below(layer.first_child());
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0].get("d"), "M0 5 10 5");
  EXPECT_EQ(paths[1].get("d"), "M40 5 50 5");
  EXPECT_EQ(paths[2].get("d"), "M80 5 90 5");

  // The last path carries both the stop and the trim; the names are sorted before comparing
  // because their order is not asserted.
  std::vector<std::vector<std::string>> expected = {{"trim"}, {"trim"}, {"stop", "trim"}};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (visual) {
      std::vector<std::string> names = command_names(paths[i]);
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, expected[i]) << i;
      EXPECT_FALSE(paths[i].has("velunda:trim_after"));
    } else {
      EXPECT_TRUE(command_names(paths[i]).empty()) << i;
      EXPECT_EQ(paths[i].get("velunda:trim_after"), "true") << i;
      // Only the third path, which is followed by the stop, carries stop_after.
      EXPECT_EQ(paths[i].has("velunda:stop_after"), i == 2) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TrimsAndStops,
                         testing::Values(InstructionCase{"symbols", true},
                                         InstructionCase{"attributes", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A colour change at the end of a block counts as neither a trim nor a stop.
TEST(RenderStitchPlan, BlockWithoutTrimOrStopGetsNoInstruction) {
  auto doc = load("");
  StitchPlan plan;
  plan.add_color_block(block_of("...c"));
  host::Element layer = render_stitch_plan(doc->root(), plan);
  std::vector<host::Element> paths = paths_below(layer.first_child());
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_TRUE(command_names(paths[0]).empty());
  // The colour block group holds nothing but that one path.
  EXPECT_EQ(layer.first_child().child_list().size(), 1u);
}

TEST(RenderStitchPlan, ReplacesAnEarlierPreviewLayerOrImage) {
  // An earlier preview that is an image with the preview id has to be replaced, not added to; the
  // unrelated group 'keep' must survive.
  auto doc = load("<image id='__velunda_stitch_plan__' width='10' height='10'/><g id='keep'/>");
  StitchPlan plan;
  plan.add_color_block(block_of(".."));
  render_stitch_plan(doc->root(), plan);
  // The second call uses realistic rendering and still leaves exactly one element with the preview
  // id.
  host::Element again = render_stitch_plan(doc->root(), plan, true);
  EXPECT_EQ(doc->xpath("//*[@id='__velunda_stitch_plan__']").size(), 1u);
  EXPECT_EQ(doc->get_element_by_id(STITCH_PLAN_LAYER_ID), again);
  EXPECT_TRUE(again.is(host::Tag::Group));
  EXPECT_TRUE(doc->get_element_by_id("keep"));
}

// ------------------------------------------------------------ realistic rendering

TEST(RenderStitchPlan, RealisticPathPerStitchWithFilter) {
  // A stale filter with the same id and a lone feFlood sits in defs, so the test can see it is
  // replaced and not reused.
  auto doc = load("<defs><filter id='realistic-stitch-filter'><feFlood/></filter></defs>");
  StitchPlan plan;
  // Runs {0, 10, 20} and {50, 60}: the trim at 30 ends the first run and the jump at 40 adds no
  // point, which gives three single stitch segments.
  plan.add_color_block(block_of("...tj..", ThreadColor("#3366cc")));
  host::Element layer = render_stitch_plan(doc->root(), plan, true);
  host::Element group = layer.first_child();
  EXPECT_EQ(group.get("id"), "__color_block_0__");
  std::vector<host::Element> paths = paths_below(group);
  ASSERT_EQ(paths.size(), 3u);  // two stitches, trim, one stitch
  // The realistic colour is the visible_on_white colour made darker, unlike the simple drawing,
  // which uses visible_on_white alone.
  std::string color = ThreadColor("#3366cc").visible_on_white().darker().to_hex_str();
  for (host::Element path : paths) {
    EXPECT_EQ(path.get("style"), "fill: " + color + "; stroke: none; filter: url(#realistic-stitch-filter);");
    EXPECT_TRUE(host::Transform::parse(path.get("transform", ""))
                    .is_close(host::Transform::scale(1 / PIXELS_PER_MM), 1e-6));
    EXPECT_FALSE(path.has("velunda:stroke_method"));
  }

  // The old filter is replaced by exactly one fresh one.
  std::vector<host::Element> filters = doc->xpath("//svg:filter");
  ASSERT_EQ(filters.size(), 1u);
  host::Element filter = filters[0];
  EXPECT_EQ(filter.parent(), doc->defs());
  EXPECT_EQ(filter.get("id"), REALISTIC_FILTER_ID);
  EXPECT_EQ(filter.get("style"), "color-interpolation-filters:sRGB");
  EXPECT_EQ(filter.get("inkscape:auto-region"), "false");
  std::vector<std::string> primitives;
  for (host::Element child : filter.children()) primitives.push_back(child.local_name());
  EXPECT_EQ(primitives,
            (std::vector<std::string>{"feGaussianBlur", "feSpecularLighting", "feComposite", "feComposite"}));
  host::Element lighting = filter.child_list()[1];
  // These attribute values must match exactly as strings.
  EXPECT_EQ(lighting.get("surfaceScale"), "4.29");
  EXPECT_EQ(lighting.first_child().local_name(), "feDistantLight");
  EXPECT_EQ(lighting.first_child().get("azimuth"), "154");
  EXPECT_EQ(filter.child_list()[3].get("operator"), "arithmetic");
  EXPECT_EQ(filter.child_list()[3].get("k3"), "1.2");
}

struct RealisticStitchCase {
  const char* name;
  Point start, end;
};

class RealisticStitch : public testing::TestWithParam<RealisticStitchCase> {};

// The thread shape lies centred on the stitch, along it, 0.2 mm shorter than
// it (never negative) plus the caps of 0.55 on each side, 1.6 across.
TEST_P(RealisticStitch, IsCentredAndTurnedAlongTheStitch) {
  const RealisticStitchCase& c = GetParam();
  host::Path path = host::Path::parse(realistic_stitch(c.start, c.end));
  Point direction = c.end - c.start;
  // Trace: the horizontal case is 20 px long, so its body is 20 − 0.2 · PIXELS_PER_MM; for the
  // tenth_of_a_mm case std::max clamps the body to 0.
  double shortened = std::max(0.0, direction.length() - 0.2 * PIXELS_PER_MM);
  // Undo the turn to measure along and across the stitch.
  double angle = std::atan2(direction.y, direction.x) * 180 / std::numbers::pi;
  Point center = (c.start + c.end).mul(0.5);
  // Moves the stitch centre to the origin and turns the stitch back to horizontal, so the bounding
  // box measures length and thickness directly.
  host::Path local =
      path.transformed(host::Transform::rotate(-angle) * host::Transform::translate(-center.x, -center.y));
  host::BoundingBox box = local.bounding_box();
  // 1.1 is the two caps of 0.55 together.
  EXPECT_NEAR(box.width(), shortened + 1.1, 1e-6);
  EXPECT_NEAR(box.height(), 1.6, 1e-6);
  EXPECT_NEAR(box.center().x, 0, 1e-6);
  // The box is centred along the stitch but sits off centre across it, by (1.4 − STITCH_HEIGHT) /
  // 2.
  EXPECT_NEAR(box.center().y, (1.4 - STITCH_HEIGHT) / 2, 1e-6);
}

// The diagonal case goes backwards, (−10, −15), so atan2 yields a negative angle and the turn has
// to be undone across the sign.
INSTANTIATE_TEST_SUITE_P(Cases, RealisticStitch,
                         testing::Values(RealisticStitchCase{"horizontal", {10, 20}, {30, 20}},
                                         RealisticStitchCase{"diagonal_backwards", {50, 50}, {40, 35}},
                                         RealisticStitchCase{"vertical", {0, 0}, {0, 7}},
                                         // Shorter than 0.2 mm: only the two end caps remain.
                                         RealisticStitchCase{
                                             "tenth_of_a_mm", {5, 5}, {5 + 0.1 * PIXELS_PER_MM, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RealisticStitch, LengthGoesIntoTheTemplate) {
  // An unturned stitch keeps the template's numbers up to the placement.
  host::Path path = host::Path::parse(realistic_stitch({0, 0.699}, {10 + 0.2 * PIXELS_PER_MM, 0.699}));
  host::Path expected = host::Path::parse(
      "M0,0l0.55,-0.1,-0.55,0.1c0.613,0,0.613,1.4,0,1.4l0.55,0.1,-0.55,-0.1h-10l-0.55,0.1,0.55,-0.1"
      "c-0.613,0,-0.613,-1.4,0,-1.4l-0.55,-0.1,0.55,0.1z");
  // The template's M0,0 sits 0.1 mm inside the stitch end, half of the shortening.
  expected = expected.transformed(host::Transform::translate(10 + 0.1 * PIXELS_PER_MM, 0));
  // End points are compared with a tolerance rather than path strings, so number formatting cannot
  // make the test fail.
  std::vector<host::Vector2d> a = path.end_points(), b = expected.end_points();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].x, b[i].x, 1e-6) << i;
    EXPECT_NEAR(a[i].y, b[i].y, 1e-6) << i;
  }
}

// ------------------------------------------------------------ reset

TEST(ResetStitchPlan, RestoresDimmedAndHiddenLayersButNotThoseHiddenBefore) {
  // 'before' is in invisible_layers, so it stays hidden; 'other' names no element in the document;
  // 'faint' has opacity 0.3 and is not touched by the lower_opacity reset.
  auto doc = load(
      "<g id='dim' inkscape:groupmode='layer' style='opacity:0.4'/>"
      "<g id='hid' inkscape:groupmode='layer' style='display:none'/>"
      "<g id='before' inkscape:groupmode='layer' style='display:none'/>"
      "<g id='faint' inkscape:groupmode='layer' style='opacity:0.3'/>"
      "<g id='__velunda_stitch_plan__' inkscape:groupmode='layer' velunda:layer_visibility='lower_opacity' "
      "velunda:invisible_layers='before,other' xmlns:velunda='http://velunda.org/namespace'/>");
  // With the default arguments the preview layer is removed as well.
  reset_stitch_plan(doc->root());
  EXPECT_FALSE(doc->get_element_by_id(STITCH_PLAN_LAYER_ID));
  // Existing style properties keep their place and missing ones are appended: 'dim' becomes
  // opacity:1;display:inline and 'hid' becomes display:inline;opacity:1.
  EXPECT_EQ(doc->get_element_by_id("dim").get("style"), "opacity:1;display:inline");
  EXPECT_EQ(doc->get_element_by_id("hid").get("style"), "display:inline;opacity:1");
  EXPECT_EQ(doc->get_element_by_id("before").get("style"), "display:none");
  EXPECT_EQ(doc->get_element_by_id("faint").get("style"), "opacity:0.3");
}

TEST(ResetStitchPlan, UnchangedVisibilityOnlyDeletesAndKeepingLeavesThePreview) {
  auto body = [](const std::string& visibility) {
    return "<g id='hid' inkscape:groupmode='layer' style='display:none'/>"
           "<g id='__velunda_stitch_plan__' inkscape:groupmode='layer' " +
           visibility + " xmlns:velunda='http://velunda.org/namespace'/>";
  };
  // With no layer_visibility attribute, reset only deletes the preview and leaves hidden layers
  // hidden.
  auto unchanged = load(body(""));
  reset_stitch_plan(unchanged->root());
  EXPECT_FALSE(unchanged->get_element_by_id(STITCH_PLAN_LAYER_ID));
  EXPECT_EQ(unchanged->get_element_by_id("hid").get("style"), "display:none");

  auto kept = load(body("velunda:layer_visibility='hidden'"));
  // false keeps the preview layer, but the layers it hid are still shown again.
  reset_stitch_plan(kept->root(), false);
  EXPECT_TRUE(kept->get_element_by_id(STITCH_PLAN_LAYER_ID));
  EXPECT_EQ(kept->get_element_by_id("hid").get("style"), "display:inline;opacity:1");

  // Without any preview layer, reset changes nothing.
  auto none = load("<g id='hid' inkscape:groupmode='layer' style='display:none'/>");
  reset_stitch_plan(none->root());
  EXPECT_EQ(none->get_element_by_id("hid").get("style"), "display:none");
}
