// The document version update: which documents are migrated, every
// migration step on small legacy elements, and command symbol migration.
#include "update.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "commands.hpp"
#include "extensions/update_svg.hpp"
#include "framework_test_support.hpp"
#include "host/document.hpp"
#include "metadata.hpp"
#include "svg/tags.hpp"

namespace velunda {
namespace {

using testing::CaptureStderr;
using testing::fixture;
using testing::FrameworkTest;

// Opening svg tag declaring the velunda and inkscape namespaces; it is left unclosed so
// with_version can append metadata and a body before closing it.
const char* const HEAD =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:velunda="http://velunda.org/namespace" )"
    R"(xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" width="100" height="100">)";

// Builds a test document, e.g. with_version(2, "<path/>") gives HEAD, then
// <metadata><velunda:velunda_svg_version>2</velunda:velunda_svg_version></metadata>, then
// <path/></svg>. A version of 0 or less writes no metadata, which get_document_version reads as 0,
// so the document counts as unversioned.
std::string with_version(int version, const std::string& body) {
  std::string metadata =
      version > 0 ? "<metadata><velunda:velunda_svg_version>" + std::to_string(version) +
                        "</velunda:velunda_svg_version></metadata>"
                  : "";
  return std::string(HEAD) + metadata + body + "</svg>";
}

class UpdateTest : public FrameworkTest {
 protected:
  void TearDown() override {
    // The update request is process-wide state; clearing it keeps a callback set by one test,
    // which may capture that test's locals by reference, from being called by a later test.
    set_update_request({});
    FrameworkTest::TearDown();
  }
};

TEST_F(UpdateTest, CurrentVersionIsLeftAlone) {
  // Version 3 is the one every updated document ends at in these tests; the legacy embroider_angle
  // attribute shows a current document is not migrated even when it still holds old names.
  const std::string xml = with_version(3, R"(<path id="p" d="M 0 0 L 1 1" embroider_angle="3"/>)");
  auto doc = host::Document::load_string(xml);
  // Snapshot of the whole serialization, so the comparison catches any change, the metadata
  // included.
  const std::string before = doc->to_string();
  update_velunda_document(*doc);
  EXPECT_EQ(doc->to_string(), before);
}

TEST_F(UpdateTest, NewerDocumentWarnsAndIsMarkedCurrent) {
  // Version 4 is newer than the current 3: the test expects a warning on stderr, the stored
  // version lowered to 3 and the attribute left unmigrated.
  auto doc = host::Document::load_string(with_version(4, R"(<path id="p" d="M 0 0 L 1 1" velunda:angle="3"/>)"));
  CaptureStderr err;
  update_velunda_document(*doc);
  EXPECT_NE(err.text().find("This document was created with a newer Version of Velunda. It is possible that not "
                            "everything works as expected.\n\n"),
            std::string::npos)
      << err.text();
  // The warning also carries the install instructions link constant.
  EXPECT_NE(err.text().find(INSTALL_INSTRUCTIONS_URL), std::string::npos);
  EXPECT_EQ(get_document_version(doc->root()), 3);
  EXPECT_EQ(doc->get_element_by_id("p").get("velunda:angle"), "3");
}

