// Element discovery: the node walk, classification into element types,
// placeholder elements, markers and patterns.
#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "elements/discovery.hpp"
#include "elements/element_types.hpp"
#include "elements/placeholders.hpp"
#include "marker.hpp"
#include "patterns.hpp"

using namespace velunda;
using velunda::testing::PolylineElement;
using velunda::testing::svg_document;

namespace {

// Collects each node's id in walk order, with "" for a node that has none.
std::vector<std::string> ids(const std::vector<host::Element>& nodes) {
  std::vector<std::string> out;
  for (auto n : nodes) out.push_back(n.get("id", ""));
  return out;
}

// Collects the type name of each element in list order.
std::vector<std::string> types(const ElementList& elements) {
  std::vector<std::string> out;
  for (const auto& e : elements) out.push_back(e->type_name());
  return out;
}

// Installs test element types for fills and strokes while alive.
class TestTypes {
 public:
  // Copies the whole global element type table, then replaces the fill and stroke factories with
  // PolylineElement subclasses that report the names FillStitch and Stroke. This lets
  // classification be checked by name.
  TestTypes() : saved_(element_types()) {
    struct Fill : PolylineElement {
      using PolylineElement::PolylineElement;
      std::string type_name() const override { return "FillStitch"; }
    };
    struct StrokeType : PolylineElement {
      using PolylineElement::PolylineElement;
      std::string type_name() const override { return "Stroke"; }
    };
    element_types().fill = [](host::Element n) { return std::make_unique<Fill>(n); };
    element_types().stroke = [](host::Element n) { return std::make_unique<StrokeType>(n); };
  }
  // Restores the full saved table, so tests that run later see the original factories.
  ~TestTypes() { element_types() = saved_; }

 private:
  ElementTypes saved_;
};

// Mixes stitchable paths with nodes the walk must skip: defs content, a hidden group, a connector,
// an image and a text, a flowed text, symbol, pattern and marker contents, a marked path and a
// comment.
const char* WALK_DOCUMENT =
    "<defs><path id='in_defs' d='M 0 0 L 1 1'/></defs>"
    "<g id='layer1' inkscape:groupmode='layer'>"
    "  <g id='group'><path id='a' d='M 0 0 L 1 1'/><path id='b' d='M 0 0 L 2 2'/></g>"
    "  <g id='hidden' style='display:none'><path id='h' d='M 0 0 L 1 1'/></g>"
    "  <path id='c' d='M 0 0 L 3 3'/>"
    "  <path id='connector' inkscape:connector-type='polyline' d='M 0 0 L 3 3'/>"
    "  <image id='img' width='10' height='10'/><text id='txt' x='1' y='1'>T</text>"
    // Drawn by no viewer in place: a flowed text's frame, a symbol's and a
    // pattern's contents outside defs.
    "  <flowRoot id='flow'><flowRegion id='region'><rect id='frame' width='9' height='9'/></flowRegion>"
    "<flowPara id='para'>Hi</flowPara></flowRoot>"
    "  <symbol id='sym'><path id='in_symbol' d='M 0 0 L 1 1'/></symbol>"
    "  <pattern id='pat'><rect id='in_pattern' width='1' height='1'/></pattern>"
    "  <marker id='mark'><path id='in_marker' d='M 0 0 L 1 1'/></marker>"
    "  <path id='marked' style='marker-start:url(#velunda-pattern-marker)' d='M 0 0 L 5 5'/>"
    "</g>"
    "<!-- comment -->"
    "<rect id='top' width='5' height='5'/>";

}  // namespace

// Only a, b, c and top come back. Everything else in the document is skipped, while top is still
// found outside the layer.
TEST(NodeWalk, WholeDocumentInDocumentOrder) {
  auto doc = svg_document(WALK_DOCUMENT);
  EXPECT_EQ(ids(iterate_nodes(doc->root())), (std::vector<std::string>{"a", "b", "c", "top"}));
}

