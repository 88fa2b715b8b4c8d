// Writing stitch plans as machine files: origin, command mapping, the
// settings each file gets, the read-back of written files and the two
// failures the user is told about.
#include "output.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

#include "embroidery/embroidery.hpp"
#include "exceptions.hpp"
#include "framework_test_support.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"

namespace velunda {
namespace {

using embroidery::Command;
using testing::CaptureStderr;

// Expected coordinates in written files are user units multiplied by S.
constexpr double S = MACHINE_UNITS_PER_USER_UNIT;

// A document with optional free-standing origin and stop_position symbols.
std::unique_ptr<host::Document> document_with(const std::string& uses, const std::string& docname = "rose.svg") {
  register_velunda_namespace();
  // The defs always declare both symbols; only the uses markup decides whether either one is
  // placed, and docname feeds document_name.
  return host::Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
      "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' sodipodi:docname='" +
      docname +
      "'><defs><symbol id='velunda_origin'/><symbol id='velunda_stop_position'/></defs>" + uses + "</svg>");
}

// A single red block whose four stitches are the corners of a 100×50 rectangle starting at (0,0),
// so its centre is (50,25).
StitchPlan rectangle_plan() {
  StitchPlan plan;
  plan.new_color_block(ThreadColor("#ff0000", {.name = "Poppy", .number = "104", .manufacturer = "Acme"}),
                       {Stitch(0, 0), Stitch(100, 0), Stitch(100, 50), Stitch(0, 50)});
  return plan;
}

// Keeps only STITCH records, dropping jumps, trims, stops and the end, so that counts and
// positions refer to real needle drops.
std::vector<embroidery::Stitch> needle_points(const embroidery::Pattern& pattern) {
  std::vector<embroidery::Stitch> points;
  for (const auto& s : pattern.stitches) {
    if (s.command == Command::STITCH) points.push_back(s);
  }
  return points;
}

class OutputTest : public testing::FrameworkTest {
 protected:
  // The base SetUp runs first so the scratch settings exist before the temporary directory is
  // made; TearDown releases that directory before the base restores the overrides.
  void SetUp() override {
    FrameworkTest::SetUp();
    dir_ = std::make_unique<TemporaryDirectory>("velunda-output-test-");
  }
  void TearDown() override {
    dir_.reset();
    FrameworkTest::TearDown();
  }
  std::filesystem::path file(const std::string& name) const { return dir_->path() / name; }
  // Held through a pointer so it can be created after the base SetUp and destroyed before the base
  // TearDown.
  std::unique_ptr<TemporaryDirectory> dir_;
};

TEST_F(OutputTest, OriginIsTheDesignCentreWithoutAnOriginSymbol) {
  auto doc = document_with("");
  // With no placed origin symbol, the origin is the centre of the bounds (0,0)–(100,50), which is
  // (50,25).
  Point origin = get_origin(doc->root(), {0, 0, 100, 50});
  EXPECT_DOUBLE_EQ(origin.x, 50);
  EXPECT_DOUBLE_EQ(origin.y, 25);
}

TEST_F(OutputTest, OriginSymbolPositionIsTheOrigin) {
  // The use's x,y of (10,20) plus the group's translate(5,5) gives (15,25), so ancestor transforms
  // are applied.
  auto doc = document_with("<g transform='translate(5,5)'><use xlink:href='#velunda_origin' x='10' y='20'/></g>");
  Point origin = get_origin(doc->root(), {0, 0, 100, 50});
  EXPECT_DOUBLE_EQ(origin.x, 15);
  EXPECT_DOUBLE_EQ(origin.y, 25);
}

TEST(OutputCommands, FirstFlagDecidesTheCommand) {
  struct Case {
    StitchOptions options;
    Command expected;
  } cases[] = {
      {{}, Command::NEEDLE_AT},
      {{.jump = true, .trim = true}, Command::JUMP},
      {{.trim = true}, Command::TRIM},
      {{.stop = true, .trim = true}, Command::TRIM},
      {{.stop = true, .color_change = true}, Command::COLOR_CHANGE},
      {{.stop = true}, Command::STOP},
  };
  // Taken together, the cases show that no flag gives NEEDLE_AT, jump wins over trim, trim wins
  // over stop and color_change wins over stop.
  for (const Case& c : cases) EXPECT_EQ(get_command(Stitch(1, 2, c.options)), c.expected);
}

TEST(OutputPattern, ThreadsCommandsAndEndInPlanOrder) {
  StitchPlan plan;
  plan.new_color_block(ThreadColor("#ff8000", {.name = "Tangerine", .number = "1078", .manufacturer = "Acme"}),
                       {Stitch(0, 0, {.jump = true}), Stitch(10, 0), Stitch(10, 0, {.trim = true})});
  // The second block has no colour, and the stop stitch sits between two ordinary stitches.
  plan.new_color_block(std::nullopt, {Stitch(20, 5), Stitch(20, 5, {.stop = true}), Stitch(30, 5)});

  // The third argument is where stops go: the expected records place a JUMP to (-7,-8) right
  // before the STOP.
  embroidery::Pattern pattern = stitch_plan_to_pattern(plan, "rose", Point{-7, -8});
  EXPECT_EQ(pattern.get_metadata("name"), "rose");
  ASSERT_EQ(pattern.threads.size(), 2u);
  EXPECT_EQ(pattern.threads[0].color, 0xFF8000u);
  EXPECT_EQ(pattern.threads[0].name, "Tangerine");
  EXPECT_EQ(pattern.threads[0].catalog_number, "1078");
  EXPECT_EQ(pattern.threads[0].brand, "Acme");
  EXPECT_EQ(pattern.threads[1].color, 0x000000u);  // an absent colour is black

  // No command marks the change from the first block to the second; each record keeps its stitch's
  // own position, and END repeats the last position, (30,5).
  std::vector<std::tuple<Command, double, double>> expected = {
      {Command::JUMP, 0, 0},  {Command::STITCH, 10, 0}, {Command::TRIM, 10, 0},  {Command::STITCH, 20, 5},
      {Command::JUMP, -7, -8}, {Command::STOP, 20, 5},   {Command::STITCH, 30, 5}, {Command::END, 30, 5}};
  ASSERT_EQ(pattern.stitches.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [command, x, y] = expected[i];
    EXPECT_EQ(pattern.stitches[i].command, command) << i;
    EXPECT_DOUBLE_EQ(pattern.stitches[i].x, x) << i;
    EXPECT_DOUBLE_EQ(pattern.stitches[i].y, y) << i;
  }
}

TEST(OutputPattern, StopWithoutStopPositionIsNotPrecededByAJump) {
  StitchPlan plan;
  plan.new_color_block(ThreadColor("#000000"), {Stitch(1, 1), Stitch(1, 1, {.stop = true})});
  // With no stop position given, the stop is emitted without a jump in front of it.
  embroidery::Pattern pattern = stitch_plan_to_pattern(plan, "x");
  EXPECT_EQ(pattern.count(Command::JUMP), 0u);
  EXPECT_EQ(pattern.count(Command::STOP), 1u);
}

TEST(OutputPattern, EmptyPlanEndsAtTheOrigin) {
  // An empty plan still produces exactly one END record, placed at (0,0).
  embroidery::Pattern pattern = stitch_plan_to_pattern(StitchPlan(), "x");
  ASSERT_EQ(pattern.stitches.size(), 1u);
  EXPECT_EQ(pattern.stitches[0].command, Command::END);
  EXPECT_EQ(pattern.stitches[0].x, 0);
  EXPECT_EQ(pattern.stitches[0].y, 0);
}

TEST(OutputSettings, EveryFileGetsTranslationScaleAndFullJumps) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* path;
    bool encode;
    bool unlimited;
  } cases[] = {{"a.dst", true, false}, {"a.csv", true, true}, {"a.col", false, false},
               {"a.EDR", false, false}, {"a.inf", false, false},    {"dir.csv/a.pes", true, false}};
  for (const Case& c : cases) {
    // translate is the negated origin (-50,-25), scale is S on both axes, and a caller's extra
    // setting such as laser_mode is passed through unchanged.
    embroidery::SettingsMap settings = machine_file_settings(c.path, Point{50, 25}, {{"laser_mode", true}});
    EXPECT_EQ(std::get<bool>(settings.at("laser_mode")), true) << c.path;
    EXPECT_EQ((std::get<std::pair<double, double>>(settings.at("translate"))), (std::pair(-50.0, -25.0))) << c.path;
    EXPECT_EQ((std::get<std::pair<double, double>>(settings.at("scale"))), (std::pair(S, S))) << c.path;
    EXPECT_EQ(std::get<bool>(settings.at("full_jump")), true) << c.path;
    EXPECT_EQ(std::get<bool>(settings.at("encode")), c.encode) << c.path;
    EXPECT_EQ(settings.contains("max_stitch"), c.unlimited) << c.path;
    if (c.unlimited) {
      // CSV gets infinite stitch and jump limits and explicit_trim false; other formats carry no
      // explicit_trim key.
      EXPECT_EQ(std::get<double>(settings.at("max_stitch")), inf);
      EXPECT_EQ(std::get<double>(settings.at("max_jump")), inf);
      EXPECT_EQ(std::get<bool>(settings.at("explicit_trim")), false);
    } else {
      EXPECT_FALSE(settings.contains("explicit_trim")) << c.path;
    }
  }
}

