// Command symbols: the structure of attached and free-standing commands,
// finding them again in stitch coordinates, parse failures, cloning and
// re-orienting symbols.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "commands.hpp"
#include "commands_test_support.hpp"
#include "exceptions.hpp"
#include "host/path.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"

using namespace velunda;
using namespace velunda::test;

namespace {

// A square path inside a layer and a group with transforms, in a document
// whose viewBox maps 1 user unit to 2 px: every coordinate system differs.
constexpr const char* TRANSFORMED =
    "<g id='layer1' inkscape:groupmode='layer' transform='translate(10,20)'>"
    "  <g id='group' transform='rotate(30) scale(2)'>"
    "    <path id='square' d='M 0,0 H 20 V 20 H 0 Z' style='fill:#ff0000'/>"
    "  </g>"
    "</g>";
constexpr const char* DOUBLE_SIZE = "width='400' height='400' viewBox='0 0 200 200'";

// The node's outline in stitch coordinates as a polygon.
geos::Geometry stitch_shape(host::Element node) {
  // Only the end points of segments are used, which is exact for the straight-edged shapes in
  // these tests.
  std::vector<geos::Coord> ring;
  for (const auto& p : apply_transforms(node.path(), node).end_points()) ring.push_back({p.x, p.y});
  return geos::Geometry::polygon(ring);
}

}  // namespace

TEST(AddCommands, BuildsGroupConnectorAndSymbolInStitchCoordinates) {
  auto doc = load_svg(TRANSFORMED, DOUBLE_SIZE);
  host::Element square = doc->get_element_by_id("square");
  geos::Geometry shape = stitch_shape(square);
  // The requested symbol position, given in stitch coordinates.
  Point pos{-40, 30};

  // Passing a position places the single symbol exactly there; without one, add_commands picks the
  // positions itself, as the spreading test below checks.
  auto groups = add_commands(square, shape, {"trim"}, pos);
  ASSERT_EQ(groups.size(), 1u);
  host::Element group = groups[0];
  // The command group is inserted right after its target.
  EXPECT_EQ(square.next_sibling(), group);
  EXPECT_TRUE(group.id()->starts_with("command_group"));
  EXPECT_EQ(group.label(), "Velunda Command: Trim thread after sewing this object");
  // The group carries the target's correction transform, so the plain x and y written into its
  // children (-40 and 30 below) read as stitch coordinates despite the layer, group and viewBox
  // transforms.
  EXPECT_EQ(group.get("transform", ""), get_correction_transform(square));

  auto children = group.child_list();
  ASSERT_EQ(children.size(), 2u);
  // Order matters here: the connector comes first, the use second.
  host::Element connector = children[0], use = children[1];
  EXPECT_TRUE(connector.id()->starts_with("command_connector"));
  EXPECT_EQ(connector.get("style", ""),
            "fill:none;stroke:#000000;stroke-width:1;stroke-opacity:0.5;vector-effect: non-scaling-stroke;"
            "-inkscape-stroke: hairline;");
  // The connector starts at the use and ends at the target; these references are what
  // find_commands follows to get back to the command.
  EXPECT_EQ(connector.get(CONNECTION_START, ""), "#" + *use.id());
  EXPECT_EQ(connector.get(CONNECTION_END, ""), "#square");
  EXPECT_EQ(connector.get(CONNECTOR_TYPE, ""), "polyline");
  EXPECT_EQ(connector.label(), "connector");
  // The path's first point is the symbol position, written unchanged thanks to the group's
  // transform.
  EXPECT_TRUE(connector.get("d", "").starts_with("M -40,30 ")) << connector.get("d", "");

  EXPECT_TRUE(use.id()->starts_with("command_use"));
  EXPECT_EQ(use.get(XLINK_HREF, ""), "#velunda_trim");
  EXPECT_EQ(use.get("x", ""), "-40");
  EXPECT_EQ(use.get("y", ""), "30");
  EXPECT_EQ(use.get("width", ""), "100%");
  EXPECT_EQ(use.get("height", ""), "100%");
  EXPECT_EQ(use.label(), "command marker");

  host::Element symbol = doc->get_element_by_id("velunda_trim");
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol.parent(), doc->defs());
  // The copied definition starts at scale(0.25) with opacity 0.7, the same scale the scale-symbols
  // extension sets when run without a size.
  EXPECT_EQ(symbol.get("transform", ""), "scale(0.25)");
  EXPECT_EQ(symbol.style().get("opacity", ""), "0.7");

  // Found again, with the symbol where it was put in stitch coordinates.
  auto commands = find_commands(square);
  ASSERT_EQ(commands.size(), 1u);
  const Command& trim = commands[0];
  EXPECT_EQ(trim.command, "trim");
  EXPECT_EQ(trim.target, square);
  EXPECT_EQ(trim.use, use);
  EXPECT_EQ(trim.connector, connector);
  EXPECT_EQ(trim.symbol, symbol);
  // False because the use is named by connection-start, not connection-end.
  EXPECT_FALSE(trim.symbol_is_end);
  EXPECT_EQ(trim.description, "Trim thread after sewing this object");
  EXPECT_NEAR(trim.target_point.x, pos.x, 1e-9);
  EXPECT_NEAR(trim.target_point.y, pos.y, 1e-9);

  // The connector ends on the outline, on the way to the object's centre.
  auto ends = apply_transforms(host::Path::parse(connector.get("d", "")), connector).end_points();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_NEAR(ends[0].x, pos.x, 1e-9);
  geos::Geometry end = geos::Geometry::point(ends[1].x, ends[1].y);
  EXPECT_LT(shape.boundary().distance(end), 1e-6);
  geos::Geometry centroid = shape.centroid();
  geos::Geometry to_centre = geos::Geometry::line_string({{pos.x, pos.y}, centroid.coord()});
  EXPECT_LT(to_centre.distance(end), 1e-6);
}

