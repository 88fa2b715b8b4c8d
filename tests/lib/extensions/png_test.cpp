// The PNG commands through the installed Inkscape: a real image of the
// stitches only, on standard output, and the document left as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "extensions/png_realistic.hpp"
#include "extensions/png_simple.hpp"
#include "extensions/registry.hpp"
#include "extensions/utils/inkscape.hpp"
#include "render_test_support.hpp"

using namespace velunda;
using namespace velunda::render_test;

namespace {

struct PngSize {
  std::uint32_t width = 0, height = 0;
};

// Reads the four bytes starting at `at` as an unsigned big-endian number, the byte order PNG uses.
// For example, the bytes 00 00 01 2C give 300. The cast to unsigned char keeps bytes of 0x80 and
// above from sign-extending into the high bits. The caller must make sure at + 4 is within the
// string.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The signature and the IHDR chunk that every PNG starts with.
std::optional<PngSize> png_size(const std::string& bytes) {
  // 24 bytes is the least that holds the 8-byte signature, the chunk length, the chunk type at
  // offset 12, and the width and height at offsets 16 and 20. Output that is shorter or not a PNG
  // gives nullopt, so the test stops at its ASSERT instead of reading past the end.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return std::nullopt;
  }
  return PngSize{big_endian(bytes, 16), big_endian(bytes, 20)};
}

// VELUNDA_TEST_OUTPUT_DIR keeps the images for a look at them.
void keep(const std::string& name, const std::string& bytes) {
  if (const char* dir = std::getenv("VELUNDA_TEST_OUTPUT_DIR")) {
    // The file is written only when the variable is set. It is named after the test case and
    // written in binary, so the PNG bytes stay unchanged.
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary) << bytes;
  }
}

// Unlike run_command, this neither catches SystemExit nor parses the output as SVG. The temporary
// file's path goes after the options, and the file is read back after the run so the caller can
// check that the command did not rewrite it. An exception such as UsageError propagates to the
// caller, and the TempSvg destructor still removes the file.
template <typename Command>
RunResult run_keeping_input(std::vector<std::string> args, std::string& input_after) {
  register_velunda_namespace();
  TempSvg file(DESIGN);
  args.push_back(file.path());
  Command command;
  std::ostringstream out;
  RunResult result;
  CaptureStderr err;
  command.run(args, out);
  result.err = err.text();
  result.out = out.str();
  input_after = file.content();
  return result;
}

bool inkscape_installed() {
  try {
    // which throws CommandNotFound when it cannot find the program. That is turned into false so
    // the rendering test skips rather than fails.
    which("inkscape");
    return true;
  } catch (const CommandNotFound&) {
    return false;
  }
}

struct PngCase {
  const char* name;
  std::function<RunResult(std::string&)> run;
  // The resolution the command is expected to render at; the expected image width is derived from
  // it.
  std::uint32_t dpi;
};

class PngCommands : public testing::TestWithParam<PngCase> {};

}  // namespace

TEST(PngCommands, AreRegistered) {
  ASSERT_TRUE(find_command_class("PngSimple"));
  EXPECT_EQ(find_command_class("PngSimple")->name, "png_simple");
  ASSERT_TRUE(find_command_class("PngRealistic"));
  EXPECT_EQ(find_command_class("PngRealistic")->name, "png_realistic");
}

TEST_P(PngCommands, WriteAnImageOfTheStitchesOnlyAndLeaveTheDocument) {
  if (!inkscape_installed()) GTEST_SKIP() << "inkscape is not installed";
  std::string input_after;
  RunResult r = GetParam().run(input_after);
  EXPECT_EQ(r.err, "");
  std::optional<PngSize> size = png_size(r.out);
  ASSERT_TRUE(size) << r.out.substr(0, 200);
  keep(std::string(GetParam().name) + ".png", r.out);
  // No "<svg" in the output shows that only image bytes went to standard output and no document
  // was written after them.
  EXPECT_EQ(r.out.find("<svg"), std::string::npos);
  EXPECT_EQ(input_after, DESIGN);
  // The stitches span 80 mm across (plus thread), the page 100 mm: the
  // image is of the stitch plan layer alone.
  double inches = 80 / 25.4;
  // 80 mm is 3.1496 in, so 150 dpi expects about 472 px (within 24) and 300 dpi about 945 px
  // (within 47). The 5% tolerance absorbs the thread width. The page is square, so a height below
  // the width also shows the image is not of the page.
  EXPECT_NEAR(size->width, inches * GetParam().dpi, 0.05 * inches * GetParam().dpi);
  EXPECT_LT(size->height, size->width);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PngCommands,
    testing::Values(PngCase{"png_simple",
                            [](std::string& input) {
                              // png_realistic gets no options, so this case expects its default
                              // resolution to be 300 dpi.
                              return run_keeping_input<PngSimple>({"--line_width=0.5", "--dpi=150"}, input);
                            },
                            150},
                    PngCase{"png_realistic",
                            [](std::string& input) { return run_keeping_input<PngRealistic>({}, input); },
                            300}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs without the Inkscape check: an empty document must give no image on standard output and an
// explanation on standard error.
TEST(PngCommands, NothingToStitchWritesNoImageAndNoDocument) {
  register_velunda_namespace();
  TempSvg file("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'/>");
  PngRealistic command;
  std::ostringstream out;
  CaptureStderr err;
  command.run({file.path()}, out);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.text().find("There are no objects in the entire document"), std::string::npos);
}

TEST(PngCommands, ResolutionMustBePositive) {
  std::string input;
  // Also runs without the Inkscape check; a resolution of zero must be rejected with UsageError.
  EXPECT_THROW(run_keeping_input<PngSimple>({"--dpi=0"}, input), UsageError);
}
