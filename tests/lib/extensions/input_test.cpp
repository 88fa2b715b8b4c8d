// The input command: machine files opened as SVG drawings of their
// stitches, the commands they carry, and the refusals.
#include "extensions/input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <sstream>

#include "embroidery/embroidery.hpp"
#include "export_test_support.hpp"
#include "extensions/output.hpp"
#include "host/document.hpp"
#include "output.hpp"
#include "svg/rendering.hpp"
#include "svg/tags.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

using embroidery::Command;
using testing::fs::path;
using testing::run_in_process;
using testing::RunResult;

// This converts expected sizes in millimetres into document pixels.
constexpr double MM = PIXELS_PER_MM;

// Adds `threads` default threads first, then places each record at absolute coordinates in the
// file's units.
embroidery::Pattern pattern_of(std::initializer_list<std::tuple<Command, double, double>> records,
                               int threads = 1) {
  embroidery::Pattern pattern;
  for (int i = 0; i < threads; ++i) pattern.add_thread(embroidery::default_thread(static_cast<std::size_t>(i)));
  for (const auto& [command, x, y] : records) pattern.add_stitch_absolute(command, x, y);
  return pattern;
}

// Traced: the leading TRIM and JUMP give no stitches. The first block is (10,0), (20,0), (20,0)
// flagged trim, (30,10), and (30,10) flagged stop. The stitch at (40,10) opens a second block, and
// the final STOP and END add nothing. Coordinates are read in tenths of a millimetre, so x=10
// becomes 1 mm.
TEST(InputPlan, StitchesAreScaledAndCommandsBecomeStitchesOrBlocks) {
  embroidery::Pattern pattern = pattern_of({{Command::TRIM, 0, 0},
                                            {Command::JUMP, 5, 5},
                                            {Command::STITCH, 10, 0},
                                            {Command::STITCH, 20, 0},
                                            {Command::TRIM, 20, 0},
                                            {Command::STITCH, 30, 10},
                                            {Command::STOP, 30, 10},
                                            {Command::STITCH, 40, 10},
                                            {Command::STOP, 40, 10},
                                            {Command::END, 40, 10}});
  StitchPlan plan = pattern_to_stitch_plan(pattern);
  ASSERT_EQ(plan.size(), 2u);
  const ColorBlock& first = plan.color_blocks[0];
  ASSERT_EQ(first.size(), 5u);
  EXPECT_DOUBLE_EQ(first[0].x, 1 * MM);  // 10 tenths of a millimetre
  EXPECT_FALSE(first[0].jump);
  EXPECT_TRUE(first[2].trim);
  EXPECT_DOUBLE_EQ(first[3].y, 1 * MM);
  EXPECT_TRUE(first[4].stop);
  // The final stop is dropped; the block after the first stop has the same
  // thread.
  const ColorBlock& second = plan.color_blocks[1];
  ASSERT_EQ(second.size(), 1u);
  EXPECT_FALSE(second[0].stop);
  EXPECT_EQ(second.color, first.color);

  // With "none", no trim or stop flags remain. The plan has three blocks, the first holding only
  // the two stitches before the trim.
  StitchPlan split = pattern_to_stitch_plan(pattern, "none");
  ASSERT_EQ(split.size(), 3u);
  EXPECT_EQ(split.color_blocks[0].size(), 2u);
  EXPECT_EQ(split.num_trims() + split.num_stops(), 0u);
}

// The thread's colour, description, catalog number and brand become the block colour's hex value,
// name, number and manufacturer. The COLOR_CHANGE between the two stitches starts the second
// block.
TEST(InputPlan, ThreadsOfTheFileBecomeBlockColours) {
  embroidery::Pattern pattern;
  embroidery::Thread thread;
  thread.color = 0x1E90FF;
  thread.description = "Sky";
  thread.catalog_number = "1234";
  thread.brand = "Acme";
  pattern.add_thread(thread);
  pattern.add_thread(embroidery::default_thread(1));
  pattern.add_stitch_absolute(Command::STITCH, 0, 0);
  pattern.add_stitch_absolute(Command::COLOR_CHANGE, 0, 0);
  pattern.add_stitch_absolute(Command::STITCH, 10, 10);
  StitchPlan plan = pattern_to_stitch_plan(pattern);
  ASSERT_EQ(plan.size(), 2u);
  ASSERT_TRUE(plan.color_blocks[0].color);
  EXPECT_EQ(plan.color_blocks[0].color->to_hex_str(), "#1E90FF");
  EXPECT_EQ(plan.color_blocks[0].color->name, "Sky");
  EXPECT_EQ(plan.color_blocks[0].color->number, "1234");
  EXPECT_EQ(plan.color_blocks[0].color->manufacturer, "Acme");
}