TEST_F(OutputTest, DesignWithoutOriginIsCentredInTheFile) {
  auto doc = document_with("");
  // The Brother formats keep a design's size but not its place.
  for (const char* name : {"centred.dst", "centred.exp", "centred.jef", "centred.vp3", "centred.pes"}) {
    write_embroidery_file(file(name), rectangle_plan(), doc->root());
    embroidery::Pattern read = embroidery::read(file(name).string());
    embroidery::Bounds bounds = read.bounds();
    // Size is checked for every format, within one machine unit; the position checks below,
    // skipped for pes, expect the rectangle centred at ±50S by ±25S.
    EXPECT_NEAR(bounds.width(), 100 * S, 1) << name;
    EXPECT_NEAR(bounds.height(), 50 * S, 1) << name;
    EXPECT_EQ(needle_points(read).size(), 4u) << name;
    if (std::string(name).ends_with(".pes")) continue;
    EXPECT_NEAR(bounds.min_x, -50 * S, 1) << name;
    EXPECT_NEAR(bounds.max_x, 50 * S, 1) << name;
    EXPECT_NEAR(bounds.min_y, -25 * S, 1) << name;
    EXPECT_NEAR(bounds.max_y, 25 * S, 1) << name;
  }
}

// Stitches on the 0.1 mm grid, as a machine file gives them, come out
// exactly where they were also when the design's extent is an odd number
// of steps and its centre falls between two grid lines; they used to be
// pushed half a step away from the centre on both sides.
TEST_F(OutputTest, StitchesOnTheMachineGridKeepTheirDistances) {
  auto doc = document_with("");
  const double offset = 12.345;  // the grid may lie anywhere in the document
  // Steps are whole machine units; the x extent of 7 and y extent of 5 are odd, so the design
  // centre, 3.5 and 2.5 steps in, lies between grid lines.
  const std::vector<std::pair<int, int>> steps{{0, 0}, {3, 0}, {3, 1}, {7, 5}, {0, 5}, {1, 2}};
  StitchPlan plan;
  std::vector<Stitch> stitches;
  for (const auto& [x, y] : steps) stitches.emplace_back(offset + x / S, offset + y / S);
  plan.new_color_block(ThreadColor("#ff0000"), std::move(stitches));
  for (const char* name : {"grid.dst", "grid.pes", "grid.exp"}) {
    write_embroidery_file(file(name), plan, doc->root());
    const auto points = needle_points(embroidery::read(file(name).string()));
    ASSERT_EQ(points.size(), steps.size()) << name;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      // Exact integer equality: the distance from the first needle point must equal the step count
      // with no rounding drift.
      EXPECT_EQ(points[i].x - points[0].x, steps[i].first) << name << " stitch " << i;
      EXPECT_EQ(points[i].y - points[0].y, steps[i].second) << name << " stitch " << i;
    }
  }
  // The centre moves by less than half a step, onto the stitches' grid.
  const Point centre = centre_on_stitch_grid({offset, offset, offset + 7 / S, offset + 5 / S});
  // The chosen centre lies exactly half a step from the true centre of 3.5 steps, that is at 3 or
  // 4 steps.
  EXPECT_NEAR(std::abs(centre.x - (offset + 3.5 / S)) * S, 0.5, 1e-6);
  // The 1e-9 nudge keeps fmod of a value just below a whole number from coming out near 1 instead
  // of 0.
  EXPECT_NEAR(std::fmod((centre.x - offset) * S + 1e-9, 1.0), 0.0, 1e-6);
  EXPECT_NEAR(std::fmod((centre.y - offset) * S + 1e-9, 1.0), 0.0, 1e-6);
}

