// The small editing commands on tiny millimetre documents: flipping satin
// rails, trims for long jumps, thinning path points, rotating and mirroring
// with fill angles kept right, and unlinking clones. Each also refuses
// empty or unsuitable selections without writing a document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

#include "commands.hpp"
#include "elements/fill_stitch.hpp"
#include "extensions/flip.hpp"
#include "extensions/jump_to_trim.hpp"
#include "extensions/remove_duplicated_points.hpp"
#include "extensions/transform_elements.hpp"
#include "extensions/unlink_clone.hpp"
#include "host/document.hpp"
#include "render_test_support.hpp"
#include "svg/tags.hpp"
#include "utils/paths.hpp"
#include "utils/settings.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

using render_test::run_command;
using render_test::RunResult;

// Wraps the body in a 100 mm square page whose viewBox is also 0 to 100, so one user unit is one
// millimetre. The body goes inside the layer with id 'layer1', which the unlink tests look up by
// that id.
std::string design(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
         "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
         "xmlns:velunda='http://velunda.org/namespace' "
         "width='100mm' height='100mm' viewBox='0 0 100 100'>"
         "<g id='layer1' inkscape:groupmode='layer' inkscape:label='Layer'>" +
         body + "</g></svg>";
}

// Stitching runs through the stitch cache: each test gets its own user
// directory with the cache turned off.
class EditingCommands : public ::testing::Test {
 protected:
  // The directory name carries the process id, so test processes running side by side never share
  // a directory. settings.json must be written before reload() reads it, and the override must
  // point at this directory first, so later lookups find the cache turned off.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("velunda-editing-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "settings.json") << "{\"cache_size\": 0}";
    set_user_dir_override(dir_);
    global_settings().reload(dir_ / "settings.json");
  }
  // The override is cleared with an empty path before the directory is deleted, so nothing later
  // resolves into a removed folder.
  void TearDown() override {
    set_user_dir_override({});
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

// Reads a fixture from the shared quality fixtures as raw bytes. A missing file leaves the stream
// empty and returns an empty string, which callers check with ASSERT_FALSE(empty()).
std::string slurp_shared(const std::string& name) {
  std::ifstream in(std::filesystem::path(VELUNDA_SHARED_DIR) / "fixtures" / "quality" / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Looks the id up in the document the command wrote, not in its input.
host::Element by_id(const RunResult& result, const std::string& id) {
  return result.document->get_element_by_id(id);
}

// The first point of each subpath of the node's d.
std::vector<host::Vector2d> subpath_starts(host::Element node) {
  // A missing d parses as empty and gives no starts. front() of each subpath's end points is its
  // move-to point.
  std::vector<host::Vector2d> starts;
  for (const auto& sub : host::Path::parse(node.get("d", "")).subpaths()) starts.push_back(sub.end_points().front());
  return starts;
}

// The tolerance of 1e-6 takes up rounding from parsing and rewriting path data.
void expect_point(host::Vector2d actual, double x, double y) {
  EXPECT_NEAR(actual.x, x, 1e-6);
  EXPECT_NEAR(actual.y, y, 1e-6);
}

// ---------------------------------------------------------------- flip

const std::string SATIN_STYLE = "style='fill:none;stroke:#000000;stroke-width:0.3' velunda:satin_column='true'";

// Rungs sit at x = 5 and x = 15; the rails are y = 0 and y = 5. Comparing only the start point of
// each subpath shows which subpath ended up in which place.
TEST_F(EditingCommands, FlipSwapsTheRailsAndLeavesTheRungs) {
  // Rung, rail, rail, rung: only the two rails trade places.
  auto result = run_command<Flip>(
      design("<path id='s' " + SATIN_STYLE +
             " d='M 5,-2 L 5,7 M 0,0 L 20,0 M 0,5 L 20,5 M 15,-2 L 15,7'/>"),
      {"--id=s"});
  ASSERT_TRUE(result.document) << result.err;
  EXPECT_EQ(result.err, "");
  auto starts = subpath_starts(by_id(result, "s"));
  ASSERT_EQ(starts.size(), 4u);
  // Subpaths 0 and 3 (the rungs) keep their places, while subpaths 1 and 2 now start at (0,5) and
  // (0,0): the rails were swapped.
  expect_point(starts[0], 5, -2);
  expect_point(starts[1], 0, 5);
  expect_point(starts[2], 0, 0);
  expect_point(starts[3], 15, -2);
}

// 'p' is a plain stroke without the satin attribute, and 's' is a satin with one rail. Both d
// strings are compared exactly, so they must not even be reformatted.
TEST_F(EditingCommands, FlipLeavesOtherObjectsAlone) {
  const std::string stroke = "<path id='p' style='fill:none;stroke:#000000' d='M 0,0 L 20,0 M 0,5 L 20,5'/>";
  const std::string single = "<path id='s' " + SATIN_STYLE + " d='M 0,0 L 20,0'/>";
  auto result = run_command<Flip>(design(stroke + single), {"--id=p", "--id=s"});
  ASSERT_TRUE(result.document) << result.err;
  EXPECT_EQ(by_id(result, "p").get("d"), "M 0,0 L 20,0 M 0,5 L 20,5");
  EXPECT_EQ(by_id(result, "s").get("d"), "M 0,0 L 20,0");
}

// No --id is given, so nothing is selected. Each command must print nothing to standard output,
// meaning no document is written, and print exactly its own message plus a newline to the error
// stream.
TEST_F(EditingCommands, CommandsRefuseAnEmptySelectionWithoutWritingTheDocument) {
  const std::string body = "<path id='s' " + SATIN_STYLE + " d='M 0,0 L 20,0 M 0,5 L 20,5'/>";
  // name feeds SCOPED_TRACE. run builds and runs the command and captures body by reference, so
  // body must outlive the loop. message is the exact expected error text.
  struct Case {
    const char* name;
    std::function<RunResult()> run;
    const char* message;
  } cases[] = {
      {"flip", [&] { return run_command<Flip>(design(body), {}); }, "Please select one or more satin columns to flip."},
      {"remove_duplicated_points", [&] { return run_command<RemoveDuplicatedPoints>(design(body), {}); },
       "Please select one or more strokes."},
      {"transform_elements", [&] { return run_command<TransformElements>(design(body), {"--rotate=30"}); },
       "Please select one or more elements."},
      {"unlink_clone", [&] { return run_command<UnlinkClone>(design(body), {}); },
       "Please select one or more clones to unlink."},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult result = c.run();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string(c.message) + "\n");
  }
}

// The text element is selected by id but cannot be embroidered. Every command, including
// JumpToTrim, must then write no document and explain this with the same shared message.
// TransformElements also gets a rotation, as in the empty-selection case.
TEST_F(EditingCommands, CommandsExplainASelectionOfNothingEmbroiderable) {
  const std::string body = "<text id='t' x='10' y='10'>Hi</text>";
  RunResult results[] = {
      run_command<Flip>(design(body), {"--id=t"}),
      run_command<RemoveDuplicatedPoints>(design(body), {"--id=t"}),
      run_command<UnlinkClone>(design(body), {"--id=t"}),
      run_command<TransformElements>(design(body), {"--id=t", "--rotate=30"}),
      run_command<JumpToTrim>(design(body), {"--id=t"}),
  };
  for (const auto& result : results) {
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("doesn't know how to work with any of the objects you've selected"), std::string::npos)
        << result.err;
  }
}

// ---------------------------------------------------------------- jump_to_trim

std::string two_strokes(double gap_mm, const std::string& second_colour, const std::string& first_extra = "") {
  // Stroke 'a' runs from x = 0 to 20 at y = 10, and 'b' starts gap_mm further on. With gap 5, 'b'
  // spans 25 to 45, so the travel between them is 5 mm. std::to_string writes six decimals, e.g.
  // "25.000000". first_extra is inserted into the attributes of 'a'.
  const double start = 20 + gap_mm;
  return design("<path id='a' style='fill:none;stroke:#ff0000;stroke-width:0.3' d='M 0,10 L 20,10' " + first_extra +
                "/><path id='b' style='fill:none;stroke:" + second_colour + ";stroke-width:0.3' d='M " +
                std::to_string(start) + ",10 L " + std::to_string(start + 20) + ",10'/>");
}

// The default limits trim the 5 mm gap but not the 2 mm one, so the default minimum lies between 2
// and 5. A different colour is never trimmed. A maximum of 4 blocks the 5 mm jump and a maximum of
// 6 allows it. Lowering the minimum to 1.5 lets the 2 mm jump trim.
TEST_F(EditingCommands, JumpToTrimTrimsOnlyLongSameColouredTravel) {
  struct Case {
    const char* name;
    std::string svg;
    std::vector<std::string> options;
    bool trimmed;
  } cases[] = {
      {"5 mm", two_strokes(5, "#ff0000"), {}, true},
      {"2 mm", two_strokes(2, "#ff0000"), {}, false},
      {"other colour", two_strokes(5, "#0000ff"), {}, false},
      {"above maximum", two_strokes(5, "#ff0000"), {"--maximum-jump-length=4"}, false},
      {"within maximum", two_strokes(5, "#ff0000"), {"--maximum-jump-length=6"}, true},
      {"lower minimum", two_strokes(2, "#ff0000"), {"--minimum-jump-length=1.5"}, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run_command<JumpToTrim>(c.svg, c.options);
    ASSERT_TRUE(result.document) << result.err;
    EXPECT_EQ(result.err, "");
    // The trim is marked on the stroke before the jump ('a'). 'b' is checked in every case to show
    // it is never marked.
    EXPECT_EQ(by_id(result, "a").has("velunda:trim_after"), c.trimmed);
    if (c.trimmed) {
      EXPECT_EQ(by_id(result, "a").get("velunda:trim_after"), "true");
    }
    EXPECT_FALSE(by_id(result, "b").has("velunda:trim_after"));
  }
}

// With command symbols, the trim becomes one attached "trim" command instead of the trim_after
// attribute.
TEST_F(EditingCommands, JumpToTrimCanAttachTrimSymbolsButNeverASecondTrim) {
  auto result = run_command<JumpToTrim>(two_strokes(5, "#ff0000"), {"--use-command-symbols=true"});
  ASSERT_TRUE(result.document) << result.err;
  auto commands = find_commands(by_id(result, "a"));
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].command, "trim");
  EXPECT_FALSE(by_id(result, "a").has("velunda:trim_after"));

  // Run again on its own output: the trim is there already.
  auto again = run_command<JumpToTrim>(result.out, {"--use-command-symbols=true"});
  ASSERT_TRUE(again.document) << again.err;
  EXPECT_EQ(find_commands(by_id(again, "a")).size(), 1u);

  // A trim already set as an attribute, even spelled 'True' with a capital letter, also blocks the
  // symbol. The attribute's value is kept exactly as written.
  auto preset = run_command<JumpToTrim>(two_strokes(5, "#ff0000", "velunda:trim_after='True'"),
                                        {"--use-command-symbols=true"});
  ASSERT_TRUE(preset.document) << preset.err;
  EXPECT_TRUE(find_commands(by_id(preset, "a")).empty());
  EXPECT_EQ(by_id(preset, "a").get("velunda:trim_after"), "True");
}

