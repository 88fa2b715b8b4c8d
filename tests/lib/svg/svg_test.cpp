// The SVG vocabulary: parameter attributes, units, the viewBox mapping and
// node transforms, correction transforms, symbols pointing upwards, guides.
#include <gtest/gtest.h>

#include <cmath>

#include "exceptions.hpp"
#include "host/document.hpp"
#include "svg/document.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "svg/units.hpp"

using namespace velunda;

namespace {

// Unlike the rendering tests, the root attributes are required; an empty string gives a root with
// no size and no viewBox.
std::unique_ptr<host::Document> load(const std::string& body, const std::string& root_attrs) {
  register_velunda_namespace();
  return host::Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
      "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
      "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' " +
      root_attrs + ">" + body + "</svg>");
}

// Compares the six coefficients in SVG matrix(a, b, c, d, e, f) order, each within 1e-9.
void expect_transform(const host::Transform& t, std::array<double, 6> m) {
  EXPECT_NEAR(t.a, m[0], 1e-9);
  EXPECT_NEAR(t.b, m[1], 1e-9);
  EXPECT_NEAR(t.c, m[2], 1e-9);
  EXPECT_NEAR(t.d, m[3], 1e-9);
  EXPECT_NEAR(t.e, m[4], 1e-9);
  EXPECT_NEAR(t.f, m[5], 1e-9);
}

}  // namespace

TEST(VelundaAttribs, HoldsTheParameterNamesInOrder) {
  // The list holds 120 parameter names in a fixed order; at() maps a name to its velunda-prefixed
  // attribute and throws std::out_of_range for unknown names.
  ASSERT_EQ(VELUNDA_ATTRIBS.size(), 120u);
  EXPECT_EQ(VELUNDA_ATTRIBS.items().front().first, "min_stitch_length_mm");
  EXPECT_EQ(VELUNDA_ATTRIBS.items()[15].first, "angle");
  EXPECT_EQ(VELUNDA_ATTRIBS.items().back().first, "sew_stack");
  EXPECT_EQ(VELUNDA_ATTRIBS.at("row_spacing_mm"), "velunda:row_spacing_mm");
  EXPECT_FALSE(VELUNDA_ATTRIBS.contains("no_such_param"));
  EXPECT_THROW(VELUNDA_ATTRIBS.at("no_such_param"), std::out_of_range);
}

TEST(VelundaNamespace, WrittenDocumentsCarryThePrefix) {
  auto doc = load("<path id='p' d='M 0 0 L 1 1'/>", "");
  // Setting a prefixed attribute is enough for the serialized text to declare the velunda
  // namespace on the root.
  doc->get_element_by_id("p").set(VELUNDA_ATTRIBS.at("angle"), "30");
  std::string text = doc->to_string();
  EXPECT_NE(text.find("xmlns:velunda=\"" + std::string(VELUNDA_NAMESPACE_URI) + "\""), std::string::npos);
  EXPECT_NE(text.find("velunda:angle=\"30\""), std::string::npos) << text;
  EXPECT_EQ(find_elements(doc->root(), "//*[@velunda:angle]").size(), 1u);
}

TEST(Units, ParseLengthWithUnits) {
  // A bare number is read as pixels.
  EXPECT_EQ(parse_length_with_units("12"), std::make_pair(12.0, std::string("px")));
  EXPECT_EQ(parse_length_with_units("2.5mm"), std::make_pair(2.5, std::string("mm")));
  EXPECT_NEAR(convert_length("1in"), 96.0, 1e-12);
  EXPECT_NEAR(convert_length("10mm"), 10 * PIXELS_PER_MM, 1e-9);
  // try and FAIL are used instead of EXPECT_THROW so the exact message text can be checked.
  try {
    parse_length_with_units("3furlongs");
    FAIL();
  } catch (const VelundaException& e) {
    EXPECT_STREQ(e.what(), "parseLengthWithUnits: unknown unit 3furlongs");
  }
}

struct ViewboxCase {
  const char* attrs;
  std::array<double, 6> expected;
};

class ViewboxTransform : public ::testing::TestWithParam<ViewboxCase> {};