TEST(AddCommands, ConnectorKindFollowsTheCommand) {
  struct Case {
    const char* name;
    bool hidden;
    bool polyline;
  };
  // hidden means the connector has display:none; polyline means it has CONNECTOR_TYPE.
  // starting_point is hidden yet still a polyline, while autoroute_start is hidden with no type.
  const Case cases[] = {
      {"trim", false, true},
      {"starting_point", true, true},
      {"autoroute_start", true, false},
      {"target_point", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = load_svg(TRANSFORMED, DOUBLE_SIZE);
    host::Element square = doc->get_element_by_id("square");
    // No position is given, so add_commands chooses one.
    add_commands(square, stitch_shape(square), {c.name});
    auto commands = find_commands(square);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, c.name);
    EXPECT_EQ(commands[0].connector.style().get("display", "inline") == "none", c.hidden);
    EXPECT_EQ(commands[0].connector.has(CONNECTOR_TYPE), c.polyline);
  }
}

TEST(AddCommands, SpreadsSeveralCommandsAroundTheOutline) {
  auto doc = load_svg("<path id='p' d='M 0,0 H 100 V 100 H 0 Z'/>", "");
  host::Element path = doc->get_element_by_id("p");
  geos::Geometry shape = stitch_shape(path);
  // Three commands on a 100 by 100 square with no positions given.
  add_commands(path, shape, {"trim", "stop", "ignore_object"});

  auto commands = find_commands(path);
  ASSERT_EQ(commands.size(), 3u);
  // Symbols lie on the outline grown by 10; project with normalization gives each one's fraction
  // of the way around that ring.
  geos::Geometry grown = shape.buffer(10);
  geos::GeometryView ring = grown.exterior();
  // Command i must sit between i/3 and i/3 + 0.05 of the ring, e.g. the second between about 0.333
  // and 0.383.
  const double expected[] = {0.0, 1.0 / 3.0, 2.0 / 3.0};
  for (std::size_t i = 0; i < 3; ++i) {
    geos::Geometry p = geos::Geometry::point(commands[i].target_point.x, commands[i].target_point.y);
    EXPECT_LT(ring.distance(p), 1e-6);
    double fraction = ring.project(p, true);
    EXPECT_GE(fraction, expected[i] - 1e-9) << i;
    EXPECT_LE(fraction, expected[i] + 0.05 + 1e-9) << i;
  }
  // Groups follow the object in the order the commands were given.
  EXPECT_EQ(commands[0].command, "trim");
  EXPECT_EQ(commands[2].command, "ignore_object");
}

