// cleanup and remove_embroidery_settings on small documents: exactly the
// objects, attributes, commands and metadata they should remove, the dry
// run's list, and no output where nothing was done.
#include <gtest/gtest.h>

#include <sstream>

#include "extensions/cleanup.hpp"
#include "extensions/global_commands.hpp"
#include "extensions/object_commands.hpp"
#include "extensions/remove_embroidery_settings.hpp"
#include "host/document.hpp"
#include "render_test_support.hpp"

namespace velunda {
namespace {

using render_test::CaptureStderr;
using render_test::TempSvg;

// Metadata holds the document version and collapse_len_mm; remove_embroidery_settings tests below
// check that print settings take both away.
const std::string HEAD =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
    "xmlns:velunda='http://velunda.org/namespace' width='200' height='200'>"
    "<metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version>"
    "<velunda:collapse_len_mm>3</velunda:collapse_len_mm></metadata>";

// User units are pixels here: areas and lengths below are in them.
const std::string CLEANUP_DESIGN =
    HEAD +
    "<g id='layer1' inkscape:groupmode='layer' inkscape:label='Layer 1'>"
    "<path id='big' d='M 0 0 L 50 0 L 50 50 L 0 50 Z' style='fill:red'/>"
    "<path id='tiny' inkscape:label='Tiny fill' d='M 60 60 L 63 60 L 63 63 Z' style='fill:red'/>"
    "<path id='short' d='M 70 70 L 72 70' style='fill:none;stroke:blue'/>"
    "<path id='long' d='M 70 80 L 170 80' style='fill:none;stroke:blue'/>"
    "<path id='blank' d='  '/>"
    "<path id='nod'/>"
    "<g id='lonely'/>"
    "</g>"
    "<g id='layer2' inkscape:groupmode='layer' inkscape:label='Nearly empty'><g id='inner'/></g>"
    "</svg>";

struct Result {
  std::string out;
  std::string messages;
  // Empty output leaves the document null.
  std::unique_ptr<host::Document> document;  // null when nothing was written
};

template <class Command>
Result run(const std::string& svg, std::vector<std::string> args) {
  TempSvg file(svg);
  args.push_back(file.path());
  Command command;
  std::ostringstream out;
  Result result;
  {
    CaptureStderr err;
    command.run(args, out);
    result.messages = err.text();
  }
  result.out = out.str();
  // Parsed only when output exists, so has() is never called on a run that wrote nothing.
  if (!result.out.empty()) result.document = host::Document::load_string(result.out);
  return result;
}

std::vector<std::string> ids(const host::Document& document, const std::string& xpath) {
  std::vector<std::string> out;
  // An element without an id is listed as "?", so it still shows up in the counts.
  for (host::Element e : document.xpath(xpath)) out.push_back(e.id().value_or("?"));
  return out;
}

bool has(const host::Document& document, const std::string& id) {
  return static_cast<bool>(document.get_element_by_id(id));
}

TEST(Cleanup, RemovesExactlyTheEmptyTinyAndShortObjectsAndEmptyGroups) {
  Result r = run<Cleanup>(CLEANUP_DESIGN, {});
  ASSERT_TRUE(r.document);
  // In CLEANUP_DESIGN, tiny is a triangle of area 4.5 (3×3/2) and short is 2 long; blank has only
  // spaces as its path data and nod has no d at all. Those are the four elements. lonely and inner
  // are the two empty groups.
  EXPECT_EQ(r.messages, "4 elements removed\n2 groups/layers removed\n");
  for (const char* gone : {"tiny", "short", "blank", "nod", "lonely", "inner"}) EXPECT_FALSE(has(*r.document, gone)) << gone;
  // big has an area of 2500 and long is 100 long, so both pass the default thresholds.
  for (const char* kept : {"big", "long", "layer1", "layer2"}) EXPECT_TRUE(has(*r.document, kept)) << kept;

  // The layer that only became empty goes in a second run.
  Result again = run<Cleanup>(r.out, {});
  ASSERT_TRUE(again.document);
  // layer2 held only inner, so it became empty only after the first run, and just one group goes
  // this time.
  EXPECT_EQ(again.messages, "0 elements removed\n1 groups/layers removed\n");
  EXPECT_FALSE(has(*again.document, "layer2"));
  EXPECT_TRUE(has(*again.document, "layer1"));

  // And then nothing is left to do: nothing is written.
  Result third = run<Cleanup>(again.out, {});
  // Nothing removed means nothing is written.
  EXPECT_EQ(third.out, "");
}

TEST(Cleanup, DryRunListsLabelsAndIdsAndWritesNothing) {
  // Only big is selected, yet all six removals are listed, so --id does not narrow what cleanup
  // looks at.
  Result r = run<Cleanup>(CLEANUP_DESIGN, {"--dry_run=true", "--id=big"});
  EXPECT_EQ(r.out, "");
  // An object with a label is listed as "label: id", and one without as its id alone.
  EXPECT_EQ(r.messages,
            "4 elements to remove:\n"
            " - blank\n"
            " - nod\n"
            " - Tiny fill: tiny\n"
            " - short\n"
            "\n"
            "2 groups/layers to remove:\n"
            " - lonely\n"
            " - inner\n");
}

TEST(Cleanup, SwitchesAndThresholdsChooseWhatGoes) {
  // Each case flips one switch or threshold. The fill threshold compares areas, so 3000 exceeds
  // big's 2500; the stroke threshold compares lengths, so 101 exceeds long's 100. With both at 0,
  // only the objects without drawable path data still go.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> gone;
    std::vector<std::string> kept;
  } cases[] = {
      {{"--rm_fill=false"}, {"short", "blank"}, {"tiny", "big"}},
      {{"--rm_stroke=false"}, {"tiny"}, {"short", "long"}},
      {{"--rm_groups=false"}, {"tiny"}, {"lonely", "inner"}},
      {{"--fill_threshold=3000"}, {"tiny", "big"}, {"long"}},
      {{"--stroke_threshold=101"}, {"short", "long"}, {"big"}},
      {{"--fill_threshold=0", "--stroke_threshold=0"}, {"blank", "nod"}, {"tiny", "short"}},
  };
  for (const Case& c : cases) {
    Result r = run<Cleanup>(CLEANUP_DESIGN, c.args);
    // args[0] names the failing case in the message.
    ASSERT_TRUE(r.document) << c.args[0];
    for (const auto& id : c.gone) EXPECT_FALSE(has(*r.document, id)) << c.args[0] << " " << id;
    for (const auto& id : c.kept) EXPECT_TRUE(has(*r.document, id)) << c.args[0] << " " << id;
  }
}

TEST(Cleanup, CommandsOfARemovedObjectGoWithIt) {
  // Trims are added to tiny and big first, giving two command groups.
  Result with_trim = run<ObjectCommands>(CLEANUP_DESIGN, {"--id=tiny", "--id=big", "--trim=true"});
  ASSERT_TRUE(with_trim.document);
  ASSERT_EQ(ids(*with_trim.document, "//svg:g[starts-with(@id, 'command_group')]").size(), 2u);
  Result r = run<Cleanup>(with_trim.out, {});
  ASSERT_TRUE(r.document);
  EXPECT_FALSE(has(*r.document, "tiny"));
  // The big fill keeps its trim; the tiny one's trim left with it.
  EXPECT_EQ(ids(*r.document, "//svg:g[starts-with(@id, 'command_group')]").size(), 1u);
  // Only big's connector is left: removing tiny also removed the connector that tied its command
  // to it.
  EXPECT_EQ(r.document->xpath("//svg:path[starts-with(@id, 'command_connector')]").size(), 1u);
}

TEST(Cleanup, DocumentWithoutEmbroideryStillLosesItsEmptyGroups) {
  // A layer with no content: cleanup reports that there are no objects but still removes the empty
  // layer and writes the result.
  Result r = run<Cleanup>(HEAD + "<g id='layer1' inkscape:groupmode='layer'/></svg>", {});
  ASSERT_TRUE(r.document);
  EXPECT_NE(r.messages.find("There are no objects in the entire document"), std::string::npos);
  EXPECT_NE(r.messages.find("1 groups/layers removed"), std::string::npos);
  EXPECT_FALSE(has(*r.document, "layer1"));
}

// ------------------------------------------------------------ remove_embroidery_settings

const std::string SETTINGS_DESIGN =
    HEAD +
    "<g id='layer1' inkscape:groupmode='layer'>"
    "<path id='a' d='M 0 0 L 50 0 L 50 50 Z' style='fill:red' velunda:running_stitch_length_mm='2' "
    "velunda:max_stitch_length_mm='3' velunda:row_spacing_mm='0.3' velunda:fill_method='auto_fill'/>"
    "<path id='b' d='M 0 100 L 100 100' style='fill:none;stroke:blue' velunda:running_stitch_length_mm='1.5'/>"
    "<circle id='c' cx='150' cy='150' r='20' style='fill:green' velunda:angle='30'/>"
    "<g id='grp' velunda:angle='10'><rect id='r' x='100' y='0' width='30' height='30' style='fill:blue' "
    "velunda:angle='45'/></g>"
    "<polygon id='poly' points='0,150 20,150 10,170' style='fill:red' velunda:angle='5'/>"
    "<use id='clone' xlink:href='#c' x='10' velunda:angle='15'/>"
    "</g></svg>";

// The design with trims on a and b, a stop on b and a stop position.
std::string with_commands() {
  // Each step reads the previous step's output. The helper can only use EXPECT (non-fatal), so a
  // failed step shows up here and in the caller.
  Result trims = run<ObjectCommands>(SETTINGS_DESIGN, {"--id=a", "--id=b", "--trim=true"});
  Result stop = run<ObjectCommands>(trims.out, {"--id=b", "--stop=true"});
  Result position = run<GlobalCommands>(stop.out, {"--stop_position=true"});
  EXPECT_TRUE(position.document);
  return position.out;
}

TEST(RemoveEmbroiderySettings, ParamsEndingWithTheTextAndNothingElse) {
  // Removes every parameter whose name ends with the given text: both *_stitch_length_mm
  // attributes go, while row_spacing_mm and fill_method stay.
  Result r = run<RemoveEmbroiderySettings>(SETTINGS_DESIGN, {"--del_params=stitch_length_mm"});
  ASSERT_TRUE(r.document);
  host::Element a = r.document->get_element_by_id("a");
  EXPECT_FALSE(a.has("velunda:running_stitch_length_mm"));
  EXPECT_FALSE(a.has("velunda:max_stitch_length_mm"));
  EXPECT_EQ(a.get("velunda:row_spacing_mm", ""), "0.3");
  EXPECT_EQ(a.get("velunda:fill_method", ""), "auto_fill");
  EXPECT_FALSE(r.document->get_element_by_id("b").has("velunda:running_stitch_length_mm"));
  // c has no parameter with that ending, so its angle is untouched.
  EXPECT_EQ(r.document->get_element_by_id("c").get("velunda:angle", ""), "30");
}

TEST(RemoveEmbroiderySettings, SelectionLimitsParamsToSelectedNodesNotTheirDescendants) {
  // grp and c are selected, so their own attributes go, while r, a child of grp, keeps its angle.
  Result r = run<RemoveEmbroiderySettings>(SETTINGS_DESIGN, {"--id=grp", "--id=c", "--del_params=all"});
  ASSERT_TRUE(r.document);
  EXPECT_FALSE(r.document->get_element_by_id("grp").has("velunda:angle"));
  EXPECT_FALSE(r.document->get_element_by_id("c").has("velunda:angle"));
  EXPECT_EQ(r.document->get_element_by_id("r").get("velunda:angle", ""), "45");
  // a is not selected and keeps every parameter.
  EXPECT_TRUE(r.document->get_element_by_id("a").has("velunda:row_spacing_mm"));
}

TEST(RemoveEmbroiderySettings, EverythingLeavesNoProgramAttributeSymbolOrMetadata) {
  // Builds a design with commands and then removes params, commands and print settings together,
  // so every kind of removal runs in one pass.
  Result r = run<RemoveEmbroiderySettings>(with_commands(),
                                           {"--del_params=all", "--del_commands=all", "--del_print=true"});
  ASSERT_TRUE(r.document);
  // Groups keep theirs unless selected: lettering keeps its settings there.
  EXPECT_EQ(ids(*r.document, "//*[@velunda:*]"), std::vector<std::string>{"grp"});
  // No program elements are left, including in metadata; no use is left but the clone of c; and no
  // symbols or command ids remain.
  for (const char* xpath : {"//velunda:*", "//svg:use[@xlink:href!='#c']", "//svg:symbol",
                            "//*[starts-with(@id, 'command_')]"}) {
    EXPECT_TRUE(r.document->xpath(xpath).empty()) << xpath;
  }
  // The objects themselves, including the clone and the polygon, survive; only their settings and
  // commands go.
  for (const char* kept : {"a", "b", "c", "r", "grp", "layer1", "poly", "clone"}) EXPECT_TRUE(has(*r.document, kept)) << kept;
}

TEST(RemoveEmbroiderySettings, OneCommandByNameLeavesTheOthers) {
  const std::string design = with_commands();
  // Only trims go by name: their uses and their symbol vanish, while the stop, its group and its
  // symbol stay.
  Result trim = run<RemoveEmbroiderySettings>(design, {"--del_commands=trim"});
  ASSERT_TRUE(trim.document);
  EXPECT_TRUE(trim.document->xpath("//svg:use[@xlink:href='#velunda_trim']").empty());
  EXPECT_FALSE(has(*trim.document, "velunda_trim"));
  EXPECT_EQ(trim.document->xpath("//svg:use[@xlink:href='#velunda_stop']").size(), 1u);
  EXPECT_EQ(trim.document->xpath("//svg:g[starts-with(@id, 'command_group')]").size(), 1u);
  EXPECT_TRUE(has(*trim.document, "velunda_stop"));

  // "stop" names the stop command only, not the stop position.
  Result stop = run<RemoveEmbroiderySettings>(design, {"--del_commands=stop"});
  // The stop use goes, while the stop position and its symbol stay; both trims, on a and b, are
  // untouched.
  ASSERT_TRUE(stop.document);
  EXPECT_TRUE(stop.document->xpath("//svg:use[@xlink:href='#velunda_stop']").empty());
  EXPECT_EQ(stop.document->xpath("//svg:use[@xlink:href='#velunda_stop_position']").size(), 1u);
  EXPECT_TRUE(has(*stop.document, "velunda_stop_position"));
  EXPECT_EQ(stop.document->xpath("//svg:use[@xlink:href='#velunda_trim']").size(), 2u);
  EXPECT_TRUE(has(*stop.document, "layer1"));
}

TEST(RemoveEmbroiderySettings, SelectedObjectLosesOnlyItsOwnCommands) {
  // Only b is selected, so only b's commands go; a's trim, and the command definitions, remain.
  Result r = run<RemoveEmbroiderySettings>(with_commands(), {"--id=b", "--del_commands=all"});
  ASSERT_TRUE(r.document);
  // a keeps its trim; b's trim and stop are gone; definitions stay.
  EXPECT_EQ(r.document->xpath("//svg:use[@xlink:href='#velunda_trim']").size(), 1u);
  EXPECT_TRUE(r.document->xpath("//svg:use[@xlink:href='#velunda_stop']").empty());
  EXPECT_EQ(r.document->xpath("//svg:g[starts-with(@id, 'command_group')]").size(), 1u);
}

TEST(RemoveEmbroiderySettings, PrintSettingsTakeTheDocumentVersionAlong) {
  // Removing print settings clears everything of the program's in metadata, the version included,
  // while object parameters stay.
  Result r = run<RemoveEmbroiderySettings>(SETTINGS_DESIGN, {"--del_print=true"});
  ASSERT_TRUE(r.document);
  EXPECT_TRUE(r.document->xpath("//svg:metadata//velunda:*").empty());
  EXPECT_TRUE(r.document->get_element_by_id("a").has("velunda:row_spacing_mm"));
}

TEST(RemoveEmbroiderySettings, BadOrEmptyRequestsExplainAndWriteNothing) {
  // Each case is a request with nothing to do, and it must explain that on stderr without writing
  // output. The design has no origin command, so removing origins finds nothing.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "Please choose what to remove"},
      {{"--del_params=no_such_parameter"}, "No embroidery parameter name ends with \"no_such_parameter\"."},
      {{"--del_params="}, "Please name the parameters to remove"},
      {{"--del_commands=origin"}, "Nothing to remove"},
  };
  for (const Case& c : cases) {
    Result r = run<RemoveEmbroiderySettings>(SETTINGS_DESIGN, c.args);
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
  }
  // An unknown command name is not answered with a message like the cases above: the run throws
  // instead.
  EXPECT_THROW(run<RemoveEmbroiderySettings>(SETTINGS_DESIGN, {"--del_commands=no_such_command"}), std::exception);
}

}  // namespace
}  // namespace velunda