// ---------------------------------------------------------------- remove_duplicated_points

TEST(RemoveDuplicatedPoints, KeepsPointsFarFromTheLastKeptOnes) {
  using P = std::vector<Point>;
  // Fields are: the input points, num_points (how many recently kept points each new one is
  // compared with), distance (the closeness that counts as a duplicate), and the expected result.
  // In "at distance", (1,0) is exactly 1.0 from (0,0) and is dropped, so a point at the threshold
  // still counts as a duplicate. In the return cases, the final (0,0) is compared only with the
  // last 2 kept points, (5,0) and (10,0), and survives. With a window of 3 it meets the first
  // (0,0) and is dropped.
  struct Case {
    const char* name;
    P points;
    long long num_points;
    double distance;
    P kept;
  } cases[] = {
      {"repeat", {{0, 0}, {10, 0}, {10, 0}, {20, 0}}, 10, 0.01, {{0, 0}, {10, 0}, {20, 0}}},
      {"at distance", {{0, 0}, {1, 0}, {3, 0}}, 10, 1.0, {{0, 0}, {3, 0}}},
      {"return beyond window", {{0, 0}, {5, 0}, {10, 0}, {0, 0}}, 2, 0.01, {{0, 0}, {5, 0}, {10, 0}, {0, 0}}},
      {"return within window", {{0, 0}, {5, 0}, {10, 0}, {0, 0}}, 3, 0.01, {{0, 0}, {5, 0}, {10, 0}}},
      {"empty", {}, 10, 0.01, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // thin_points is called statically on bare points, with no document or command run.
    P kept = RemoveDuplicatedPoints::thin_points(c.points, c.num_points, c.distance);
    ASSERT_EQ(kept.size(), c.kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], c.kept[i]);
  }
}