TEST(AddCommands, HiddenConnectorSymbolsSitOnTheOutline) {
  auto doc = load_svg("<path id='p' d='M 0,0 H 100 V 100 H 0 Z'/>", "");
  host::Element path = doc->get_element_by_id("p");
  geos::Geometry shape = stitch_shape(path);
  // starting_point has a hidden connector, so its symbol sits 0.1 outside the outline instead of
  // 10.
  add_commands(path, shape, {"starting_point"});
  auto commands = find_commands(path);
  ASSERT_EQ(commands.size(), 1u);
  geos::Geometry p = geos::Geometry::point(commands[0].target_point.x, commands[0].target_point.y);
  EXPECT_NEAR(shape.distance(p), 0.1, 1e-3);
}

TEST(AddCommands, GivesAnObjectWithoutIdAnObjectId) {
  auto doc = load_svg("<path d='M 0,0 H 100 V 100 H 0 Z'/>", "");
  // This path has no id, which a connector needs to name it with "#".
  host::Element path = doc->root().first_child();
  add_commands(path, stitch_shape(path), {"stop"}, Point{-20, -20});
  // An id starting with "object" is created so the connector can reference the path.
  ASSERT_TRUE(path.id());
  EXPECT_TRUE(path.id()->starts_with("object"));
  EXPECT_EQ(find_commands(path).size(), 1u);
}

TEST(AddCommands, CopiesEachSymbolOnce) {
  auto doc = load_svg("<path id='a' d='M 0,0 H 10 V 10 Z'/><path id='b' d='M 20,0 H 30 V 10 Z'/>", "");
  for (const char* id : {"a", "b"}) {
    host::Element e = doc->get_element_by_id(id);
    // The second call finds velunda_trim already in defs and uses it again.
    add_commands(e, stitch_shape(e), {"trim"}, Point{0, -10});
  }
  EXPECT_EQ(doc->xpath("//svg:defs/svg:symbol[@id='velunda_trim']").size(), 1u);
}

TEST(FindCommands, DeletingTheSymbolRemovesTheCommand) {
  auto doc = load_svg("<path id='p' d='M 0,0 H 100 V 100 H 0 Z'/>", "");
  host::Element path = doc->get_element_by_id("p");
  add_commands(path, stitch_shape(path), {"trim"}, Point{-10, -10});
  ASSERT_EQ(find_commands(path).size(), 1u);
  // Once the use is gone, the connector's start no longer resolves, as in the "missing element"
  // parse case.
  find_commands(path)[0].use.remove();
  EXPECT_TRUE(find_commands(path).empty());
}