TEST(NodeWalk, SelectedGroupGivesItsDescendantsAndSelectedPathOnlyItself) {
  auto doc = svg_document(WALK_DOCUMENT);
  // A selected group stands for its visible descendants, in document order.
  EXPECT_EQ(ids(iterate_nodes(doc->root(), std::vector<host::Element>{doc->get_element_by_id("group")})),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ids(iterate_nodes(doc->root(), std::vector<host::Element>{doc->get_element_by_id("b")})),
            (std::vector<std::string>{"b"}));
  // A hidden group hides its descendants even when they are selected.
  EXPECT_TRUE(iterate_nodes(doc->root(), std::vector<host::Element>{doc->get_element_by_id("h")}).empty());
}

// The walk keeps its own stack: objects at the deepest nesting a document
// may have are found, in order, without deep recursion.
TEST(NodeWalk, DeeplyNestedGroups) {
  std::string body = "<path id='first' d='M 0,0 H 5 V 5 Z' style='fill:red'/>";
  // Kept below host::MAX_NESTING_DEPTH, so the nested document can still be built.
  const std::size_t levels = host::MAX_NESTING_DEPTH - 3;
  for (std::size_t i = 0; i < levels; ++i) body += "<g>";
  body += "<path id='deep' d='M 0,0 H 5 V 5 Z' style='fill:red'/>";
  for (std::size_t i = 0; i < levels; ++i) body += "</g>";
  body += "<path id='last' d='M 0,0 H 5 V 5 Z' style='fill:red'/>";
  auto doc = svg_document(body);
  // The walk must return to the outer level after the deepest path and still find `last`.
  EXPECT_EQ(ids(iterate_nodes(doc->root())), (std::vector<std::string>{"first", "deep", "last"}));
}

// The third argument turns on troubleshooting, which adds the image, the text, the flowed text and
// the marked path in document order. Defs, the hidden group, the connector and the symbol, pattern
// and marker contents stay out.
TEST(NodeWalk, TroubleshootAddsImagesTextsAndMarkers) {
  auto doc = svg_document(WALK_DOCUMENT);
  EXPECT_EQ(ids(iterate_nodes(doc->root(), std::nullopt, true)),
            (std::vector<std::string>{"a", "b", "c", "img", "txt", "flow", "marked", "top"}));
}

// u1 uses the ignore-layer symbol, so all of L1 is dropped. Connector conn joins u2, which uses
// the ignore-object symbol, to `ignored`, so that path drops out. The commands and the connector
// themselves are never stitched, leaving only p.
TEST(NodeWalk, IgnoreLayerAndIgnoreObjectCommands) {
  auto doc = svg_document(
      "<defs><symbol id='velunda_ignore_layer'/><symbol id='velunda_ignore_object'/></defs>"
      "<g id='L1' inkscape:groupmode='layer'><use id='u1' xlink:href='#velunda_ignore_layer'/>"
      "<path id='skipped' d='M 0 0 L 1 1'/></g>"
      "<g id='L2' inkscape:groupmode='layer'><path id='p' d='M 0 0 L 1 1'/>"
      "<path id='ignored' d='M 0 0 L 1 1'/>"
      "<g><path id='conn' d='M 0 0 L 1 1' inkscape:connection-start='#u2' inkscape:connection-end='#ignored'/>"
      "<use id='u2' xlink:href='#velunda_ignore_object' x='0' y='0'/></g></g>");
  EXPECT_EQ(ids(iterate_nodes(doc->root())), (std::vector<std::string>{"p"}));
}

