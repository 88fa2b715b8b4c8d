// The font sample without its window: the sample text with its line
// breaks and glyph list checks, and its rendering into a layer.
#include "gui/lettering/font_sample.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/document.hpp"
#include "lettering/letter_groups.hpp"
#include "svg/tags.hpp"
#include "scratch_user_test.hpp"

namespace velunda::gui {
namespace {

namespace fs = std::filesystem;

// The fixture folder is built from VELUNDA_SOURCE_DIR, so the tests find it whatever the working
// directory is. Its "→.svg" holds the glyph drawings that every test copies.
const fs::path TEST_FONT = fs::path(VELUNDA_SOURCE_DIR) / "tests/lib/lettering/fixtures/test_font";

class FontSampleTest : public ScratchUserTest {
 protected:
  // Builds a throwaway font in the scratch directory from the fixture's "→.svg" variant and a
  // font.json whose glyph list is the given JSON array text, so each test decides which glyphs the
  // font claims to have. Leading is fixed at 100 and the space advance at 20 for every font built
  // here.
  std::unique_ptr<lettering::Font> font(const std::string& glyphs) {
    const fs::path path = dir_ / "sample_font";
    fs::create_directories(path);
    // overwrite_existing lets font() be called more than once in a test without copy_file failing
    // because the file is already there.
    fs::copy_file(TEST_FONT / "→.svg", path / "→.svg", fs::copy_options::overwrite_existing);
    std::ofstream(path / "font.json") << R"({"name": "Sample", "leading": 100, "horiz_adv_x_space": 20,
                                            "glyphs": )" +
                                             glyphs + "}";
    auto result = std::make_unique<lettering::Font>(path, false);
    // The variants are loaded here, so get_variant("→") in the tests finds the copied drawing.
    result->load_variants();
    return result;
  }
};

// Collects the labels of the glyphs under group in document order, so the rendered result can be
// compared with the glyph list.
std::vector<std::string> glyph_labels(host::Element group) {
  std::vector<std::string> out;
  for (host::Element glyph : lettering::marked_descendants(group, "glyph")) out.push_back(glyph.label());
  return out;
}

TEST_F(FontSampleTest, LigaturesAreSetAsOneGlyph) {
  auto f = font(R"(["A", "ffi", "f", "V"])");
  std::vector<std::string> messages;
  const lettering::FontVariant& variant = f->get_variant("→");
  // A line width of 10000 at scale 1.0 keeps every listed glyph on one line. The test therefore
  // sees only how "ffi" is grouped: it stays one entry beside the separate "f".
  const std::vector<SampleLine> text = font_sample_lines(*f, variant, 1.0, 10000, messages);
  EXPECT_EQ(text, (std::vector<SampleLine>{{"A", "ffi", "f", "V"}}));
  auto document = host::Document::create();
  host::Element layer = document->root().add_child("svg:g");
  render_font_sample_lines(layer, *f, variant, text);
  ASSERT_EQ(layer.child_list().size(), 1u);
  // Each rendered line becomes one child group, marked as the letter group "line".
  EXPECT_EQ(layer.child_list().front().get("velunda:letter-group", ""), "line");
  EXPECT_EQ(glyph_labels(layer),
            (std::vector<std::string>{"GlyphLayer-A", "GlyphLayer-ffi", "GlyphLayer-f", "GlyphLayer-V"}));
  // The outdated list is named: the font has more glyphs than listed.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Please update the glyph list for Sample:"), std::string::npos);
}

TEST_F(FontSampleTest, NarrowLinesHoldOneGlyphEachAfterAnEmptyFirstLine) {
  auto f = font(R"(["A", "V", "e"])");
  std::vector<std::string> messages;
  const lettering::FontVariant& variant = f->get_variant("→");
  // A maximum width of 1 leaves no room for two glyphs side by side, so each glyph gets its own
  // line. The expected text also starts with an empty line.
  const std::vector<SampleLine> text = font_sample_lines(*f, variant, 1.0, 1, messages);
  EXPECT_EQ(text, (std::vector<SampleLine>{{}, {"A"}, {"V"}, {"e"}}));
  auto document = host::Document::create();
  host::Element layer = document->root().add_child("svg:g");
  render_font_sample_lines(layer, *f, variant, text);
  const std::vector<host::Element> lines = layer.child_list();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].child_list().empty());
  // A line group is labelled with the glyph it holds.
  EXPECT_EQ(lines[3].label(), "e");
  // Lines go down by the leading.
  EXPECT_EQ(lines[3].child_list().front().get("transform", ""), "translate(0, 300)");
}

TEST_F(FontSampleTest, DuplicatedAndMissingGlyphsAreReportedOnce) {
  auto f = font(R"(["A", "V", "A", "Q", "W"])");
  std::vector<std::string> messages;
  const std::vector<SampleLine> text = font_sample_lines(*f, f->get_variant("→"), 1.0, 10000, messages);
  // Q and W are listed but absent from the drawing, so they are left out of the text. The repeated
  // A stays in both places in the text but is named once in the messages.
  EXPECT_EQ(text, (std::vector<SampleLine>{{"A", "V", "A"}}));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Found duplicated glyphs in font file: A");
  // rfind(..., 0) == 0 checks that the message starts with this text rather than merely contains
  // it.
  EXPECT_EQ(messages[1].rfind("The glyphlist for this font seems to be outdated.", 0), 0u);
}

TEST_F(FontSampleTest, ApplyScalesTheLayerAndRemembersTheLineWidth) {
  auto f = font(R"(["A", "V", "f", "fi", "ffi", "i", "e", "́", "?", "ب.isol", "ب.init", "ب.medi", "ب.fina",
                   "ا.isol", "ا.fina"])");
  auto document = host::Document::create();
  host::Element layer = document->root().add_child("svg:g");
  FontSampleOptions options;
  options.scale_percent = 200;
  options.max_line_width = 90;
  // The options' scale of 200% shows up as a layer transform with a = 2. The 90 line width is
  // stored in the global settings for the next sample.
  const std::vector<std::string> messages = render_font_sample(layer, *f, options);
  // messages.front() is streamed only when the expectation fails, that is, when the vector is not
  // empty.
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(layer.transform().a, 2);
  EXPECT_EQ(global_settings().get<int>("font_sampling_max_line_width", 0), 90);
  // Every listed glyph is there once, over several lines, even "f", "fi"
  // and "ffi" one after the other.
  EXPECT_EQ(lettering::marked_descendants(layer, "glyph").size(), 15u)
      << ::testing::PrintToString(glyph_labels(layer));
  // More than one child line shows that the 90 width forced wrapping.
  EXPECT_GT(layer.child_list().size(), 1u);
}

}  // namespace
}  // namespace velunda::gui