// The commands come from an index of the document's connectors, built once
// per state of the document: edits of every kind are seen at once.
TEST(FindCommands, EditsOfTheDocumentAreSeen) {
  auto doc = load_svg("<path id='p' d='M 0,0 H 100 V 100 H 0 Z'/><path id='q' d='M 0,0 H 10 V 10 Z'/>", "");
  host::Element p = doc->get_element_by_id("p");
  host::Element q = doc->get_element_by_id("q");
  EXPECT_TRUE(find_commands(p).empty());
  add_commands(p, stitch_shape(p), {"trim", "stop"}, Point{-10, -10});
  ASSERT_EQ(find_commands(p).size(), 2u);
  EXPECT_EQ(find_commands(p)[0].command, "trim");
  EXPECT_TRUE(find_commands(q).empty());
  // Pointing a connector at another object moves its command there.
  host::Element connector = find_commands(p)[1].connector;
  // Only connection-end changes; the stop command now belongs to q.
  connector.set(CONNECTION_END, "#q");
  ASSERT_EQ(find_commands(q).size(), 1u);
  EXPECT_EQ(find_commands(q)[0].command, "stop");
  EXPECT_EQ(find_commands(p).size(), 1u);
  // An object that takes the id a connector names takes its command (and
  // leaves those naming its old id behind).
  q.set_id("renamed");
  EXPECT_TRUE(find_commands(q).empty());
  // p now answers to "#q" and gets stop, while its trim connector still names "#p" and no longer
  // finds it, which leaves exactly one.
  p.set_id("q");
  ASSERT_EQ(find_commands(p).size(), 1u);
  EXPECT_EQ(find_commands(p)[0].command, "stop");
  connector.remove();
  EXPECT_TRUE(find_commands(p).empty());
}

// Hand-written connectors: which ones are commands.
TEST(FindCommands, ParsesOnlyWellFormedConnectors) {
  struct Case {
    const char* label;
    const char* connector;
    const char* command;  // nullptr: not a command
    bool symbol_is_end;
  };
  // Accepted: the use at either end, and a use of a suffixed copy such as velunda_trim-3, read as
  // trim. Rejected: empty path data, a reference without "#", an unknown id, a start naming a
  // path, a use of a symbol without the prefix, and a use of a path.
  const Case cases[] = {
      {"plain", "d='M 0,0 10,10' inkscape:connection-start='#u' inkscape:connection-end='#p'", "trim", false},
      {"ends swapped", "d='M 0,0 10,10' inkscape:connection-start='#p' inkscape:connection-end='#u'", "trim", true},
      {"copied symbol id", "d='M 0,0 10,10' inkscape:connection-start='#u3' inkscape:connection-end='#p'", "trim",
       false},
      {"empty path data", "d='' inkscape:connection-start='#u' inkscape:connection-end='#p'", nullptr, false},
      {"reference without #", "d='M 0,0 10,10' inkscape:connection-start='u' inkscape:connection-end='#p'", nullptr,
       false},
      {"missing element", "d='M 0,0 10,10' inkscape:connection-start='#gone' inkscape:connection-end='#p'", nullptr,
       false},
      {"no symbol end", "d='M 0,0 10,10' inkscape:connection-start='#q' inkscape:connection-end='#p'", nullptr,
       false},
      {"foreign symbol", "d='M 0,0 10,10' inkscape:connection-start='#uf' inkscape:connection-end='#p'", nullptr,
       false},
      {"use of a path", "d='M 0,0 10,10' inkscape:connection-start='#up' inkscape:connection-end='#p'", nullptr,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto doc = load_svg(std::string("<defs><symbol id='velunda_trim'/><symbol id='velunda_trim-3'/>"
                                     "<symbol id='other'/></defs>"
                                     "<path id='p' d='M 0,0 H 10 V 10 Z'/><path id='q' d='M 0,0 H 5'/>"
                                     "<use id='u' xlink:href='#velunda_trim' x='3' y='4'/>"
                                     "<use id='u3' xlink:href='#velunda_trim-3'/>"
                                     "<use id='uf' xlink:href='#other'/>"
                                     "<use id='up' xlink:href='#q'/>"
                                     "<path id='c' ") +
                            c.connector + "/>",
                        "");
    auto commands = find_commands(doc->get_element_by_id("p"));
    if (c.command == nullptr) {
      EXPECT_TRUE(commands.empty());
      // The Command constructor throws CommandParseError for each rejected connector, and
      // find_commands leaves those out.
      EXPECT_THROW(Command(doc->get_element_by_id("c")), CommandParseError);
      continue;
    }
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, c.command);
    EXPECT_EQ(commands[0].symbol_is_end, c.symbol_is_end);
    EXPECT_EQ(commands[0].target, doc->get_element_by_id("p"));
  }
}