// The path's d keeps its local coordinates (0, 10, 20), not the translated and scaled ones, and
// its transform stays unchanged. The repeated (10,0) is removed, leaving 3 points, and every
// command is an absolute M or L.
TEST_F(EditingCommands, RemoveDuplicatedPointsWritesStraightSegmentsInTheNodesOwnCoordinates) {
  auto result = run_command<RemoveDuplicatedPoints>(
      design("<path id='p' style='fill:none;stroke:#000000' transform='translate(5,7) scale(2)' "
             "d='M 0,0 L 10,0 L 10,0 L 20,0'/>"
             "<rect id='r' style='fill:none;stroke:#000000' x='0' y='30' width='10' height='5'/>"),
      {"--id=p", "--id=r"});
  ASSERT_TRUE(result.document) << result.err;
  EXPECT_EQ(result.err, "");
  host::Element path = by_id(result, "p");
  EXPECT_EQ(path.get("transform"), "translate(5,7) scale(2)");
  auto points = host::Path::parse(*path.get("d")).end_points();
  ASSERT_EQ(points.size(), 3u);
  expect_point(points[0], 0, 0);
  expect_point(points[1], 10, 0);
  expect_point(points[2], 20, 0);
  // to_absolute() normalises relative letters first, so this checks for absence of curves and
  // arcs, not for the case of the original letters.
  for (const auto& command : host::Path::parse(*path.get("d")).to_absolute())
    EXPECT_TRUE(command.upper() == 'M' || command.upper() == 'L');

  // The selected rect is turned into a path. Its third end point is (x + width, y + height) = (10,
  // 35).
  host::Element rect = by_id(result, "r");
  ASSERT_TRUE(rect);
  EXPECT_TRUE(rect.is(host::Tag::Path));
  const host::Path outline = host::Path::parse(*rect.get("d"));
  auto corners = outline.end_points();
  // Four corners, and the rectangle stays closed (Z ends on the start).
  ASSERT_EQ(corners.size(), 5u);
  expect_point(corners[2], 10, 35);
  EXPECT_EQ(outline.commands().back().letter, 'Z');
}