TEST_F(UpdateTest, DocumentWithoutProgramDataIsMarkedSilently) {
  // Version 0 with only plain SVG attributes: nothing to migrate, so nothing is printed and the
  // version mark is the only change.
  auto doc = host::Document::load_string(with_version(0, R"(<path id="p" d="M 0 0 L 1 1" style="stroke:#000"/>)"));
  CaptureStderr err;
  update_velunda_document(*doc);
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(get_document_version(doc->root()), 3);
  host::Element p = doc->get_element_by_id("p");
  EXPECT_EQ(p.attributes().size(), 3u);  // id, d, style: nothing added
}

// Only a non-negative whole number counts, surrounding whitespace ignored; missing metadata, a
// fraction, text or a negative number all read as 0.
TEST_F(UpdateTest, VersionReading) {
  struct Case {
    const char* metadata;
    int version;
  };
  const Case cases[] = {
      {"", 0},
      {"<velunda:velunda_svg_version>2</velunda:velunda_svg_version>", 2},
      {"<velunda:velunda_svg_version> 3 </velunda:velunda_svg_version>", 3},
      {"<velunda:velunda_svg_version>2.5</velunda:velunda_svg_version>", 0},
      {"<velunda:velunda_svg_version>abc</velunda:velunda_svg_version>", 0},
      {"<velunda:velunda_svg_version>-1</velunda:velunda_svg_version>", 0},
  };
  for (const Case& c : cases) {
    // Built by hand rather than with with_version, since the cases need metadata text that is not
    // a plain integer.
    auto doc = host::Document::load_string(std::string(HEAD) + "<metadata>" + c.metadata + "</metadata></svg>");
    EXPECT_EQ(get_document_version(doc->root()), c.version) << c.metadata;
  }
}

TEST_F(UpdateTest, UnversionedDocumentFollowsTheUpdateRequest) {
  // An unversioned document holding a legacy embroider_ attribute, run three ways against the
  // update request.
  const std::string xml = with_version(0, R"(<path id="p" d="M 0 0 L 1 1" embroider_angle="30"/>)");
  {
    // Nobody to ask: the document is only marked.
    auto doc = host::Document::load_string(xml);
    // With no update request set, the legacy attribute survives and only the version is written.
    update_velunda_document(*doc);
    EXPECT_EQ(doc->get_element_by_id("p").get("embroider_angle"), "30");
    EXPECT_EQ(get_document_version(doc->root()), 3);
  }
  {
    int asked = 0;
    // A request answering true is called exactly once, and the attribute is renamed into the
    // velunda namespace.
    set_update_request([&] {
      ++asked;
      return true;
    });
    auto doc = host::Document::load_string(xml);
    update_velunda_document(*doc);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(doc->get_element_by_id("p").get("velunda:angle"), "30");
    EXPECT_FALSE(doc->get_element_by_id("p").has("embroider_angle"));
  }
  {
    // The font loader does not ask.
    set_update_request([] { return false; });
    auto doc = host::Document::load_string(xml);
    // The third argument false skips the request: it would answer false here, yet the attribute is
    // still migrated.
    update_velunda_document(*doc, std::nullopt, false);
    EXPECT_EQ(doc->get_element_by_id("p").get("velunda:angle"), "30");
  }
}

TEST_F(UpdateTest, LegacyFixtureIsMigrated) {
  // Expected: embroider_ names move to velunda:, an unknown embroider_foo is dropped rather than
  // renamed, grid_size is replaced by grid_size_mm, and fill and stroke methods are filled in.
  auto doc = host::Document::load_file(fixture("unversioned_legacy.svg"));
  update_velunda_document(*doc, std::nullopt, false);
  host::Element fill = doc->get_element_by_id("fill1");
  EXPECT_EQ(fill.get("velunda:max_stitch_length_mm"), "3");
  EXPECT_EQ(fill.get("velunda:fill_method"), "contour_fill");
  EXPECT_EQ(fill.get("velunda:fill_underlay"), "False");
  EXPECT_FALSE(fill.has("embroider_foo"));
  EXPECT_FALSE(fill.has("velunda:foo"));
  EXPECT_FALSE(fill.has("embroider_max_stitch_length_mm"));
  host::Element stroke = doc->get_element_by_id("stroke1");
  EXPECT_EQ(stroke.get("velunda:grid_size_mm"), "10.00");
  EXPECT_FALSE(stroke.has("velunda:grid_size"));
  EXPECT_EQ(stroke.get("velunda:stroke_method"), "zigzag_stitch");
  EXPECT_EQ(get_document_version(doc->root()), 3);
}

// One element, migrated from a given version; each expected attribute is a
// parameter name with its text, or null for "absent".
struct StepCase {
  // Suffix of the generated test name; must be unique and made of letters, digits and underscores
  // only.
  const char* name;
  // Version written into the metadata; 0 leaves the document unversioned.
  int from;
  // Body markup; the element checked must carry id "e".
  const char* element;
  std::vector<std::pair<const char*, const char*>> expected;
};

// Derives from UpdateTest so the update request is reset after each case.
class MigrationStep : public UpdateTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(MigrationStep, GivesTheExpectedParameters) {
  const StepCase& c = GetParam();
  auto doc = host::Document::load_string(with_version(c.from, c.element));
  // Third argument false, so migration runs without any update request.
  update_velunda_document(*doc, std::nullopt, false);
  host::Element node = doc->get_element_by_id("e");
  // ASSERT rather than EXPECT, so a missing element ends the case before its attributes are read.
  ASSERT_TRUE(node);
  for (const auto& [param, text] : c.expected) {
    // Expected names are given without the prefix, so every check is on a velunda: attribute.
    auto value = node.get(std::string("velunda:") + param);
    if (text == nullptr) {
      EXPECT_FALSE(value.has_value()) << param << " = " << value.value_or("");
    } else {
      EXPECT_EQ(value, std::optional<std::string>(text)) << param;
    }
  }
}

// Rules the cases pin down: ties True gives 0 and False gives 3; fill_method 2 becomes
// guided_fill; a comma list of underlay angles becomes space separated and adds fill_underlay
// False, which is not added otherwise; a stroke gets zigzag_stitch only when solid, not a
// connector and not a satin column, and a stroke inherited from a group counts; stroke_method 1
// becomes ripple_stitch with reverse_rails none; a zigzag pull compensation of 0.4 gives
// stroke_pull_compensation_mm 0.2, while 0 or a list gives none.
const StepCase STEP_CASES[] = {
    {"TiesTrue", 0, R"(<path id="e" d="M0 0 L9 0" embroider_ties="True"/>)", {{"ties", "0"}}},
    {"TiesFalse", 0, R"(<path id="e" d="M0 0 L9 0" embroider_ties="False"/>)", {{"ties", "3"}}},
    {"FillMethodNumber", 0, R"(<path id="e" d="M0 0 L9 0" velunda:fill_method="2"/>)",
     {{"fill_method", "guided_fill"}}},
    {"FillMethodName", 0, R"(<path id="e" d="M0 0 L9 0" velunda:fill_method="auto_fill"/>)",
     {{"fill_method", "auto_fill"}}},
    {"UnderlayAngleCommas", 0, R"(<path id="e" d="M0 0 L9 0" embroider_fill_underlay_angle="0,90"/>)",
     {{"fill_underlay_angle", "0 90"}, {"fill_underlay", "False"}}},
    {"NoLegacyNoUnderlayChange", 0, R"(<path id="e" d="M0 0 L9 0" velunda:angle="5"/>)",
     {{"fill_underlay", nullptr}, {"running_stitch_length_mm", "1.5"}}},
    {"EStitch", 0, R"(<path id="e" d="M0 0 L9 0" velunda:e_stitch="true" velunda:satin_column="true"/>)",
     {{"e_stitch", nullptr}, {"satin_method", "e_stitch"}, {"reverse_rails", "none"},
      {"running_stitch_length_mm", nullptr}, {"start_at_nearest_point", "False"}, {"end_at_nearest_point", "False"}}},
    {"ManualStitch", 0,
     R"(<path id="e" d="M0 0 L9 0" style="stroke:#000" velunda:manual_stitch="True" velunda:angle="1"/>)",
     {{"manual_stitch", nullptr}, {"stroke_method", "manual_stitch"}}},
    {"StrokeMethodZero", 0, R"(<path id="e" d="M0 0 L9 0" style="stroke:#000" velunda:stroke_method="0"/>)",
     {{"stroke_method", "running_stitch"}, {"reverse_rails", nullptr}}},
    {"StrokeMethodOne", 0, R"(<path id="e" d="M0 0 L9 0" style="stroke:#000" velunda:stroke_method="1"/>)",
     {{"stroke_method", "ripple_stitch"}, {"reverse_rails", "none"}}},
    {"PlainStrokeBecomesZigzag", 0, R"(<path id="e" d="M0 0 L9 0" style="stroke:#000" velunda:angle="1"/>)",
     {{"stroke_method", "zigzag_stitch"}}},
    {"DashedStrokeStaysRunning", 0,
     R"(<path id="e" d="M0 0 L9 0" style="stroke:#000;stroke-dasharray:1,1" velunda:angle="1"/>)",
     {{"stroke_method", nullptr}}},
    {"InheritedStroke", 0, R"(<g style="stroke:#000"><path id="e" d="M0 0 L9 0" velunda:angle="1"/></g>)",
     {{"stroke_method", "zigzag_stitch"}}},
    {"SatinStrokeKeepsMethod", 0,
     R"(<path id="e" d="M0 0 L9 0" style="stroke:#000" velunda:satin_column="False"/>)",
     {{"stroke_method", nullptr}, {"running_stitch_length_mm", "1.5"}}},
    {"ConnectorIsNoStroke", 0,
     R"(<path id="e" d="M0 0 L9 0" style="stroke:#000" inkscape:connection-start="#x" velunda:angle="1"/>)",
     {{"stroke_method", nullptr}}},
    {"GridSize", 0,
     R"(<path id="e" d="M0 0 L9 0" style="stroke:#000" velunda:grid_size="37.795275590551185"/>)",
     {{"grid_size", nullptr}, {"grid_size_mm", "10.00"}}},
    {"RunningLengthKept", 0, R"(<path id="e" d="M0 0 L9 0" velunda:running_stitch_length_mm="2"/>)",
     {{"running_stitch_length_mm", "2"}}},
    {"PolylineWithStroke", 1, R"(<polyline id="e" points="0,0 5,5 9,0" style="stroke:#000" velunda:angle="1"/>)",
     {{"stroke_method", "manual_stitch"}}},
    {"PolylineWithoutStroke", 1, R"(<polyline id="e" points="0,0 5,5 9,0" style="fill:#000" velunda:angle="1"/>)",
     {{"stroke_method", nullptr}}},
    {"ZigzagPullCompensation", 2,
     R"(<path id="e" d="M0 0 L9 0" velunda:stroke_method="zigzag_stitch" velunda:pull_compensation_mm="0.4"/>)",
     {{"stroke_pull_compensation_mm", "0.2"}, {"pull_compensation_mm", "0.4"}}},
    {"ZigzagPullCompensationZero", 2,
     R"(<path id="e" d="M0 0 L9 0" velunda:stroke_method="zigzag_stitch" velunda:pull_compensation_mm="0"/>)",
     {{"stroke_pull_compensation_mm", nullptr}}},
    {"ZigzagPullCompensationNotANumber", 2,
     R"(<path id="e" d="M0 0 L9 0" velunda:stroke_method="zigzag_stitch" velunda:pull_compensation_mm="0.4 0.2"/>)",
     {{"stroke_pull_compensation_mm", nullptr}, {"pull_compensation_mm", "0.4 0.2"}}},
    {"RunningPullCompensationUntouched", 2,
     R"(<path id="e" d="M0 0 L9 0" velunda:stroke_method="running_stitch" velunda:pull_compensation_mm="0.4"/>)",
     {{"stroke_pull_compensation_mm", nullptr}}},
    {"SatinNearestPoints", 2, R"(<path id="e" d="M0 0 L9 0" velunda:satin_column="True"/>)",
     {{"start_at_nearest_point", "False"}, {"end_at_nearest_point", "False"}, {"reverse_rails", nullptr}}},
};

// The name field becomes each test's suffix, so a failure names the case instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Steps, MigrationStep, ::testing::ValuesIn(STEP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The version 2 document holds legacy command symbols; old defs must be removed, new ones present,
// and a free-standing use retargeted to the new autoroute start symbol.
TEST_F(UpdateTest, LegacyCommandSymbolsAndStartPointsAreReplaced) {
  auto doc = host::Document::load_file(fixture("version2_commands.svg"));
  update_velunda_document(*doc);

  EXPECT_FALSE(doc->get_element_by_id("velunda_fill_start"));
  EXPECT_FALSE(doc->get_element_by_id("velunda_run_start-2"));
  EXPECT_TRUE(doc->get_element_by_id("velunda_starting_point"));
  EXPECT_TRUE(doc->get_element_by_id("velunda_autoroute_start"));
  EXPECT_EQ(doc->get_element_by_id("free_use").get("xlink:href"), "#velunda_autoroute_start");

  // The old group is gone; the new symbol sits where the connector touched
  // the fill.
  EXPECT_FALSE(doc->get_element_by_id("command_group1"));
  EXPECT_FALSE(doc->get_element_by_id("command_use1"));
  host::Element fill = doc->get_element_by_id("fill1");
  std::vector<Command> commands = find_commands(fill);
  // Exactly one command, so the old command is not kept alongside its replacement.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].command, "starting_point");
  EXPECT_NEAR(commands[0].target_point.x, 110.0, 1e-9);
  EXPECT_NEAR(commands[0].target_point.y, 60.0, 1e-9);
  // The connector's parent group is the fill's next sibling, so the new command group sits
  // directly after the fill it belongs to.
  EXPECT_EQ(commands[0].connector.parent().previous_sibling(), fill);

  // The later pull compensation step runs in the same load, so every step from version 2 on
  // applies in one update.
  EXPECT_EQ(doc->get_element_by_id("zigzag1").get("velunda:stroke_pull_compensation_mm"), "0.2");
  EXPECT_EQ(get_document_version(doc->root()), 3);
}

// Only the listed element is migrated, yet the version mark is written for the whole document, so
// unselected a stays unmigrated by later updates.
TEST_F(UpdateTest, SelectionLimitsTheMigration) {
  auto doc = host::Document::load_string(with_version(2, R"(
      <path id="a" d="M0 0 L9 0" velunda:satin_column="True"/>
      <path id="b" d="M0 0 L9 0" velunda:satin_column="True"/>)"));
  update_velunda_document(*doc, std::vector<host::Element>{doc->get_element_by_id("b")}, false);
  EXPECT_FALSE(doc->get_element_by_id("a").has("velunda:start_at_nearest_point"));
  EXPECT_EQ(doc->get_element_by_id("b").get("velunda:start_at_nearest_point"), "False");
  EXPECT_EQ(get_document_version(doc->root()), 3);
}

// The update_svg command and the update that every command runs on load.
class UpdateSvgCommand : public UpdateTest {
 protected:
  // Writes xml to input.svg in the test's user directory, appends that path as the last argument,
  // runs UpdateSvg and returns what it wrote, which the tests parse as the updated document.
  std::string run(const std::string& xml, std::vector<std::string> args) {
    const fs::path file = user_dir_ / "input.svg";
    std::ofstream(file) << xml;
    args.push_back(file.string());
    UpdateSvg command;
    std::ostringstream out;
    command.run(args, out);
    return out.str();
  }
};

TEST_F(UpdateSvgCommand, MigratesTheSelectionFromTheGivenVersion) {
  const std::string xml = with_version(3, R"(
      <g id="group"><path id="a" d="M0 0 L9 0" velunda:satin_column="True"/></g>
      <path id="b" d="M0 0 L9 0" velunda:satin_column="True"/>)");
  // --update-from=2 overrides the file's stored version 3, and --id=group reaches a through its
  // group while b stays untouched.
  auto result = host::Document::load_string(run(xml, {"--update-from=2", "--id=group"}));
  EXPECT_EQ(result->get_element_by_id("a").get("velunda:end_at_nearest_point"), "False");
  EXPECT_FALSE(result->get_element_by_id("b").has("velunda:end_at_nearest_point"));
  EXPECT_EQ(get_document_version(result->root()), 3);
}

TEST_F(UpdateSvgCommand, WithoutSelectionMigratesTheWholeUnversionedDocument) {
  const std::string xml = with_version(3, R"(<path id="a" d="M0 0 L9 0" embroider_angle="10"/>)");
  // Although the file is marked version 3, the legacy attribute is migrated.
  auto result = host::Document::load_string(run(xml, {}));
  // --update-from defaults to 0 and the command never asks.
  EXPECT_EQ(result->get_element_by_id("a").get("velunda:angle"), "10");
}

TEST_F(UpdateSvgCommand, LoadingUpdatesEveryDocument) {
  const std::string xml = with_version(
      2, R"(<path id="z" d="M0 0 L9 0" velunda:stroke_method="zigzag_stitch" velunda:pull_compensation_mm="1"/>)");
  // The file is at version 2 and --update-from=3 alone would skip the pull compensation step; 1
  // halved to 0.5 shows the load-time update ran from the file's own version first.
  auto result = host::Document::load_string(run(xml, {"--update-from=3"}));
  EXPECT_EQ(result->get_element_by_id("z").get("velunda:stroke_pull_compensation_mm"), "0.5");
  const std::string text = result->to_string();
  // The output is also expected to carry a min_stitch_len_mm metadata entry of 0.1.
  EXPECT_NE(text.find("<velunda:min_stitch_len_mm>0.1</velunda:min_stitch_len_mm>"), std::string::npos);
}

}  // namespace
}  // namespace velunda
