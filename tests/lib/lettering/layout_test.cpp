// Text layout with the test font: glyph positions with kerning, word
// spacing, alignment, right-to-left fonts, ligatures, combining marks,
// default glyphs, letter case, lines and trims.
#include <gtest/gtest.h>

#include "lettering_test_support.hpp"

namespace velunda::lettering {
namespace {

using testing::glyph_labels;
using testing::glyph_positions;
using testing::RenderedText;

TEST(Layout, KerningPairsSpacedAndLegacyKeysMoveTheSecondGlyphCloser) {
  // A advances 10; V has a left side bearing of 1; "A V" kerns by 3 and the
  // legacy key "VA" by 2.
  RenderedText av(testing::test_font_dir(), "AV");
  EXPECT_EQ(glyph_positions(av.group), (std::vector<std::string>{"translate(0, 0)", "translate(8, 0)"}));
  RenderedText va(testing::test_font_dir(), "VA");
  EXPECT_EQ(glyph_positions(va.group), (std::vector<std::string>{"translate(0, 0)", "translate(8, 0)"}));
}

TEST(Layout, WordSpacingAndNoKerningAcrossWords) {
  RenderedText text(testing::test_font_dir(), "A V");
  // A: 0..10, word spacing 20, V is the first glyph of its word: no
  // bearing, no kerning.
  EXPECT_EQ(glyph_positions(text.group), (std::vector<std::string>{"translate(0, 0)", "translate(30, 0)"}));
  // Two spaces give an empty word group and one more word spacing.
  RenderedText two(testing::test_font_dir(), "A  V");
  EXPECT_EQ(glyph_positions(two.group), (std::vector<std::string>{"translate(0, 0)", "translate(50, 0)"}));
  EXPECT_EQ(testing::marked(two.group, "word").size(), 3u);
}

TEST(Layout, CentreAndRightAlignmentShiftEachLineByItsWidth) {
  struct Case {
    int align;
    std::string transform;
  };
  // "AV" spans 0..18: V's left edge is placed at x = 8, its width is 10.
  for (const Case& c : {Case{0, ""}, Case{1, "translate(-9, 0)"}, Case{2, "translate(-18, 0)"}}) {
    RenderOptions options;
    options.text_align = c.align;
    RenderedText text(testing::test_font_dir(), "AV", options);
    const auto lines = testing::marked(text.group, "line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].get("transform", ""), c.transform) << "alignment " << c.align;
  }
}

TEST(Layout, BlockAlignmentSpreadsWordsToTheWidestLine) {
  RenderOptions options;
  options.text_align = 3;
  // Line 0 "A A A" is 0..70 wide; line 1 "A A" is 0..40: its second word
  // moves by the whole free space (30).
  RenderedText text(testing::test_font_dir(), "A A A\nA A", options);
  const auto lines = testing::marked(text.group, "line");
  ASSERT_EQ(lines.size(), 2u);
  const auto words = testing::marked(lines[1], "word");
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].get("transform", ""), "");
  EXPECT_EQ(words[1].get("transform", ""), "translate(30, 0)");
}

TEST(Layout, LinesAdvanceByLeadingAndEmptyLinesStillCount) {
  RenderedText text(testing::test_font_dir(), "A\n\nV");
  EXPECT_EQ(testing::marked(text.group, "line").size(), 2u);
  EXPECT_EQ(glyph_positions(text.group), (std::vector<std::string>{"translate(0, 0)", "translate(0, 200)"}));
}

TEST(Layout, LigaturesTakeTheLongestGlyph) {
  RenderedText ffi(testing::test_font_dir(), "ffi");
  EXPECT_EQ(glyph_labels(ffi.group), (std::vector<std::string>{"GlyphLayer-ffi"}));
  RenderedText fif(testing::test_font_dir(), "fif");
  EXPECT_EQ(glyph_labels(fif.group), (std::vector<std::string>{"GlyphLayer-fi", "GlyphLayer-f"}));
}

TEST(Layout, CombiningMarkIsItsOwnGlyphPlacedAfterItsBase) {
  // e (0..8) then the combining acute (bearing 2, width 3).
  RenderedText text(testing::test_font_dir(), "e\u0301");
  EXPECT_EQ(glyph_labels(text.group), (std::vector<std::string>{"GlyphLayer-e", "GlyphLayer-\u0301"}));
  EXPECT_EQ(glyph_positions(text.group), (std::vector<std::string>{"translate(0, 0)", "translate(10, 0)"}));
}

TEST(Layout, MissingGlyphUsesTheDefaultGlyphOrAGap) {
  RenderedText text(testing::test_font_dir(), "AxA");
  EXPECT_EQ(glyph_labels(text.group), (std::vector<std::string>{"GlyphLayer-A", "GlyphLayer-?", "GlyphLayer-A"}));
  // With a single space as default glyph the character becomes a gap of
  // one word spacing.
  testing::FontCopy copy(R"({"name": "Gap Font", "default_glyph": " ", "auto_satin": false})");
  RenderedText gap(copy.path(), "AxA");
  EXPECT_EQ(glyph_positions(gap.group), (std::vector<std::string>{"translate(0, 0)", "translate(30, 0)"}));
}

TEST(Layout, CharactersNoGlyphCoversAndNoDefaultGiveGapsNotErrors) {
  testing::FontCopy copy(R"({"name": "No Default", "default_glyph": "#", "auto_satin": false})");
  RenderedText text(copy.path(), "\U0001F600\u4E2D");
  EXPECT_TRUE(glyph_labels(text.group).empty());
  EXPECT_TRUE(testing::marked(text.group, "line").empty());
}

TEST(Layout, UpperCaseFontConvertsTheTextBeforeLookup) {
  testing::FontCopy copy(R"({"name": "Upper", "letter_case": "upper", "auto_satin": false})");
  RenderedText text(copy.path(), "av");
  EXPECT_EQ(glyph_labels(text.group), (std::vector<std::string>{"GlyphLayer-A", "GlyphLayer-V"}));
}

TEST(Layout, RightToLeftFontPutsTheLastLetterLeftmostAndKeepsReadingOrderLabels) {
  testing::FontCopy copy(R"({"name": "Rtl", "text_direction": "rtl", "auto_satin": false,
                             "kerning_pairs": {"A V": 3, "V A": 5}})");
  RenderedText text(copy.path(), "AV A");
  const auto lines = testing::marked(text.group, "line");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].label(), "AV A");
  const auto words = testing::marked(lines[0], "word");
  ASSERT_EQ(words.size(), 2u);
  // The line is laid out reversed: word "A" first (leftmost), then "AV"
  // with V leftmost; rtl kerning looks the pair up as (current, previous).
  EXPECT_EQ(words[0].label(), "A");
  EXPECT_EQ(words[1].label(), "AV");
  EXPECT_EQ(glyph_labels(lines[0]), (std::vector<std::string>{"GlyphLayer-A", "GlyphLayer-V", "GlyphLayer-A"}));
  EXPECT_EQ(glyph_positions(lines[0]),
            (std::vector<std::string>{"translate(0, 0)", "translate(30, 0)", "translate(37, 0)"}));
}