// Small closed shapes keep their last side; a clone among the selection is
// passed over (it has no points of its own).
TEST_F(EditingCommands, RemoveDuplicatedPointsKeepsClosedShapesClosedAndSkipsClones) {
  // For each of 'sq' and 'circ' the test checks a single subpath that still ends in Z. 'sq' also
  // keeps exactly 5 end points.
  const std::string fixture = slurp_shared("rdp_closed.svg");
  ASSERT_FALSE(fixture.empty());
  auto result = run_command<RemoveDuplicatedPoints>(fixture, {"--id=sq", "--id=circ"});
  ASSERT_TRUE(result.document) << result.err;
  for (const char* id : {"sq", "circ"}) {
    SCOPED_TRACE(id);
    const host::Path outline = host::Path::parse(by_id(result, id).get("d", ""));
    ASSERT_FALSE(outline.empty());
    EXPECT_EQ(outline.commands().back().letter, 'Z');
    EXPECT_EQ(outline.subpaths().size(), 1u);
  }
  EXPECT_EQ(host::Path::parse(by_id(result, "sq").get("d", "")).end_points().size(), 5u);

  // Selecting the clone 'c' along with 'p' must raise no error. 'c' stays a use element, while 'p'
  // is thinned from 4 points to 3.
  auto clone = run_command<RemoveDuplicatedPoints>(
      design("<path id='p' style='fill:none;stroke:#000000' d='M 0,0 L 10,0 L 10,0 L 20,0'/>"
             "<use id='c' xlink:href='#p' x='5'/>"),
      {"--id=c", "--id=p"});
  ASSERT_TRUE(clone.document) << clone.err;
  EXPECT_EQ(clone.err, "");
  EXPECT_TRUE(by_id(clone, "c").is(host::Tag::Use));
  EXPECT_EQ(host::Path::parse(by_id(clone, "p").get("d", "")).end_points().size(), 3u);
}

