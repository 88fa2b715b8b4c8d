// The commands that add, show, hide and scale command symbols, run
// in-process on small documents as the editor would run them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands.hpp"
#include "commands_test_support.hpp"
#include "exceptions.hpp"
#include "extensions/commands_scale_symbols.hpp"
#include "extensions/global_commands.hpp"
#include "extensions/layer_commands.hpp"
#include "extensions/object_commands.hpp"
#include "extensions/object_commands_toggle_visibility.hpp"
#include "extensions/registry.hpp"
#include "svg/transforms.hpp"
#include "svg/tags.hpp"

using namespace velunda;
using namespace velunda::test;

namespace {

// Reads a fixture from the fixtures folder under VELUNDA_TEST_DIR, a path fixed at build time, and
// returns the whole file as one string.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(VELUNDA_TEST_DIR) + "/fixtures/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Result of one in-process run: the document the command wrote, reloaded, and every line it
// printed to stderr while it ran.
struct RunResult {
  std::unique_ptr<host::Document> document;  // null when nothing was written
  std::string err;
};

// Runs Command as the editor would: options first, then the path of a temporary copy of svg as the
// last argument, with output captured from both streams.
template <typename Command>
RunResult run_command(const std::string& svg, std::vector<std::string> args) {
  TempSvg file(svg);
  args.push_back(file.path());
  Command command;
  std::ostringstream out;
  // Capture starts before run and is read while still alive, so refusal messages the command
  // prints are collected in full.
  CaptureStderr err;
  command.run(args, out);
  RunResult result;
  result.err = err.text();
  // Only non-empty output is parsed; refusing commands in these tests still write the unchanged
  // document, so an empty stream is the only way to get a null document.
  if (!out.str().empty()) result.document = host::Document::load_string(out.str());
  return result;
}

// Command names attached to the element with this id, in the order find_commands returns them.
std::vector<std::string> command_names(const host::Document& document, const char* id) {
  std::vector<std::string> names;
  for (const Command& c : find_commands(document.get_element_by_id(id))) names.push_back(c.command);
  return names;
}

// Hint that ends both messages about objects Velunda cannot work with.
const std::string TIP = "Tip: Run Extensions > Velunda > Troubleshoot > Troubleshoot Objects\n";

}  // namespace

TEST(ObjectCommandsRun, AttachesTheChosenCommandsToEachSelectedObject) {
  // Only trim and stop are on; ending_point is passed as false and must count as not chosen.
  auto r = run_command<ObjectCommands>(fixture("objects.svg"), {"--id=filled", "--id=line", "--trim=true",
                                                                "--stop=true", "--ending_point=false"});
  ASSERT_TRUE(r.document);
  EXPECT_EQ(r.err, "");
  // A path with fill and stroke still gets each command once; the order is
  // that of the offered commands.
  EXPECT_EQ(command_names(*r.document, "filled"), (std::vector<std::string>{"stop", "trim"}));
  EXPECT_EQ(command_names(*r.document, "line"), (std::vector<std::string>{"stop", "trim"}));
  // Each chosen command has its symbol definition copied into the document under "velunda_" plus
  // its name; the unchosen one has none.
  EXPECT_TRUE(r.document->get_element_by_id("velunda_trim"));
  EXPECT_TRUE(r.document->get_element_by_id("velunda_stop"));
  EXPECT_FALSE(r.document->get_element_by_id("velunda_ending_point"));

  // Symbols sit 10 units outside the object, in stitch coordinates.
  host::Element filled = r.document->get_element_by_id("filled");
  // The outline is rebuilt from path end points after apply_transforms, so it is measured in the
  // same stitch coordinates as target_point.
  std::vector<geos::Coord> ring;
  for (const auto& p : apply_transforms(filled.path(), filled).end_points()) ring.push_back({p.x, p.y});
  geos::Geometry shape = geos::Geometry::polygon(ring);
  for (const Command& c : find_commands(filled)) {
    // Each symbol must be 10 units from the outline, within 0.1.
    EXPECT_NEAR(shape.distance(geos::Geometry::point(c.target_point.x, c.target_point.y)), 10.0, 0.1);
  }
}

TEST(ObjectCommandsRun, SelectedGroupCountsForItsObjects) {
  // Only the group's id is passed, yet its members get the command; the hidden member gets none,
  // which agrees with the refusal for a selection of only a hidden object below.
  auto r = run_command<ObjectCommands>(fixture("objects.svg"), {"--id=group", "--ignore_object=true"});
  ASSERT_TRUE(r.document);
  EXPECT_EQ(command_names(*r.document, "filled"), std::vector<std::string>{"ignore_object"});
  EXPECT_EQ(command_names(*r.document, "line"), std::vector<std::string>{"ignore_object"});
  EXPECT_TRUE(command_names(*r.document, "hidden").empty());
}