TEST(FindCommands, SymbolPositionIncludesTheUseTransform) {
  auto doc = load_svg(
      "<defs><symbol id='velunda_stop'/></defs><g transform='translate(100,0)'>"
      "<path id='p' d='M 0,0 H 10 V 10 Z'/>"
      "<use id='u' xlink:href='#velunda_stop' x='3' y='4' transform='scale(2)'/>"
      "<path d='M 0,0 1,1' inkscape:connection-start='#u' inkscape:connection-end='#p'/></g>",
      DOUBLE_SIZE);
  auto commands = find_commands(doc->get_element_by_id("p"));
  ASSERT_EQ(commands.size(), 1u);
  // The use's x and y of 3 and 4 are scaled by 2 to (6, 8), moved by the group to (106, 8), then
  // doubled by the viewBox: (212, 16).
  EXPECT_NEAR(commands[0].target_point.x, (100 + 6) * 2.0, 1e-9);
  EXPECT_NEAR(commands[0].target_point.y, 8 * 2.0, 1e-9);
}

TEST(CommandPredicates, ConnectorsAndSymbols) {
  // c1 and c2 each have only one connection attribute, and s3 names a suffixed symbol id.
  auto doc = load_svg(
      "<path id='c1' inkscape:connection-start='#x'/><path id='c2' inkscape:connection-end='#x'/>"
      "<path id='plain' d='M 0,0 1,1'/>"
      "<use id='s1' xlink:href='#velunda_origin'/><use id='s2' xlink:href='#velunda_nothing'/>"
      "<use id='s3' xlink:href='#velunda_trim-2'/><use id='s4' xlink:href='#plain'/>",
      "");
  struct Case {
    const char* id;
    bool command;
    bool symbol;
  };
  // A single connection attribute is enough for is_command, while is_command_symbol needs a use of
  // a known velunda_ command and rejects velunda_nothing and the suffixed velunda_trim-2.
  const Case cases[] = {{"c1", true, false},  {"c2", true, false},  {"plain", false, false},
                        {"s1", false, true},  {"s2", false, false}, {"s3", false, false},
                        {"s4", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    host::Element e = doc->get_element_by_id(c.id);
    EXPECT_EQ(is_command(e), c.command);
    EXPECT_EQ(is_command_symbol(e), c.symbol);
  }
  EXPECT_EQ(get_command_description("origin"), "Origin for exported embroidery files");
  // An unknown command name gets an empty description.
  EXPECT_EQ(get_command_description("nothing"), "");
}

TEST(LayerCommands, AddedToALayerInStitchCoordinates) {
  // layer1 is moved by (5,5) inside a page whose viewBox doubles every coordinate.
  auto doc = load_svg(
      "<g id='layer1' inkscape:groupmode='layer' transform='translate(5,5)'/>"
      "<g id='layer2' inkscape:groupmode='layer'/>",
      DOUBLE_SIZE);
  host::Element layer = doc->get_element_by_id("layer1");
  auto uses = add_layer_commands(layer, {"ignore_layer", "origin"});
  ASSERT_EQ(uses.size(), 2u);
  EXPECT_EQ(uses[0].parent(), layer);
  EXPECT_TRUE(uses[0].id()->starts_with("use"));
  EXPECT_EQ(uses[0].label(), "Velunda Command: Ignore layer (do not stitch any objects in this layer)");
  EXPECT_EQ(uses[0].get(XLINK_HREF, ""), "#velunda_ignore_layer");
  // Commands are laid out in a row: x 0, then 20, all at y -10.
  EXPECT_EQ(uses[0].get("x", ""), "0");
  EXPECT_EQ(uses[1].get("x", ""), "20");
  EXPECT_EQ(uses[0].get("y", ""), "-10");
  // The true flag gives a layer correction transform that undoes both the layer's translate and
  // the viewBox scale, so x and y read as stitch coordinates.
  EXPECT_EQ(uses[0].get("transform", ""), get_correction_transform(layer, true));

  auto found = layer_commands(layer, "ignore_layer");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].node, uses[0]);
  EXPECT_EQ(found[0].command, "ignore_layer");
  // The correction transform makes x, y stitch coordinates.
  EXPECT_NEAR(found[0].point.x, 0.0, 1e-9);
  EXPECT_NEAR(found[0].point.y, -10.0, 1e-9);
  EXPECT_TRUE(layer_commands(doc->get_element_by_id("layer2"), "ignore_layer").empty());

  // A command added to a layer is still found by global_command starting from the root, here in
  // the second slot at x 20.
  auto origin = global_command(doc->root(), "origin");
  ASSERT_TRUE(origin.has_value());
  EXPECT_NEAR(origin->point.x, 20.0, 1e-9);
  EXPECT_FALSE(global_command(doc->root(), "stop_position").has_value());
}