// In 'p', the second subpath is 0.001 long, under the 0.1 distance, so it collapses and is
// dropped, leaving one subpath. All of 'q' would collapse, so 'q' is left exactly as it was rather
// than emptied.
TEST_F(EditingCommands, RemoveDuplicatedPointsDropsCollapsedSubpathsButNeverTheWholePath) {
  auto result = run_command<RemoveDuplicatedPoints>(
      design("<path id='p' style='fill:none;stroke:#000000' d='M 0,0 L 10,0 M 30,0 L 30.001,0'/>"
             "<path id='q' style='fill:none;stroke:#000000' d='M 0,20 L 0.001,20'/>"),
      {"--id=p", "--id=q", "--distance=0.1"});
  ASSERT_TRUE(result.document) << result.err;
  EXPECT_EQ(host::Path::parse(*by_id(result, "p").get("d")).subpaths().size(), 1u);
  EXPECT_EQ(by_id(result, "q").get("d"), "M 0,20 L 0.001,20");
}

// ---------------------------------------------------------------- transform_elements

const std::string FILL_STYLE = "style='fill:#0000ff;stroke:none'";

// Angles are written with one decimal. Rotating by r subtracts r: 30 - 45 = -15. Mirroring
// negates: 30 becomes -30. A missing angle counts as 0 and mirrors to "-0.0". Rotate then mirror
// gives -(30 - 45) = 15, and two mirrors give 30 back. A single underlay angle also turns (10 - 20
// = -10), while a pair "60 -60" is left as it is. The meander angle follows the same rule: 5 - 15
// = -10. The tartan rotate inside the JSON adds instead: 10 + 15 = 25. The JSON is rewritten
// without spaces.
TEST_F(EditingCommands, TransformAdaptsFillAnglesByFillMethod) {
  struct Case {
    const char* name;
    std::string attributes;
    std::vector<std::string> options;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"mirror", "velunda:angle='30'", {"--flip-horizontally=true"}, {{"velunda:angle", "-30.0"}}},
      {"rotate", "velunda:angle='30'", {"--rotate=45"}, {{"velunda:angle", "-15.0"}}},
      {"mirrored zero", "", {"--flip-vertically=true"}, {{"velunda:angle", "-0.0"}}},
      {"rotate then mirror", "velunda:angle='30'", {"--rotate=45", "--flip-horizontally=true"},
       {{"velunda:angle", "15.0"}}},
      {"both mirrors", "velunda:angle='30'", {"--flip-horizontally=true", "--flip-vertically=true"},
       {{"velunda:angle", "30.0"}}},
      {"underlay", "velunda:fill_underlay_angle='10'", {"--rotate=20"},
       {{"velunda:fill_underlay_angle", "-10.0"}, {"velunda:angle", "-20.0"}}},
      {"underlay pair untouched", "velunda:fill_underlay_angle='60 -60'", {"--rotate=20"},
       {{"velunda:fill_underlay_angle", "60 -60"}}},
      {"meander", "velunda:fill_method='meander_fill' velunda:meander_angle='5'", {"--rotate=15"},
       {{"velunda:meander_angle", "-10.0"}}},
      {"tartan rotate", "velunda:fill_method='tartan_fill' velunda:tartan='{\"rotate\": 10.0}'", {"--rotate=15"},
       {{"velunda:tartan", "{\"rotate\":25.0}"}}},
      {"tartan mirror", "velunda:fill_method='tartan_fill' velunda:tartan='{\"rotate\": 10.0}'",
       {"--flip-horizontally=true"}, {{"velunda:tartan", "{\"rotate\":-10.0}"}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The options are copied so the id can be appended without changing the case table.
    std::vector<std::string> options = c.options;
    options.push_back("--id=f");
    auto result =
        run_command<TransformElements>(design("<path id='f' " + FILL_STYLE + " " + c.attributes +
                                              " d='M 10,10 H 50 V 30 H 10 Z'/>"),
                                       options);
    ASSERT_TRUE(result.document) << result.err;
    for (const auto& [name, value] : c.expected) EXPECT_EQ(by_id(result, "f").get(name), value) << name;
  }
}

// In document space, 'a' spans x = 10 to 20 (inside the group's translate(10,0)) and 'b' spans 30
// to 40. The selection box is 10 to 40 with centre 25. Mirroring swaps them: 'a' moves to 30–40
// and 'b' to 10–20. Both paths get the transform baked into d, while the group keeps its own
// transform. Only the filled 'a' gets an angle ("-0.0", a mirrored 0).
TEST_F(EditingCommands, TransformMovesShapesAboutTheSelectionCentreAndBakesPaths) {
  // Two squares side by side; mirrored about the centre of both they trade
  // places. The stroke keeps no angle.
  auto result = run_command<TransformElements>(
      design("<g id='g' transform='translate(10,0)'>"
             "<path id='a' " + FILL_STYLE + " d='M 0,0 H 10 V 10 H 0 Z'/></g>"
             "<path id='b' style='fill:none;stroke:#000' transform='translate(30,0)' d='M 0,0 H 10 V 10 H 0 Z'/>"
             "<rect id='r' style='fill:none;stroke:#000' x='0' y='50' width='5' height='5'/>"),
      {"--id=g", "--id=b", "--flip-horizontally=true"});
  ASSERT_TRUE(result.document) << result.err;
  host::Element a = by_id(result, "a");
  host::Element b = by_id(result, "b");
  EXPECT_FALSE(a.has("transform"));
  EXPECT_FALSE(b.has("transform"));
  EXPECT_EQ(by_id(result, "g").get("transform"), "translate(10,0)");
  host::BoundingBox box_a = a.bounding_box(), box_b = b.bounding_box();
  EXPECT_NEAR(box_a.left(), 30, 1e-6);
  EXPECT_NEAR(box_a.right(), 40, 1e-6);
  EXPECT_NEAR(box_b.left(), 10, 1e-6);
  EXPECT_NEAR(box_b.right(), 20, 1e-6);
  EXPECT_EQ(a.get("velunda:angle"), "-0.0");
  EXPECT_FALSE(b.has("velunda:angle"));
  EXPECT_FALSE(by_id(result, "r").has("transform")) << "not selected";
}

// The clone shows the 10 mm square moved to x = 20–30, so its centre is (25,5). A 90° turn about
// that centre is put before the existing translation. Neither the clone nor its source is given an
// angle.
TEST_F(EditingCommands, TransformTurnsClonesWithoutFixingTheirAngle) {
  auto result = run_command<TransformElements>(
      design("<path id='f' " + FILL_STYLE + " d='M 0,0 H 10 V 10 H 0 Z'/>"
             "<use id='c' xlink:href='#f' style='fill:#ff0000' transform='translate(20,0)'/>"),
      {"--id=c", "--rotate=90"});
  ASSERT_TRUE(result.document) << result.err;
  host::Element clone = by_id(result, "c");
  EXPECT_FALSE(clone.has("velunda:angle"));
  EXPECT_TRUE(clone.transform().is_close(host::Transform::rotate(90, 25, 5) * host::Transform::translate(20, 0), 1e-9));
  EXPECT_FALSE(by_id(result, "f").has("velunda:angle"));
}

// The direction (degrees, 0 to 180) that most stitch segments of the
// element run in.
double dominant_row_direction(host::Element node) {
  // Stitches each fill with null arguments and measures the direction of each stitch segment.
  // Segments under 1 mm are skipped. atan2 gives -180 to 180 degrees, and fmod(deg + 360, 180)
  // folds this into [0, 180): -30 becomes 330, then 150. After rounding, 179.6 would become 180,
  // so % 180 maps it to bucket 0. max_element returns the first largest count, so a tie goes to
  // the lowest bucket. If no segment qualifies, the result is -1.
  FillStitch fill(node);
  std::map<int, int> counts;
  for (const auto& group : fill.to_stitch_groups(nullptr, nullptr)) {
    for (std::size_t i = 1; i < group.stitches.size(); ++i) {
      Point d = group.stitches[i] - group.stitches[i - 1];
      if (d.length() < 1.0 * PIXELS_PER_MM) continue;
      double degrees = std::atan2(d.y, d.x) * 180.0 / std::numbers::pi;
      int bucket = static_cast<int>(std::lround(std::fmod(degrees + 360.0, 180.0))) % 180;
      ++counts[bucket];
    }
  }
  auto best = std::max_element(counts.begin(), counts.end(),
                                [](const auto& x, const auto& y) { return x.second < y.second; });
  return best == counts.end() ? -1.0 : best->first;
}

// The 'before' run applies no change but goes through the same command, so both results are
// stitched from written output alike. The underlay is turned off so only the fill rows are
// counted. Rows must turn with the shape by 30° (mod 180), within one degree.
TEST_F(EditingCommands, RotatedFillKeepsItsRowsAtTheSameAngleToTheShape) {
  for (const char* angle : {"0", "20"}) {
    SCOPED_TRACE(angle);
    const std::string svg = design("<path id='f' " + FILL_STYLE + " velunda:fill_underlay='false' velunda:angle='" +
                                   angle + "' d='M 10,10 H 50 V 30 H 10 Z'/>");
    auto before = run_command<TransformElements>(svg, {"--id=f"});
    auto after = run_command<TransformElements>(svg, {"--id=f", "--rotate=30"});
    ASSERT_TRUE(before.document && after.document) << after.err;
    const double turned = std::fmod(dominant_row_direction(by_id(before, "f")) + 30.0, 180.0);
    EXPECT_NEAR(dominant_row_direction(by_id(after, "f")), turned, 1.0);
  }
}

// ---------------------------------------------------------------- unlink_clone

TEST_F(EditingCommands, UnlinkCloneGivesTheCopyTheClonesIdAndKeepsItsCommands) {
  // Registered before this test loads the document and adds commands in-process, rather than only
  // through run_command.
  register_velunda_namespace();
  auto source = host::Document::load_string(
      design("<path id='f' " + FILL_STYLE + " d='M 10,10 H 30 V 30 H 10 Z'/>"
             "<use id='c' xlink:href='#f' transform='translate(40,0)'/>"));
  host::Element fill = source->get_element_by_id("f");
  // The trim command is attached to the source 'f' before the document is serialised, so the
  // clone's copy must carry a copy of it.
  add_commands(fill, FillStitch(fill).shape(), {"trim"});

  auto result = run_command<UnlinkClone>(source->to_string(), {"--id=c"});
  ASSERT_TRUE(result.document) << result.err;
  EXPECT_EQ(result.err, "");
  // The copy takes over the clone's id 'c' and is a path. Its left edge is 10 + 40 = 50, and no
  // use element with that id remains.
  host::Element copy = by_id(result, "c");
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy.is(host::Tag::Path));
  EXPECT_NEAR(copy.bounding_box().left(), 50, 1e-6);
  EXPECT_TRUE(result.document->xpath("//svg:use[@id='c']").empty());
  auto commands = find_commands(copy);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].command, "trim");
  EXPECT_EQ(find_commands(by_id(result, "f")).size(), 1u) << "the source keeps its own command";
}