TEST_P(ViewboxTransform, MapsViewBoxOntoPage) {
  auto doc = load("", GetParam().attrs);
  expect_transform(get_viewbox_transform(doc->root()), GetParam().expected);
}

// Traces: A4 is 210 mm across 210 units, so each unit is 3.779528 px; width 200 over 100 gives 2
// and height 50 over 100 gives 0.5, meet takes 0.5 and slice takes 2; a viewBox origin of (10, 20)
// at scale 2 moves by (−20, −40).
INSTANTIATE_TEST_SUITE_P(
    Roots, ViewboxTransform,
    ::testing::Values(
        // A4 in millimetres: six-decimal scale, no translation.
        ViewboxCase{"width='210mm' height='297mm' viewBox='0 0 210 297'", {3.779528, 0, 0, 3.779528, 0, 0}},
        // No width and height: the size comes from the viewBox.
        ViewboxCase{"viewBox='0 0 100 50'", {1, 0, 0, 1, 0, 0}},
        // "none" keeps unequal factors.
        ViewboxCase{"width='200' height='50' viewBox='0 0 100 100' preserveAspectRatio='none'",
                    {2, 0, 0, 0.5, 0, 0}},
        // meet takes the smaller factor, slice the larger.
        ViewboxCase{"width='200' height='50' viewBox='0 0 100 100'", {0.5, 0, 0, 0.5, 0, 0}},
        ViewboxCase{"width='200' height='50' viewBox='0 0 100 100' preserveAspectRatio='xMinYMin slice'",
                    {2, 0, 0, 2, 0, 0}},
        // The viewBox origin lands on the page origin.
        ViewboxCase{"width='200' height='200' viewBox='10,20,100,100'", {2, 0, 0, 2, -20, -40}},
        // A viewBox of zeros: translation only, no division by zero.
        ViewboxCase{"width='200' height='200' viewBox='0 0 0 0'", {1, 0, 0, 1, 0, 0}},
        // Both 100%: the viewBox size is the page size.
        ViewboxCase{"width='100%' height='100%' viewBox='0 0 300 100'", {1, 0, 0, 1, 0, 0}}));

// Trace for p: translate(1,1), then scale(2), then the layer's translate(10,0) gives scale 2 and
// offset (12, 2), all times the viewBox scale s; the defs translate(50,50) is ignored for d, and
// sp under the symbol keeps only its own translate(0,3).
TEST(NodeTransform, GroupsAndLayersComposeDefsAndSymbolsDoNot) {
  auto doc = load(
      "<g id='layer' inkscape:groupmode='layer' transform='translate(10,0)'>"
      "<g id='g' transform='scale(2)'><path id='p' transform='translate(1,1)' d='M0 0'/></g></g>"
      "<defs transform='translate(50,50)'><path id='d' transform='translate(1,0)' d='M0 0'/></defs>"
      "<symbol id='s'><path id='sp' transform='translate(0,3)' d='M0 0'/></symbol>",
      "width='20mm' height='20mm' viewBox='0 0 20 20'");
  // The same rounded mm-to-px scale as the A4 viewBox case, since this root also maps 20 mm onto
  // 20 units.
  double s = 3.779528;
  expect_transform(get_node_transform(doc->get_element_by_id("p")), {2 * s, 0, 0, 2 * s, 12 * s, 2 * s});
  expect_transform(get_node_transform(doc->get_element_by_id("d")), {s, 0, 0, s, s, 0});
  expect_transform(get_node_transform(doc->get_element_by_id("sp")), {s, 0, 0, s, 0, 3 * s});
  expect_transform(get_node_transform(doc->root()), {s, 0, 0, s, 0, 0});
}