TEST(ObjectCommandsRun, ClonesAreRefusedAndTheOthersStillServed) {
  // The clone is named by its id in the message, and the run still goes on to attach trim to
  // filled.
  auto r = run_command<ObjectCommands>(fixture("objects.svg"), {"--id=clone", "--id=filled", "--trim=true"});
  ASSERT_TRUE(r.document);
  EXPECT_EQ(r.err,
            "Cannot attach commands to Clone element(s) clone. They must be unlinked to add commands.\n"
            "* Select the clone(s)\n"
            "* Run: Extensions > Velunda > Edit > Unlink Clone\n");
  EXPECT_EQ(command_names(*r.document, "filled"), std::vector<std::string>{"trim"});
  EXPECT_TRUE(command_names(*r.document, "clone").empty());
}

// Every refusal prints exactly one message and writes back a document with no command group,
// checked by the "command_group" id prefix.
TEST(ObjectCommandsRun, RefusalsLeaveTheDocumentAlone) {
  struct Case {
    const char* label;
    std::string svg;
    std::vector<std::string> args;
    std::string message;
  };
  const std::string objects = fixture("objects.svg");
  // Cases cover no command chosen, no --id at all, a selection of only a hidden object, and a
  // document holding only text, which gets the document-wide message even with no selection.
  const Case cases[] = {
      {"no command chosen", objects, {"--id=filled"}, "Please choose one or more commands to attach.\n"},
      {"empty selection", objects, {"--trim=true"},
       "Please select one or more objects to which to attach commands.\n"},
      {"only a hidden object", objects, {"--id=hidden", "--trim=true"},
       "Velunda doesn't know how to work with any of the objects you've selected. Please check if selected "
       "elements are visible.\n" + TIP},
      {"nothing embroiderable", svg_text("<text id='t'>hello</text>", ""), {"--trim=true"},
       "There are no objects in the entire document that Velunda knows how to work with.\n" + TIP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case runs on its own temporary copy, so no case sees another's output.
    auto r = run_command<ObjectCommands>(c.svg, c.args);
    EXPECT_EQ(r.err, c.message);
    ASSERT_TRUE(r.document);
    EXPECT_TRUE(r.document->xpath("//svg:g[starts-with(@id, 'command_group')]").empty());
  }
}

TEST(LayerCommandsRun, AddsToTheCurrentLayer) {
  // No --id is needed; the layer command goes to layer1 and to no other layer.
  auto r = run_command<LayerCommands>(fixture("objects.svg"), {"--ignore_layer=true"});
  ASSERT_TRUE(r.document);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(layer_commands(r.document->get_element_by_id("layer1"), "ignore_layer").size(), 1u);
  EXPECT_TRUE(layer_commands(r.document->get_element_by_id("layer2"), "ignore_layer").empty());
}

// This is the case where the global command falls back to the root (see
// AddsToTheRootWithoutCurrentLayer below); the layer command does not.
TEST(LayerCommandsRun, WithoutCurrentLayerEndsTheProcess) {
  // Layers exist, but the editor reports the root as current.
  std::string svg = svg_text("<g id='layer1' inkscape:groupmode='layer'/>", "");
  try {
    // The command ends by throwing SystemExit with status 1; if run returns normally, FAIL marks
    // the test failed.
    run_command<LayerCommands>(svg, {"--ignore_layer=true"});
    FAIL() << "expected SystemExit";
  } catch (const SystemExit& e) {
    EXPECT_EQ(e.status(), 1);
  }
}

TEST(LayerCommandsRun, AsksForACommand) {
  struct Case {
    const char* label;
    bool layer_command;
  };
  // Both extensions print the same message when no command is chosen; for the global one,
  // --origin=false counts as not chosen.
  for (const Case& c : {Case{"layer", true}, Case{"global", false}}) {
    SCOPED_TRACE(c.label);
    auto r = c.layer_command ? run_command<LayerCommands>(fixture("objects.svg"), {})
                             : run_command<GlobalCommands>(fixture("objects.svg"), {"--origin=false"});
    EXPECT_EQ(r.err, "Please choose one or more commands to add.\n");
    ASSERT_TRUE(r.document);
    // No use element linking to any velunda_ symbol may have been written.
    EXPECT_TRUE(r.document->xpath("//svg:use[starts-with(@xlink:href, '#velunda_')]").empty());
  }
}

TEST(GlobalCommandsRun, AddsToTheRootWithoutCurrentLayer) {
  std::string svg = svg_text("<g id='layer1' inkscape:groupmode='layer'/>", "width='100' height='100'");
  // With width and height of 100 and no viewBox, user units and stitch units agree here.
  auto r = run_command<GlobalCommands>(svg, {"--origin=true", "--stop_position=true"});
  ASSERT_TRUE(r.document);
  auto origin = global_command(r.document->root(), "origin");
  ASSERT_TRUE(origin.has_value());
  EXPECT_EQ(origin->node.parent(), r.document->root());
  // On the root the symbol needs no correction transform, since there is no layer transform to
  // undo.
  EXPECT_FALSE(origin->node.has("transform"));
  auto stop_position = global_command(r.document->root(), "stop_position");
  ASSERT_TRUE(stop_position.has_value());
  // The second command takes the next slot, 20 units to the right of the first at x 0.
  EXPECT_NEAR(stop_position->point.x, 20.0, 1e-9);
}

TEST(GlobalCommandsRun, AddsToTheCurrentLayer) {
  auto r = run_command<GlobalCommands>(fixture("objects.svg"), {"--origin=true"});
  ASSERT_TRUE(r.document);
  auto origin = global_command(r.document->root(), "origin");
  ASSERT_TRUE(origin.has_value());
  // In objects.svg the origin goes into layer1 and sits in the first slot, at (0, -10) in stitch
  // coordinates, the same place add_layer_commands uses.
  EXPECT_EQ(origin->node.parent(), r.document->get_element_by_id("layer1"));
  EXPECT_NEAR(origin->point.x, 0.0, 1e-9);
  EXPECT_NEAR(origin->point.y, -10.0, 1e-9);
}

TEST(ToggleVisibilityRun, FirstGroupDecidesAndTwiceRestores) {
  // Attaching trim to two objects gives two command groups, which the toggle then acts on.
  auto added = run_command<ObjectCommands>(fixture("objects.svg"), {"--id=filled", "--id=line", "--trim=true"});
  ASSERT_TRUE(added.document);
  std::string visible = added.document->to_string();

  // A group whose cascaded style has no display counts as "inline".
  auto displays = [](const host::Document& d) {
    std::vector<std::string> out;
    for (host::Element g : d.xpath("//svg:g[starts-with(@id, 'command_group')]"))
      out.push_back(g.cascaded_style().get("display", "inline"));
    return out;
  };
  // Each toggle run reads the previous run's serialized output, so the state is carried only by
  // the document.
  auto hidden = run_command<ObjectCommandsToggleVisibility>(visible, {});
  ASSERT_TRUE(hidden.document);
  EXPECT_EQ(displays(*hidden.document), (std::vector<std::string>{"none", "none"}));
  auto shown = run_command<ObjectCommandsToggleVisibility>(hidden.document->to_string(), {});
  ASSERT_TRUE(shown.document);
  EXPECT_EQ(displays(*shown.document), (std::vector<std::string>{"inline", "inline"}));

  // A mixed document follows its first group.
  host::Element first = shown.document->xpath("//svg:g[starts-with(@id, 'command_group')]").front();
  first.set("style", "display:none");
  auto mixed = run_command<ObjectCommandsToggleVisibility>(shown.document->to_string(), {});
  EXPECT_EQ(displays(*mixed.document), (std::vector<std::string>{"inline", "inline"}));
}

TEST(ScaleSymbolsRun, ScalesSymbolsAndMarkers) {
  // velunda_trim starts at scale(0.25) and velunda_stop with no transform; the symbol "mine" and
  // the marker "arrow" lack the velunda prefixes and must keep their values.
  std::string svg = svg_text(
      "<defs><symbol id='velunda_trim' transform='scale(0.25)'/><symbol id='velunda_stop'/>"
      "<symbol id='mine' transform='scale(3)'/>"
      "<marker id='velunda-pattern-marker' markerWidth='0.1'/><marker id='arrow' markerWidth='4'/></defs>",
      "");
  struct Case {
    std::vector<std::string> args;
    std::string transform;
    std::string marker_width;
  };
  // --size=200 gives scale(0.5) and marker width 0.25, twice the results without a size; the
  // values are set, not multiplied, since velunda_trim's old 0.25 stays 0.25 and the marker's 0.1
  // becomes 0.125.
  const Case cases[] = {{{"--size=200"}, "scale(0.5)", "0.25"}, {{}, "scale(0.25)", "0.125"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transform);
    auto r = run_command<CommandsScaleSymbols>(svg, c.args);
    ASSERT_TRUE(r.document);
    EXPECT_EQ(r.document->get_element_by_id("velunda_trim").get("transform", ""), c.transform);
    EXPECT_EQ(r.document->get_element_by_id("velunda_stop").get("transform", ""), c.transform);
    EXPECT_EQ(r.document->get_element_by_id("mine").get("transform", ""), "scale(3)");
    EXPECT_EQ(r.document->get_element_by_id("velunda-pattern-marker").get("markerWidth", ""), c.marker_width);
    EXPECT_EQ(r.document->get_element_by_id("arrow").get("markerWidth", ""), "4");
  }
}

// Each extension name must map through class_name_from_command to a table entry that reports the
// same name back.
TEST(CommandTable, KnowsTheSymbolCommands) {
  for (const char* name : {"object_commands", "layer_commands", "global_commands",
                           "object_commands_toggle_visibility", "commands_scale_symbols"}) {
    SCOPED_TRACE(name);
    const CommandEntry* entry = find_command_class(class_name_from_command(name));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, name);
  }
}