// By default the two symbol paths go into a group that takes the id 'c'. Its first child's left
// edge is 0 + 5 = 5.
TEST_F(EditingCommands, UnlinkCloneOfASymbolKeepsItsContentInAGroupOrLoose) {
  const std::string svg =
      design("<symbol id='s'><path id='p1' " + FILL_STYLE + " d='M 0,0 H 10 V 10 H 0 Z'/>"
             "<path id='p2' " + FILL_STYLE + " d='M 20,0 H 30 V 10 H 20 Z'/></symbol>"
             "<use id='c' xlink:href='#s' transform='translate(5,5)'/>");
  auto grouped = run_command<UnlinkClone>(svg, {"--id=c"});
  ASSERT_TRUE(grouped.document) << grouped.err;
  host::Element group = by_id(grouped, "c");
  ASSERT_TRUE(group);
  EXPECT_TRUE(group.is(host::Tag::Group));
  ASSERT_EQ(group.child_list().size(), 2u);
  EXPECT_NEAR(group.child_list()[0].bounding_box().left(), 5, 1e-6);

  // With --add-group=false the two paths sit directly in the layer and no use is left. The id 'c'
  // goes to a loose path placed at x = 5, which is where the first square was drawn.
  auto loose = run_command<UnlinkClone>(svg, {"--id=c", "--add-group=false"});
  ASSERT_TRUE(loose.document) << loose.err;
  host::Element layer = by_id(loose, "layer1");
  int paths = 0;
  for (host::Element child : layer.children()) paths += child.is(host::Tag::Path) ? 1 : 0;
  EXPECT_EQ(paths, 2);
  EXPECT_TRUE(loose.document->xpath("//svg:use").empty());
  // Loose content keeps the clone's placement.
  EXPECT_NEAR(by_id(loose, "c").bounding_box().left(), 5, 1e-6);
}