TEST(CorrectionTransform, UndoesTheParentsMappingForNewNodes) {
  auto doc = load("<g id='g' transform='translate(5,7) rotate(30)'><path id='p' d='M0 0'/></g><path id='top' d='M 0 0'/>",
                  "width='20mm' height='20mm' viewBox='0 0 20 20'");
  host::Element top = doc->get_element_by_id("top");
  // Directly under the root: the inverse viewbox transform.
  host::Transform t = correction_transform(top);
  // Directly under the root, the only mapping to undo is the viewBox.
  host::Transform expected = get_viewbox_transform(doc->root()).inverse();
  EXPECT_TRUE(t.is_close(expected, 1e-9));
  // A point in stitch coordinates placed with the correction transform lands
  // on itself after the node transform of its parent.
  host::Element p = doc->get_element_by_id("p");
  // The group's translate and rotate, together with the viewBox, are cancelled exactly.
  host::Transform roundtrip = get_node_transform(p.parent()) * correction_transform(p);
  EXPECT_TRUE(roundtrip.is_identity(1e-9));
  // With true the correction also undoes the node's own transform, so it works on the parent
  // itself.
  EXPECT_TRUE((get_node_transform(p.parent()) * correction_transform(p.parent(), true)).is_identity(1e-9));
  EXPECT_EQ(get_correction_transform(top).rfind("matrix(", 0), 0u);
}

TEST(PointUpwards, SymbolInRotatedScaledGroupEndsUnrotatedAtScaleTwo) {
  auto doc = load("<g transform='rotate(30) scale(2)'><use id='u' x='4' y='6' xlink:href='#sym'/></g>"
                  "<symbol id='sym'><path d='M0 0 L1 0'/></symbol>",
                  "");
  host::Element use = doc->get_element_by_id("u");
  host::Vector2d before = use.composed_transform().apply(4, 6);
  // The use's x and y are folded into its transform, and the rotation of the group is undone while
  // its scale is kept.
  point_upwards(use);
  EXPECT_FALSE(use.has("x"));
  EXPECT_FALSE(use.has("y"));
  host::Transform total = use.composed_transform();
  // The linear part is scale 2 with no rotation, and the origin stays where (4, 6) was before.
  expect_transform(total.linear(), {2, 0, 0, 2, 0, 0});
  host::Vector2d after = total.apply(0, 0);
  EXPECT_NEAR(after.x, before.x, 1e-9);
  EXPECT_NEAR(after.y, before.y, 1e-9);
}

TEST(Guides, PositionFromPageBottomDirectionSwapped) {
  auto doc = load(
      "<sodipodi:namedview inkscape:document-units='mm'>"
      "<sodipodi:guide position='10,20' orientation='0,1' inkscape:label='axis'/>"
      "<sodipodi:guide position='5,5' orientation='1,0'/></sodipodi:namedview>",
      "width='100mm' height='100mm' viewBox='0 0 100 100'");
  // The page is 100 mm tall, so a guide at y = 20 from the bottom lies 80 mm from the top, in
  // pixels; orientation (0, 1) becomes direction (1, 0).
  auto guides = get_guides(doc->root());
  ASSERT_EQ(guides.size(), 2u);
  EXPECT_EQ(guides[0].label, "axis");
  EXPECT_DOUBLE_EQ(guides[0].position.x, 10);
  EXPECT_NEAR(guides[0].position.y, 80 * PIXELS_PER_MM, 1e-6);
  EXPECT_EQ(guides[0].direction, Point(1, 0));
  EXPECT_EQ(guides[1].direction, Point(0, 1));
  // A guide without a label gets an empty label.
  EXPECT_EQ(guides[1].label, "");
}

TEST(Guides, NoNamedViewNoGuides) {
  auto doc = load("", "");
  EXPECT_TRUE(get_guides(doc->root()).empty());
}

TEST(DocumentUtilities, UniqueIdsAndCopies) {
  auto doc = load("<path id='path1' d='M0 0' style='fill:red'><title>t</title></path>", "");
  // The id must start with "path" and avoid both the existing path1 and path2 from the extra list.
  std::string id = generate_unique_id(doc->root(), "path", {"path2"});
  EXPECT_EQ(id.rfind("path", 0), 0u);
  EXPECT_NE(id, "path1");
  EXPECT_NE(id, "path2");
  // The copy keeps attributes such as style but drops child nodes such as title.
  host::OwnedElement copy = copy_no_children(doc->get_element_by_id("path1"));
  EXPECT_EQ(copy->get("style", ""), "fill:red");
  EXPECT_FALSE(copy->first_child());
}