TEST(Classification, FillAndStrokeOrderAndSpecialCases) {
  // Active until the end of this test, when the destructor puts the real factories back.
  TestTypes installed;
  auto doc = svg_document(
      "<path id='both' d='M 0 0 L 10 0 L 10 10 Z' style='fill:red;stroke:blue'/>"
      "<path id='stroke_first' velunda:stroke_first='true' d='M 0 0 L 10 0 L 10 10 Z' style='fill:red;stroke:blue'/>"
      "<path id='transparent' d='M 0 0 L 10 0 L 10 10 Z' style='fill:red;fill-opacity:0'/>"
      "<path id='default_fill' d='M 0 0 L 10 0 L 10 10 Z'/>"
      "<path id='satin_one_subpath' velunda:satin_column='true' d='M 0 0 L 10 0' style='fill:none;stroke:blue'/>"
      "<path id='empty' d='' style='stroke:blue'/>"
      "<path id='hidden' d='M 0 0 L 1 0' style='display:none;stroke:blue'/>"
      "<path id='marked' d='M 0 0 L 1 0' style='stroke:blue;marker-start:url(#velunda-guide-line-marker)'/>"
      "<image id='img' x='10' y='20' width='10' height='10'/><text id='txt' x='1' y='1'>T</text>"
      "<path id='satin' velunda:satin_column='true' d='M 0 0 L 10 0 M 0 5 L 10 5' style='fill:none;stroke:blue'/>");
  // Classifies one node by id and returns the type names in the order they were produced.
  auto of = [&](const char* id) { return types(node_to_elements(doc->get_element_by_id(id))); };
  using V = std::vector<std::string>;
  // A node with both fill and stroke yields the fill first.
  EXPECT_EQ(of("both"), (V{"FillStitch", "Stroke"}));
  // stroke_first reverses that order.
  EXPECT_EQ(of("stroke_first"), (V{"Stroke", "FillStitch"}));
  // A fully transparent fill gives no element.
  EXPECT_EQ(of("transparent"), V{});
  // A path with no style still gets a fill.
  EXPECT_EQ(of("default_fill"), (V{"FillStitch"}));
  // A satin column with a single subpath is stitched as a plain stroke.
  EXPECT_EQ(of("satin_one_subpath"), (V{"Stroke"}));
  // An empty d gives an EmptyDObject placeholder rather than nothing.
  EXPECT_EQ(of("empty"), (V{"EmptyDObject"}));
  EXPECT_EQ(of("hidden"), V{});
  // The guide-line marker turns the path into a MarkerObject instead of stitching it.
  EXPECT_EQ(of("marked"), (V{"MarkerObject"}));
  EXPECT_EQ(of("img"), (V{"ImageObject"}));
  EXPECT_EQ(of("txt"), (V{"TextObject"}));
  // Two subpaths make a real satin column.
  EXPECT_EQ(of("satin"), (V{"SatinColumn"}));
  // A type the table lacks becomes a clear placeholder, not a silent drop.
  ElementTypes saved = element_types();
  // With the satin factory removed, the node still has to come back as something.
  element_types().satin = nullptr;
  auto satin = node_to_elements(doc->get_element_by_id("satin"));
  // Restored before the asserts, because a failing ASSERT returns from the test and would
  // otherwise leave the table altered.
  element_types() = saved;
  ASSERT_EQ(types(satin), (V{"SatinColumn"}));
  // The placeholder carries the missing type's name but is never valid, so the problem cannot pass
  // unnoticed.
  EXPECT_FALSE(satin[0]->is_valid());
}

TEST(Placeholders, WarningsCarryTheirPositions) {
  auto doc = svg_document(
      "<path id='empty' d='' inkscape:label='Nothing'/>"
      "<g transform='translate(100,0)'><image id='img' x='10' y='20' width='10' height='10'/></g>");
  auto empty = node_to_elements(doc->get_element_by_id("empty"));
  auto warnings = empty[0]->validation_warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0]->name(), "Empty Path");
  // The empty path has no geometry, so its warning sits at the origin.
  EXPECT_EQ(warnings[0]->position, Point(0, 0));
  EXPECT_EQ(warnings[0]->label, "Nothing");
  EXPECT_EQ(warnings[0]->kind(), ValidationMessage::Kind::object_type_warning);
  auto img = node_to_elements(doc->get_element_by_id("img"));
  auto image_warnings = img[0]->validation_warnings();
  // The image's centre (15, 25) is moved by the group's translate(100,0) to (115, 25).
  EXPECT_EQ(image_warnings[0]->position, Point(115, 25));
  // An image placeholder produces no stitches.
  EXPECT_TRUE(img[0]->to_stitch_groups(nullptr, nullptr).empty());
}