// A symbol with its own viewBox, shown 20 x 20 around (50, 50) as the
// editor writes such clones: the unlinked copy stays where it was drawn.
TEST_F(EditingCommands, UnlinkCloneOfASymbolWithAViewBoxStaysInPlace) {
  // The viewBox spans -10 to 10 in both directions, and the use places it at (-10,-10) with size
  // 20, then moves it by (50,50). The square is therefore drawn from 40 to 60 in both directions,
  // and both unlink modes must keep it there.
  const std::string svg = design("<symbol id='s' viewBox='-10 -10 20 20'><rect id='sq' x='-10' y='-10' width='20' "
                                 "height='20' " + FILL_STYLE + "/></symbol>"
                                 "<use id='c' xlink:href='#s' x='-10' y='-10' width='20' height='20' "
                                 "transform='translate(50,50)'/>");
  for (const char* add_group : {"true", "false"}) {
    SCOPED_TRACE(add_group);
    auto result = run_command<UnlinkClone>(svg, {"--id=c", std::string("--add-group=") + add_group});
    ASSERT_TRUE(result.document) << result.err;
    const host::BoundingBox box = by_id(result, "c").bounding_box();
    EXPECT_NEAR(box.left(), 40, 1e-6);
    EXPECT_NEAR(box.top(), 40, 1e-6);
    EXPECT_NEAR(box.right(), 60, 1e-6);
    EXPECT_NEAR(box.bottom(), 60, 1e-6);
  }
}