#include "svg/clip.hpp"
#include "svg/flatten.hpp"

TEST(Flatten, StraightSegmentsKeepTheirPointsCurvesStayWithinTolerance) {
  // The third argument is the flattening tolerance; each subpath becomes its own point list.
  auto lines = flatten_path(host::Path::parse("M 0 0 L 10 0 L 10 10 M 20 20 C 20 30 30 30 30 20"),
                            host::Transform(), 0.05);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}}));
  ASSERT_GT(lines[1].size(), 4u);
  EXPECT_EQ(lines[1].front(), Point(20, 20));
  EXPECT_EQ(lines[1].back(), Point(30, 20));
  // The curve's top (t = 0.5) is at y = 27.5; the polyline comes close to it.
  double top = 0;
  for (const auto& p : lines[1]) top = std::max(top, p.y);
  EXPECT_NEAR(top, 27.5, 0.05);
}

TEST(Flatten, DegenerateAndHugeCurvesTerminate) {
  // An all-zero curve and one with control points near 1e300 must both finish, and the second
  // produces at most 1001 points.
  auto lines = flatten_path(host::Path::parse("M 0 0 C 0 0 0 0 0 0 M 0 0 C 1e300 0 -1e300 0 1 1"), host::Transform());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_LE(lines[1].size(), 1001u);
}

TEST(ClipPath, ShellAndHolesFromTheClipOutline) {
  auto doc = load(
      "<defs><clipPath id='c'><path d='M 0 0 H 100 V 100 H 0 Z M 40 40 H 60 V 60 H 40 Z'/></clipPath></defs>"
      "<path id='p' clip-path='url(#c)' d='M 0 0 L 1 1'/><path id='q' d='M 0 0'/>",
      "");
  auto region = get_clip_path(doc->get_element_by_id("p"));
  ASSERT_TRUE(region.has_value());
  // The inner square is a hole: 100 × 100 − 20 × 20 = 9600.
  EXPECT_NEAR(region->area(), 100 * 100 - 20 * 20, 1e-6);
  // A node without clip-path gives no region.
  EXPECT_FALSE(get_clip_path(doc->get_element_by_id("q")).has_value());
}

TEST(ClipPath, NodeAndGroupRegionsIntersect) {
  auto doc = load(
      "<defs><clipPath id='a'><rect x='0' y='0' width='60' height='60'/></clipPath>"
      "<clipPath id='b'><rect x='30' y='30' width='60' height='60'/></clipPath></defs>"
      "<g id='g' clip-path='url(#b)'><path id='p' clip-path='url(#a)' d='M 0 0 L 1 1'/></g>",
      "");
  auto region = get_clip_path(doc->get_element_by_id("p"));
  ASSERT_TRUE(region.has_value());
  // The squares a (0–60) and b (30–90) overlap in 30 × 30 = 900.
  EXPECT_NEAR(region->area(), 30 * 30, 1e-6);
  // get_clips returns only b, the group's clip, and not a, the node's own clip.
  auto clips = get_clips(doc->get_element_by_id("p"));
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].get_id(), "b");
}

TEST(ClipPath, TrianglesOfThreePointsGiveNoRegionAndHiddenPowerclipIsIgnored) {
  auto doc = load(
      "<defs><clipPath id='t'><path d='M 0 0 L 10 0 L 0 10'/></clipPath>"
      "<clipPath id='r'><rect width='10' height='10'/></clipPath>"
      "<inkscape:path-effect id='pe' effect='powerclip' hide_clip='true'/></defs>"
      "<path id='p' clip-path='url(#t)' d='M 0 0 L 1 1'/>"
      "<path id='h' clip-path='url(#r)' inkscape:path-effect='#pe' d='M 0 0 L 1 1'/>",
      "");
  // The clip path of three points yields no region, and the node under a powerclip with hide_clip
  // set also yields none.
  EXPECT_FALSE(get_clip_path(doc->get_element_by_id("p")).has_value());
  EXPECT_FALSE(get_clip_path(doc->get_element_by_id("h")).has_value());
}