TEST(LayerCommands, DocumentCommandsOnTheRootHaveNoTransform) {
  auto doc = load_svg("", DOUBLE_SIZE);
  auto uses = add_layer_commands(doc->root(), {"origin"});
  ASSERT_EQ(uses.size(), 1u);
  EXPECT_EQ(uses[0].parent(), doc->root());
  EXPECT_FALSE(uses[0].has("transform"));
  // -20 is the -10 offset doubled by the viewBox scale of 2, since the root use has no transform
  // to undo it.
  EXPECT_NEAR(global_command(doc->root(), "origin")->point.y, -20.0, 1e-9);
}

// A layer command on the root prints a message, ends with status 1 and adds no use.
TEST(LayerCommands, LayerCommandsOnTheRootEndTheProcess) {
  auto doc = load_svg("", "");
  CaptureStderr err;
  try {
    add_layer_commands(doc->root(), {"ignore_layer"});
    FAIL() << "expected SystemExit";
  } catch (const SystemExit& e) {
    EXPECT_EQ(e.status(), 1);
  }
  EXPECT_EQ(err.text(), "Please select a layer to include layer commands.\n");
  EXPECT_TRUE(doc->xpath("//svg:use").empty());
}

TEST(GlobalCommand, MoreThanOneEndsTheProcess) {
  auto doc = load_svg("", "");
  // Adding two origins succeeds; only reading them with global_command fails.
  add_layer_commands(doc->root(), {"origin", "origin"});
  CaptureStderr err;
  try {
    // The message names the command and its description; the process ends with status 1.
    global_command(doc->root(), "origin");
    FAIL() << "expected SystemExit";
  } catch (const SystemExit& e) {
    EXPECT_EQ(e.status(), 1);
  }
  EXPECT_EQ(err.text(),
            "Error: there is more than one origin command in the document, but there can only be one.  "
            "Please remove all but one.\norigin: Origin for exported embroidery files\n");
}

TEST(GlobalCommands, AttachedSymbolsCountToo) {
  auto doc = load_svg("<path id='p' d='M 0,0 H 10 V 10 Z'/>", "");
  host::Element path = doc->get_element_by_id("p");
  add_commands(path, stitch_shape(path), {"trim"}, Point{1, 2});
  // global_commands also counts symbols attached to objects; point.x 1 is the position passed to
  // add_commands.
  auto found = global_commands(doc->root(), "trim");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NEAR(found[0].point.x, 1.0, 1e-9);
  EXPECT_TRUE(global_commands(doc->root(), "stop").empty());
}