TEST(Markers, SetMarkerAddsDefinitionOnce) {
  auto doc = svg_document("<g><path id='a' d='M 0 0 L 1 1'/><path id='b' d='M 0 0 L 2 2'/></g>");
  // Both paths ask for the same marker, so the definition must be added only once.
  set_marker(doc->get_element_by_id("a"), "start", "pattern");
  set_marker(doc->get_element_by_id("b"), "start", "pattern");
  EXPECT_TRUE(has_marker(doc->get_element_by_id("a")));
  // The second argument limits the check to the named marker types, and this path has only the
  // pattern marker.
  EXPECT_FALSE(has_marker(doc->get_element_by_id("a"), {"guide-line"}));
  EXPECT_EQ(doc->xpath("//svg:marker[@id='velunda-pattern-marker']").size(), 1u);
  // The added definition gets a marker width of 0.1.
  EXPECT_EQ(doc->get_element_by_id("velunda-pattern-marker").get("markerWidth"), "0.1");
  EXPECT_TRUE(is_grouped_with_marker(doc->get_element_by_id("b")));
}

// The pattern's two vertical lines cross the 0–20 line at x = 15 and x = 5. The crossings are
// inserted by distance from the preceding stitch (0, 0), so 5 comes before 15 even though the path
// lists 15 first.
TEST(Patterns, StrokePatternInsertsCrossingsNearestFirst) {
  auto doc = svg_document(
      "<g><path id='line' d='M 0 0 L 20 0' style='stroke:red'/>"
      "<path id='pattern' d='M 15 -5 L 15 5 M 5 -5 L 5 5' "
      "style='stroke:blue;fill:none;marker-start:url(#velunda-pattern-marker)'/></g>");
  StitchGroup g;
  g.add_stitch(Point(0, 0));
  g.add_stitch(Point(20, 0));
  std::vector<StitchGroup> groups{g};
  apply_patterns(groups, doc->get_element_by_id("line"));
  // Two original stitches plus two crossings.
  ASSERT_EQ(groups[0].stitches.size(), 4u);
  EXPECT_EQ(groups[0].stitches[1].position(), Point(5, 0));
  EXPECT_EQ(groups[0].stitches[2].position(), Point(15, 0));
  // The inserted points are tagged so later steps can tell them apart.
  EXPECT_TRUE(groups[0].stitches[1].has_tag("pattern_point"));
}

// The pattern rectangle spans x 5–25 and y −5 to 5. The stitches at 10, 15 and 20 fall inside it
// and are removed, while 0, 30 and 40 lie outside and stay.
TEST(Patterns, FillPatternOpensHolesButKeepsRowEnds) {
  auto doc = svg_document(
      "<g><path id='fill' d='M 0 0 L 30 0 L 30 30 Z' style='fill:red'/>"
      "<path id='pattern' d='M 5 -5 L 25 -5 L 25 5 L 5 5 Z' "
      "style='fill:blue;marker-start:url(#velunda-pattern-marker)'/></g>");
  StitchGroup g;
  for (double x : {0.0, 10.0, 15.0, 20.0, 30.0}) g.add_stitch(Point(x, 0));
  Stitch row_start(Point(12, 1));
  row_start.add_tag("fill_row_start");
  // (12, 1) lies inside the hole, but its fill_row_start tag keeps it, so the row still begins
  // where it should.
  g.add_stitch(row_start);
  g.add_stitch(Point(40, 0));
  std::vector<StitchGroup> groups{g};
  apply_patterns(groups, doc->get_element_by_id("fill"));
  std::vector<Point> kept;
  for (const auto& s : groups[0].stitches) kept.push_back(s.position());
  EXPECT_EQ(kept, (std::vector<Point>{{0, 0}, {30, 0}, {12, 1}, {40, 0}}));
}