// 'outer' clones the group 'g', which holds the clone 'inner'. Resolved recursively, the copy
// contains no use, leaving only the original 'inner' (1 use). Without recursion, the copied group
// keeps a copy of 'inner', giving 2 uses, and 'outer' has become a group.
TEST_F(EditingCommands, UnlinkCloneResolvesNestedClonesOnlyWhenRecursive) {
  const std::string svg = design("<path id='f' " + FILL_STYLE + " d='M 0,0 H 10 V 10 H 0 Z'/>"
                                 "<g id='g'><use id='inner' xlink:href='#f' x='20'/></g>"
                                 "<use id='outer' xlink:href='#g' y='20'/>");
  auto recursive = run_command<UnlinkClone>(svg, {"--id=outer"});
  ASSERT_TRUE(recursive.document) << recursive.err;
  EXPECT_EQ(recursive.document->xpath("//svg:use").size(), 1u) << "only the original inner clone";
  auto flat = run_command<UnlinkClone>(svg, {"--id=outer", "--recursive=false"});
  ASSERT_TRUE(flat.document) << flat.err;
  EXPECT_EQ(flat.document->xpath("//svg:use").size(), 2u);
  EXPECT_TRUE(by_id(flat, "outer").is(host::Tag::Group));
}

}  // namespace
}  // namespace velunda