TEST_F(OutputTest, OriginSymbolBecomesZeroAndStopsJumpToTheStopPosition) {
  // The origin is placed at (10,20) and the stop position at (-90,20).
  auto doc = document_with(
      "<use xlink:href='#velunda_origin' x='10' y='20'/>"
      "<use xlink:href='#velunda_stop_position' x='-90' y='20'/>");
  StitchPlan plan;
  plan.new_color_block(ThreadColor("#00ff00"), {Stitch(10, 20), Stitch(60, 20), Stitch(60, 20, {.stop = true}),
                                                Stitch(60, 70)});
  write_embroidery_file(file("origin.csv"), plan, doc->root());
  embroidery::Pattern read = embroidery::read(file("origin.csv").string());

  std::vector<embroidery::Stitch> points = needle_points(read);
  // The stop stitch becomes a STOP record, so only three needle points remain; the last one,
  // (60,70) minus the origin (10,20), is (50,50), which is 50S in file units.
  ASSERT_EQ(points.size(), 3u);
  EXPECT_NEAR(points[0].x, 0, 0.5);
  EXPECT_NEAR(points[0].y, 0, 0.5);
  EXPECT_NEAR(points[2].x, 50 * S, 0.5);
  EXPECT_NEAR(points[2].y, 50 * S, 0.5);

  auto stop = std::find_if(read.stitches.begin(), read.stitches.end(),
                           [](const auto& s) { return s.command == Command::STOP; });
  ASSERT_NE(stop, read.stitches.end());
  ASSERT_NE(stop, read.stitches.begin());
  const embroidery::Stitch& before = *(stop - 1);
  EXPECT_EQ(before.command, Command::JUMP);
  // The stop position relative to the origin is (-90−10, 20−20) = (-100,0), scaled by S.
  EXPECT_NEAR(before.x, -100 * S, 0.5);
  EXPECT_NEAR(before.y, 0, 0.5);
}