TEST(CommandClone, FollowsTheNewTarget) {
  auto doc = load_svg(
      "<g id='layer' inkscape:groupmode='layer' transform='scale(2)'>"
      "<path id='p' d='M 0,0 H 10 V 10 H 0 Z'/>"
      "<path id='copy' d='M 0,0 H 10 V 10 H 0 Z' transform='translate(50,0)'/></g>",
      "");
  host::Element path = doc->get_element_by_id("p");
  host::Element copy = doc->get_element_by_id("copy");
  // The layer doubles coordinates, and copy sits 50 layer units to the right, which is 100 stitch
  // units.
  add_commands(path, stitch_shape(path), {"trim"}, Point{-4, 6});
  Command original = find_commands(path).at(0);

  // The clone goes next to the new target, with its own group, connector and use.
  host::Element group = original.clone(copy);
  EXPECT_EQ(group.parent(), copy.parent());
  EXPECT_TRUE(group.id()->starts_with("command_group"));
  auto commands = find_commands(copy);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].command, "trim");
  EXPECT_EQ(commands[0].connector.parent(), group);
  EXPECT_NE(commands[0].use, original.use);
  // The symbol moves with the target: x becomes -4 + 100, and y stays at 6.
  EXPECT_NEAR(commands[0].target_point.x, -4 + 100.0, 1e-9);
  EXPECT_NEAR(commands[0].target_point.y, 6, 1e-9);
  // The original is untouched.
  ASSERT_EQ(find_commands(path).size(), 1u);
  EXPECT_NEAR(find_commands(path)[0].target_point.x, -4, 1e-9);
}

TEST(PointCommandSymbolsUp, RemovesRotationAndKeepsSize) {
  auto doc = load_svg(
      "<defs><symbol id='velunda_trim'/><symbol id='other'/></defs>"
      "<g id='g' transform='rotate(30) scale(2)'>"
      "<use id='u' xlink:href='#velunda_trim' x='5' y='5'/><use id='o' xlink:href='#other' x='5' y='5'/></g>",
      "");
  host::Element use = doc->get_element_by_id("u");
  // The stitch-space spot where the symbol's x, y point lands before the call.
  host::Vector2d before = use.composed_transform().apply(5, 5);
  point_command_symbols_up(doc->get_element_by_id("g"));
  host::Transform t = use.composed_transform();
  // The rotation is gone from the composed transform, while the scale of 2 is kept on both axes.
  EXPECT_NEAR(t.b, 0.0, 1e-9);
  EXPECT_NEAR(t.c, 0.0, 1e-9);
  EXPECT_NEAR(t.a, 2.0, 1e-9);
  EXPECT_NEAR(t.d, 2.0, 1e-9);
  // x and y are folded into the transform, so its origin now lands where (5, 5) used to.
  host::Vector2d after = t.apply(0, 0);
  EXPECT_NEAR(after.x, before.x, 1e-9);
  EXPECT_NEAR(after.y, before.y, 1e-9);
  // A use of a symbol without the velunda prefix is left as it was.
  EXPECT_TRUE(doc->get_element_by_id("o").has("x"));
}

TEST(EnsureCommandSymbols, CopiesTheDefinitionsCopiedGroupsNeed) {
  // Two uses of velunda_stop, one of the suffixed velunda_trim-2 and one of an id that is no
  // symbol.
  auto doc = load_svg(
      "<g id='g'><use xlink:href='#velunda_stop'/><use xlink:href='#velunda_trim-2'/>"
      "<use xlink:href='#velunda_stop'/><use xlink:href='#elsewhere'/></g>",
      "");
  ensure_command_symbols(doc->get_element_by_id("g"));
  // Exactly two definitions come out: a repeated stop is copied once, the suffix is dropped so
  // trim is found, and #elsewhere is skipped.
  EXPECT_EQ(doc->xpath("//svg:defs/svg:symbol").size(), 2u);
  EXPECT_TRUE(doc->get_element_by_id("velunda_stop"));
  EXPECT_TRUE(doc->get_element_by_id("velunda_trim"));
}

TEST(SymbolDefinitions, EveryCommandHasASymbol) {
  // Every entry in COMMANDS must have a symbol in command_symbol_definitions with at least one
  // child.
  for (const auto& definition : COMMANDS) {
    SCOPED_TRACE(definition.name);
    host::Element symbol = command_symbol_definitions().get_element_by_id("velunda_" + definition.name);
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(symbol.is(host::Tag::Symbol));
    EXPECT_FALSE(symbol.child_list().empty());
  }
}