TEST(Layout, ArabicContextualForms) {
  const std::string beh = "\u0628", alef = "\u0627";
  struct Case {
    std::string word;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases = {
      {beh, {"GlyphLayer-" + beh + ".isol"}},
      {beh + beh + beh, {"GlyphLayer-" + beh + ".init", "GlyphLayer-" + beh + ".medi", "GlyphLayer-" + beh + ".fina"}},
      // After the non-binding alef the next letter starts again.
      {beh + alef + beh, {"GlyphLayer-" + beh + ".init", "GlyphLayer-" + alef + ".fina", "GlyphLayer-" + beh + ".isol"}},
  };
  for (const Case& c : cases) {
    RenderedText text(testing::test_font_dir(), c.word);
    EXPECT_EQ(glyph_labels(text.group), c.labels) << c.word;
  }
}

TEST(Layout, BackAndForthSewsOddLinesBackwardsWithTheReversedVariant) {
  testing::FontCopy copy(R"({"name": "Reversible", "auto_satin": false})");
  std::filesystem::copy_file(copy.path() / "→.svg", copy.path() / "←.svg");
  RenderedText text(copy.path(), "A\nAV A");
  const auto lines = testing::marked(text.group, "line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(glyph_positions(lines[0]), (std::vector<std::string>{"translate(0, 0)"}));
  // Line 1 is laid out as A(0) V(11) A(41) (no kerning in this copy) and
  // sewn from the right.
  EXPECT_EQ(glyph_positions(lines[1]),
            (std::vector<std::string>{"translate(41, 100)", "translate(11, 100)", "translate(0, 100)"}));

  RenderOptions left;
  left.variant = "←";
  RenderedText backwards(copy.path(), "AV\nAV", left);
  const auto left_lines = testing::marked(backwards.group, "line");
  ASSERT_EQ(left_lines.size(), 2u);
  EXPECT_EQ(glyph_positions(left_lines[0]), (std::vector<std::string>{"translate(11, 0)", "translate(0, 0)"}));
  EXPECT_EQ(glyph_positions(left_lines[1]), (std::vector<std::string>{"translate(0, 100)", "translate(11, 100)"}));
}

TEST(Layout, EmptyTextGivesAnEmptyGroup) {
  RenderedText text(testing::test_font_dir(), "");
  EXPECT_EQ(text.group.child_list().size(), 0u);
}

TEST(Layout, TrimsAfterWordsAndLines) {
  struct Case {
    int option;
    std::string text;
    std::size_t trims;
  };
  // Each glyph of the test font is one path.
  for (const Case& c : {Case{1, "A V\nA\n", 2}, Case{1, "A V\nA", 1}, Case{2, "A V\nA", 2}, Case{3, "AV A", 3},
                        Case{0, "AV A", 0}}) {
    RenderOptions options;
    options.trim_option = c.option;
    RenderedText text(testing::test_font_dir(), c.text, options);
    std::size_t trims = 0;
    for (host::Element node : text.group.descendants()) trims += node.get("velunda:trim_after", "") == "true";
    EXPECT_EQ(trims, c.trims) << "option " << c.option << " text " << c.text;
  }
}

TEST(Layout, TrimSymbolsAreAttachedAndDefined) {
  RenderOptions options;
  options.trim_option = 3;
  options.use_trim_symbols = true;
  RenderedText text(testing::test_font_dir(), "AV", options);
  std::size_t symbols = 0;
  for (host::Element node : text.group.descendants()) symbols += node.get("xlink:href", "") == "#velunda_trim";
  EXPECT_EQ(symbols, 2u);
  EXPECT_TRUE(text.document->get_element_by_id("velunda_trim"));
}

TEST(Layout, GlyphCopiesGetDistinctIds) {
  RenderedText text(testing::test_font_dir(), "AAA");
  std::set<std::string> ids;
  std::size_t paths = 0;
  for (host::Element node : text.group.descendants()) {
    if (!node.is(host::Tag::Path)) continue;
    ++paths;
    ids.insert(node.get("id", ""));
  }
  EXPECT_EQ(paths, 3u);
  EXPECT_EQ(ids.size(), 3u);
}

TEST(Layout, TenThousandCharactersRenderWithoutTrouble) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += (i % 50 == 49) ? '\n' : (i % 7 == 6 ? ' ' : 'A');
  RenderedText rendered(testing::test_font_dir(), text);
  EXPECT_EQ(testing::marked(rendered.group, "line").size(), 200u);
}

}  // namespace
}  // namespace velunda::lettering