// Decimal and hexadecimal references become UTF-8 characters. References to markup characters, the
// named &amp;, the empty "&#;" and the unterminated "&#12" are all left exactly as written.
TEST(InputText, NumericReferencesBecomeCharactersButMarkupStaysEscaped) {
  EXPECT_EQ(replace_character_references("caf&#233; &#x1F9F5; &#38; &#x3C; &amp; &#; &#12"),
            "caf\xC3\xA9 \xF0\x9F\xA7\xB5 &#38; &#x3C; &amp; &#; &#12");
}

class InputTest : public ::testing::Test {
 protected:
  // Each test gets its own fresh scratch folder.
  void SetUp() override { dir_ = std::make_unique<TemporaryDirectory>("velunda-input-test-"); }
  std::unique_ptr<TemporaryDirectory> dir_;
};

// A round trip: strokes.svg is exported to DST in-process, written under a name containing a space
// and an ampersand, then opened again.
TEST_F(InputTest, ExportedDesignOpensCentredOnThePage) {
  Output output;
  RunResult exported = run_in_process(output, {"--format=dst", testing::fixture("strokes.svg").string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const path file = dir_->path() / "rose & co.dst";
  // Binary mode writes the exported bytes unchanged.
  std::ofstream(file, std::ios::binary) << exported.out;

  Input input;
  RunResult r = run_in_process(input, {file.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  auto document = host::Document::load_string(r.out);
  host::Element svg = document->root();
  const double width = std::stod(svg.get("width", "0"));
  EXPECT_NEAR(width, 2 * 25 * MM, 2 * MM);  // twice the 25 mm extent
  // The viewBox starts at the origin and repeats width and height, so one user unit is one
  // document pixel.
  EXPECT_EQ(svg.get("viewBox", ""), "0 0 " + svg.get("width", "") + " " + svg.get("height", ""));

  std::vector<host::Element> layers = document->xpath("//svg:g[@inkscape:groupmode='layer']");
  ASSERT_EQ(layers.size(), 1u);
  // The layer is labelled with the file name, and the ampersand arrives intact.
  EXPECT_EQ(layers[0].get(INKSCAPE_LABEL, ""), "rose & co.dst");
  EXPECT_FALSE(layers[0].has("id"));
  // An rfind at position 0 that returns 0 means the transform starts with "translate(".
  EXPECT_EQ(layers[0].get("transform", "").rfind("translate(", 0), 0u);
  // One group per colour block with the stitches drawn as paths.
  EXPECT_EQ(document->xpath("//svg:g[starts-with(@id, '__color_block_')]").size(), 2u);
  EXPECT_FALSE(document->xpath("//svg:path[@velunda:stroke_method='manual_stitch']").empty());
  EXPECT_NE(r.out.find("velunda_svg_version"), std::string::npos);
}

// None of these files exists, so the refusal rests on the extension alone, upper case "EDR"
// included. The refusal exits with status 0, no output and a hint on standard error.
TEST_F(InputTest, ColourFormatsAreRefusedWithAHint) {
  for (const char* name : {"threads.inf", "threads.col", "threads.EDR"}) {
    Input input;
    RunResult r = run_in_process(input, {(dir_->path() / name).string()});
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err,
              "Velunda cannot import color formats directly. But you can open the embroidery file and apply the "
              "color with Extensions > Velunda > Thread Color Management > Apply Threadlist\n")
        << name;
  }
}

TEST_F(InputTest, MissingFileEndsWithStatusOne) {
  const std::string missing = (dir_->path() / "missing.dst").string();
  Input input;
  RunResult r = run_in_process(input, {missing});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "File does not exist and cannot be opened. Please correct the file path and try again.\r" + missing + "\n");
}

// The content is not a valid design despite the .pes extension; the run ends with status 1 and
// names the file on standard error.
TEST_F(InputTest, UnreadableFileIsAUsageError) {
  const path file = dir_->path() / "broken.pes";
  std::ofstream(file, std::ios::binary) << "not an embroidery file";
  Input input;
  RunResult r = run_in_process(input, {file.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("broken.pes"), std::string::npos) << r.err;
}

TEST_F(InputTest, FileWithoutStitchesSaysSo) {
  // Headerless formats read an empty file as a design without records; a
  // design of jumps and colour changes only holds nothing to draw either.
  for (const char* name : {"empty.exp", "empty.tap", "empty.10o", "empty.100", "empty.mit", "jumps.exp"}) {
    const path file = dir_->path() / name;
    std::ofstream stream(file, std::ios::binary);
    // jumps.exp gets these eight fixed bytes, and every other file stays empty.
    if (std::string(name) == "jumps.exp") stream << std::string("\x80\x04\x10\x10\x80\x01\x00\x00", 8);
    // The stream is closed before the run so the bytes are on disk when Input reads the file.
    stream.close();
    Input input;
    RunResult r = run_in_process(input, {file.string()});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_NE(r.err.find("holds no stitches"), std::string::npos) << name << ": " << r.err;
    EXPECT_NE(r.err.find(name), std::string::npos) << name << ": " << r.err;
  }
}

// Files with no known format, no reader, or the colour category are skipped. Every other file must
// open with status 0 into one layer holding at least one path.
TEST(InputSamples, EveryReadableSampleOpensAsAnSvgDocument) {
  const path samples = path(VELUNDA_SHARED_DIR) / "samples";
  if (!testing::fs::is_directory(samples)) GTEST_SKIP() << "no samples";
  int opened = 0;
  for (const auto& entry : testing::fs::directory_iterator(samples)) {
    const std::string name = entry.path().filename().string();
    std::optional<embroidery::FormatInfo> format = embroidery::find_format(embroidery::extension_of(name));
    if (!format || !format->reader || format->category == "color") continue;
    Input input;
    RunResult r = run_in_process(input, {entry.path().string()});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    // This skips parsing the output of a failed run, whose failure is already recorded.
    if (r.status != 0) continue;
    auto document = host::Document::load_string(r.out);
    EXPECT_EQ(document->xpath("//svg:g[@inkscape:groupmode='layer']").size(), 1u) << name;
    EXPECT_FALSE(document->xpath("//svg:path").empty()) << name;
    ++opened;
  }
  // Fails if the folder held no readable sample, so an empty loop cannot pass.
  EXPECT_GT(opened, 0);
}

TEST(InputSamples, EveryDesignLiesOnItsPage) {
  // PES and PEC count from a corner of the design, DST from its centre:
  // either way every stitch is drawn on the page, which the design fills.
  const path samples = path(VELUNDA_SHARED_DIR) / "samples";
  // Counts only the samples present; the test is skipped when none of them is.
  int checked = 0;
  for (const char* name : {"embroidepy__scene-brother-v6.pes", "embroidepy__scene-wilcom.PEC",
                           "embroidepy__scene-wilcom.DST", "embroidepy__scene-premier.vp3"}) {
    if (!testing::fs::exists(samples / name)) continue;
    Input input;
    RunResult r = run_in_process(input, {(samples / name).string()});
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    auto document = host::Document::load_string(r.out);
    host::Element svg = document->root();
    const double width = std::stod(svg.get("width", "0")), height = std::stod(svg.get("height", "0"));
    EXPECT_NEAR(width, 115 * MM, 1 * MM) << name;  // the scene design is 115 x 112.6 mm
    EXPECT_NEAR(height, 112.6 * MM, 1 * MM) << name;
    std::vector<host::Element> layers = document->xpath("//svg:g[@inkscape:groupmode='layer']");
    ASSERT_EQ(layers.size(), 1u);
    // The layer's transform maps the path coordinates onto the page.
    const host::Transform placement = host::Transform::parse(layers[0].get("transform", ""));
    // The bounds start at ±1e9 so that the first point sets them.
    double min_x = 1e9, min_y = 1e9, max_x = -1e9, max_y = -1e9;
    for (host::Element stitches : document->xpath("//svg:path[@velunda:stroke_method='manual_stitch']")) {
      // After dropping the first character, d is read as pairs of numbers; reading stops at the
      // first token that is not a number.
      std::istringstream d(stitches.get("d", "").substr(1));
      for (double x, y; d >> x >> y;) {
        const host::Vector2d on_page = placement.apply(host::Vector2d{x, y});
        min_x = std::min(min_x, on_page.x);
        min_y = std::min(min_y, on_page.y);
        max_x = std::max(max_x, on_page.x);
        max_y = std::max(max_y, on_page.y);
      }
    }
    // The transformed stitches span the page exactly, with no margin on any side.
    EXPECT_NEAR(min_x, 0, 1e-6) << name;
    EXPECT_NEAR(min_y, 0, 1e-6) << name;
    EXPECT_NEAR(max_x, width, 1e-6) << name;
    EXPECT_NEAR(max_y, height, 1e-6) << name;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no samples";
}

// Files that came back wrong once, from the shared quality fixtures.
path quality_fixture(const char* name) { return path(VELUNDA_SHARED_DIR) / "fixtures" / "quality" / name; }

// tack.dst: after a trim the needle goes into one hole twice; saved again,
// both penetrations are still there (12 stitches, not 11).
TEST_F(InputTest, TwoStitchesInOneHoleAfterATrimAreBothKept) {
  const path file = quality_fixture("tack.dst");
  if (!testing::fs::exists(file)) GTEST_SKIP() << "no shared fixtures";
  Input input;
  RunResult opened = run_in_process(input, {file.string()});
  ASSERT_EQ(opened.status, 0) << opened.err;
  const path drawing = dir_->path() / "tack.svg";
  std::ofstream(drawing, std::ios::binary) << opened.out;
  Output output;
  RunResult saved = run_in_process(output, {"--format=dst", drawing.string()});
  ASSERT_EQ(saved.status, 0) << saved.err;
  // The saved DST bytes are read back from memory, without writing them to a file.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(saved.out.data());
  const embroidery::Pattern again = embroidery::read(std::span<const std::uint8_t>(bytes, saved.out.size()), "dst");
  // Both the fixture and its re-saved copy hold 12 STITCH records, so the repeated penetration
  // survives the trip.
  EXPECT_EQ(embroidery::read(file.string()).count(Command::STITCH), 12u);
  EXPECT_EQ(again.count(Command::STITCH), 12u);
}

// hline.dst: one straight row. The page still has room around it (a page
// of no height disables drawing), with the row in its middle.
TEST_F(InputTest, OneStraightRowOpensOnAPageThatCanBeDrawn) {
  const path file = quality_fixture("hline.dst");
  if (!testing::fs::exists(file)) GTEST_SKIP() << "no shared fixtures";
  Input input;
  RunResult r = run_in_process(input, {file.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  auto document = host::Document::load_string(r.out);
  host::Element svg = document->root();
  const double width = std::stod(svg.get("width", "0")), height = std::stod(svg.get("height", "0"));
  EXPECT_NEAR(width, 20 * MM, 1e-6);  // the row is 20 mm long
  // The row itself has no height, yet the page must be at least 10 mm tall.
  EXPECT_GE(height, 10 * MM);
  EXPECT_EQ(svg.get("viewBox", ""), "0 0 " + svg.get("width", "") + " " + svg.get("height", ""));
  std::vector<host::Element> layers = document->xpath("//svg:g[@inkscape:groupmode='layer']");
  ASSERT_EQ(layers.size(), 1u);
  const host::Transform placement = host::Transform::parse(layers[0].get("transform", ""));
  for (host::Element stitches : document->xpath("//svg:path[@velunda:stroke_method='manual_stitch']")) {
    std::istringstream d(stitches.get("d", "").substr(1));
    // Every stitch lies on the page's horizontal centre line, height / 2.
    for (double x, y; d >> x >> y;) EXPECT_NEAR(placement.apply(host::Vector2d{x, y}).y, height / 2, 1e-6);
  }
}

TEST(InputExecutable, ProgramWritesTheDocument) {
  const path samples = path(VELUNDA_SHARED_DIR) / "samples";
  path sample;
  if (testing::fs::is_directory(samples)) {
    for (const auto& entry : testing::fs::directory_iterator(samples)) {
      // Each match overwrites `sample`, so the last DST file in directory order is the one used.
      if (embroidery::extension_of(entry.path().string()) == "dst") sample = entry.path();
    }
  }
  if (sample.empty()) GTEST_SKIP() << "no DST sample";
  // This runs the built program with --extension=input rather than in-process.
  RunResult r = testing::run_executable("--extension=input " + sample.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The first colour block's id appearing in the output shows that an SVG drawing was written.
  EXPECT_NE(r.out.find("__color_block_0__"), std::string::npos);
}

}  // namespace
}  // namespace velunda