TEST_F(OutputTest, PatternNameIsTheDocumentName) {
  auto doc = document_with("", "my rose.svg");
  write_embroidery_file(file("named.vp3"), rectangle_plan(), doc->root());
  embroidery::Pattern read = embroidery::read(file("named.vp3").string());
  // The thread's catalog number and brand from the ThreadColor survive a vp3 write and read.
  ASSERT_EQ(read.threads.size(), 1u);
  EXPECT_EQ(read.threads[0].catalog_number, "104");
  EXPECT_EQ(read.threads[0].brand, "Acme");
  // The name is the docname with its ".svg" extension removed; an empty docname gives an empty
  // name.
  EXPECT_EQ(document_name(doc->root()), "my rose");
  EXPECT_EQ(document_name(document_with("<g/>", "")->root()), "");
}

TEST_F(OutputTest, UnwritablePathEndsWithStatusOneAndTheSystemError) {
  auto doc = document_with("");
  // The parent directory does not exist, so the write fails; the user sees the path and the system
  // error text on stderr, and the status is 1.
  const std::filesystem::path path = file("missing-dir") / "x.dst";
  CaptureStderr err;
  try {
    write_embroidery_file(path, rectangle_plan(), doc->root());
    FAIL() << "no SystemExit";
  } catch (const SystemExit& e) {
    EXPECT_EQ(e.status(), 1);
  }
  EXPECT_EQ(err.text(), "Error writing to " + path.string() + ": No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(OutputTest, TooManyColorChangesEndsWithStatusOneAndNoFile) {
  auto doc = document_with("");
  StitchPlan plan;
  for (int i = 0; i < 300; ++i) {
    // Assembled plans end each block with a colour change.
    plan.new_color_block(ThreadColor(i % 256, i / 256 * 100, 7),
                         {Stitch(i, 0), Stitch(i, 10), Stitch(i, 10, {.color_change = true})});
  }
  CaptureStderr err;
  try {
    write_embroidery_file(file("many.pes"), plan, doc->root());
    FAIL() << "no SystemExit";
  } catch (const SystemExit& e) {
    EXPECT_EQ(e.status(), 1);
  }
  EXPECT_EQ(err.text(), too_many_color_changes_message("299 color changes") + "\n");
  EXPECT_FALSE(std::filesystem::exists(file("many.pes")));
}

// A stitch far beyond any hoop is the design's fault, not the program's:
// a message for the user and status 1, not a bug report.
TEST_F(OutputTest, StitchesBeyondTheFormatsRangeGiveAMessage) {
  auto doc = document_with("");
  // A far but finite coordinate and one near the largest double must both end in the same user
  // message.
  for (double far : {1e9, 1e308}) {
    SCOPED_TRACE(far);
    StitchPlan plan;
    plan.new_color_block(ThreadColor("#ff0000"), {Stitch(0, 0), Stitch(far, 0), Stitch(0, 10)});
    CaptureStderr err;
    try {
      write_embroidery_file(file("far.dst"), plan, doc->root());
      FAIL() << "no SystemExit";
    } catch (const SystemExit& e) {
      EXPECT_EQ(e.status(), 1);
    }
    EXPECT_NE(err.text().find("more than 100 m from the origin"), std::string::npos) << err.text();
  }
}

TEST(OutputMessages, TooManyColorChangesMessageTakesTheFirstNumber) {
  // Only the first number in the error text, 300, is used; the later 254 is ignored, and the
  // message ends with the URL constant.
  EXPECT_EQ(too_many_color_changes_message("design has 300 color changes; at most 254"),
            std::string("Couldn't save embrodiery file.\n\nThere are 300 color changes in your design. This is way "
                        "too many.\nPlease reduce color changes. Find more information on our website:\n\n") +
                TOO_MANY_COLOR_CHANGES_URL);
}

TEST_F(OutputTest, UnknownFormatOrBadSettingIsAUsageError) {
  auto doc = document_with("");
  // An unknown extension and a non-numeric max_stitch both raise UsageError rather than
  // SystemExit.
  EXPECT_THROW(write_embroidery_file(file("x.nosuchformat"), rectangle_plan(), doc->root()), UsageError);
  EXPECT_THROW(write_embroidery_file(file("x.dst"), rectangle_plan(), doc->root(), {{"max_stitch", "lots"}}),
               UsageError);
}

}  // namespace
}  // namespace velunda
