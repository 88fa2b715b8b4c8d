// Installed outline fonts as lettering fonts: the fontconfig list, shaping
// (kerning, right-to-left, contextual forms, marks), the embroidery each
// glyph becomes, lookups by id and name, size warnings and the languages a
// font covers. Uses Debian's fonts-dejavu-core and fonts-wqy-microhei.
#include <gtest/gtest.h>

#include <algorithm>

#include "lettering/font_coverage.hpp"
#include "lettering/letter_groups.hpp"
#include "lettering/outline_font.hpp"
#include "lettering/unicode.hpp"
#include "lettering_test_support.hpp"

namespace velunda::lettering {
namespace {

namespace fs = std::filesystem;

// Searches installed_fonts() for an exact match on both family and style. A missing font throws
// with an install hint, so a test that depends on it fails outright instead of using a different
// font.
const InstalledFont& installed(const std::string& family, const std::string& style) {
  for (const InstalledFont& font : installed_fonts()) {
    if (font.family == family && font.style == style) return font;
  }
  throw std::runtime_error(family + " " + style + " is not installed (scripts/install-deps.sh installs it)");
}

// DejaVu Sans is looked up under the style "Book" and WenQuanYi under "Regular"; any other style
// string would throw here.
const InstalledFont& dejavu_sans() { return installed("DejaVu Sans", "Book"); }
const InstalledFont& wqy() { return installed("WenQuanYi Micro Hei", "Regular"); }

TEST(InstalledFonts, ListsOutlineFontsWithTheirScriptsOncePerFamilyAndStyle) {
  const InstalledFont& sans = dejavu_sans();
  EXPECT_NE(sans.file.find("DejaVuSans.ttf"), std::string::npos);
  for (const char* script : {"latin", "greek", "cyrillic", "arabic", "hebrew"}) {
    EXPECT_NE(std::find(sans.scripts.begin(), sans.scripts.end(), script), sans.scripts.end()) << script;
  }
  // WenQuanYi Micro Hei must report "japanese" among its scripts, so a CJK font is present for the
  // later cases.
  EXPECT_NE(std::find(wqy().scripts.begin(), wqy().scripts.end(), "japanese"), wqy().scripts.end());
  // insert(...).second is false when a family/style pair is already in the set, so every duplicate
  // entry fails and is named in the message.
  std::set<std::string> seen;
  for (const InstalledFont& font : installed_fonts()) {
    EXPECT_TRUE(seen.insert(font.family + "/" + font.style).second) << font.family << " " << font.style;
  }
}

TEST(InstalledFonts, ShapingKernsJoinsArabicRunsRightToLeftAndPlacesMarks) {
  OutlineSource source(dejavu_sans(), OutlineStyle::Running);
  // Kerning: "AV" is narrower than its two letters set apart.
  const double a = source.shape(U"A").advance, v = source.shape(U"V").advance;
  // The 0.5 margin means a pair that is only a rounding hair narrower than its two letters apart
  // does not count as kerned.
  EXPECT_LT(source.shape(U"AV").advance, a + v - 0.5);

  // Arabic: lam and alef become one ligature, and the first letter of the
  // word is sewn rightmost.
  const auto salam = source.shape(U"سلام");
  // The four letters seen, lam, alef and meem give three glyphs, because lam and alef merge into
  // one.
  EXPECT_EQ(salam.glyphs.size(), 3u);
  const auto seen = source.shape(U"س");
  ASSERT_EQ(seen.glyphs.size(), 1u);
  // Glyphs are stored in visual left-to-right order, so the word's first letter comes last and has
  // the greatest x.
  EXPECT_GT(salam.glyphs.back().x, salam.glyphs.front().x);
  // Its initial form differs from the isolated one.
  EXPECT_NE(salam.glyphs.back().glyph, seen.glyphs.front().glyph);

  // Hebrew: right to left as well.
  const auto shalom = source.shape(U"של");
  ASSERT_EQ(shalom.glyphs.size(), 2u);
  // The last glyph in the list is shin, the first letter in reading order, because the list runs
  // left to right on the page.
  EXPECT_EQ(shalom.glyphs.back().glyph, source.shape(U"ש").glyphs.front().glyph);

  // A combining acute sits over its letter, not after it.
  const auto e_acute = source.shape(U"q\u0301");  // no precomposed q with acute
  // Two glyphs are expected: the acute stays a separate glyph and is not folded into q.
  ASSERT_EQ(e_acute.glyphs.size(), 2u);
  const double e_right = e_acute.glyphs[0].x + e_acute.glyphs[0].glyph->width;
  // The mark starts before q's right edge, so it overlaps the letter instead of following it.
  EXPECT_LT(e_acute.glyphs[1].x, e_right);
  // The mark adds no advance: the pair is exactly as wide as q alone, within 1e-6.
  EXPECT_NEAR(e_acute.advance, source.shape(U"q").advance, 1e-6);
}

TEST(InstalledFonts, EachStyleSewsTheGlyphItPromises) {
  struct Case {
    OutlineStyle style;
    std::size_t fills, edges;
  };
  // Fill must sew one underlay fill plus one edge path for the glyph, while Running sews only the
  // edge.
  for (const Case& c : {Case{OutlineStyle::Fill, 1, 1}, Case{OutlineStyle::Running, 0, 1}}) {
    OutlineSource source(wqy(), c.style);
    const auto shaped = source.shape(U"中");
    ASSERT_EQ(shaped.glyphs.size(), 1u);
    std::size_t fills = 0, edges = 0;
    for (host::Element path : shaped.glyphs[0].glyph->node.get().descendants()) {
      if (!path.is(host::Tag::Path)) continue;
      const std::string style = path.get("style", "");
      // A path whose style has fill:none counts as an edge. Any other path counts as a fill only
      // if its velunda:fill_underlay is "True", and paths that match neither are not counted.
      if (style.find("fill:none") != std::string::npos) ++edges;
      else if (path.get("velunda:fill_underlay", "") == "True") ++fills;
    }
    EXPECT_EQ(fills, c.fills);
    EXPECT_EQ(edges, c.edges);
  }
}

TEST(InstalledFonts, RenderTextKeepsLinesWordsAndGlyphsAndRunsRightToLeftLinesFromTheRight) {
  Font font(dejavu_sans(), OutlineStyle::Fill);
  auto document = host::Document::create();
  register_velunda_namespace();
  host::Element group = document->root().add_child("svg:g");
  font.render_text("Müller Жук\nשלום עולם", group);
  const std::vector<host::Element> lines = testing::marked(group, "line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].label(), "Müller Жук");
  // "Müller Жук" has nine letters, so the space produces no glyph group.
  EXPECT_EQ(testing::marked(lines[0], "glyph").size(), 9u);
  // The second line's first word (in reading order) lies right of the second.
  const std::vector<host::Element> words = testing::marked(lines[1], "word");
  ASSERT_EQ(words.size(), 2u);
  // Words are picked out by their label, so the test does not depend on the order in which
  // marked() returns them.
  const host::Element first = words[0].label() == "שלום" ? words[0] : words[1];
  const host::Element second = words[0].label() == "שלום" ? words[1] : words[0];
  // The first word's left edge must lie beyond the second word's right edge, so the two words
  // cannot overlap.
  EXPECT_GT(first.bounding_box(host::Transform()).left(), second.bounding_box(host::Transform()).right());
  // The capital height is the font size at scale 1.
  const host::BoundingBox m = testing::marked(lines[0], "glyph").front().bounding_box(host::Transform());
  // The first glyph is the capital M, and its height is the font size converted at 96 px per inch.
  // For example, a size of 10 mm would give 10 × 96 / 25.4 ≈ 37.8 px, checked within 0.5.
  EXPECT_NEAR(m.height(), INSTALLED_FONT_SIZE_MM * 96 / 25.4, 0.5);
}

TEST(InstalledFonts, FoundByIdAndNameInEachStyleAfterTheEmbroideryFonts) {
  for (OutlineStyle style : {OutlineStyle::Fill, OutlineStyle::Running}) {
    // For each style, an id built from the font and that style must resolve to an installed font
    // carrying the same id. Looking up that font's name must then lead back to the same id.
    const std::string id = installed_font_id(dejavu_sans(), style);
    const auto by_id = get_font_by_id(id);
    ASSERT_TRUE(by_id) << id;
    EXPECT_TRUE(by_id->is_installed());
    EXPECT_EQ(by_id->id(), id);
    const auto by_name = get_font_by_name(by_id->name());
    ASSERT_TRUE(by_name);
    EXPECT_EQ(by_name->id(), id);
  }
  // An id with the installed prefix but an unknown family gives an empty result; it does not
  // throw.
  EXPECT_FALSE(get_font_by_id(std::string(INSTALLED_FONT_ID_PREFIX) + "No Such Font Book/fill"));
}

TEST(InstalledFonts, TooSmallTextWarnsWithTheSmallestSizeThatSewsWell) {
  const auto source = outline_source(dejavu_sans(), OutlineStyle::Fill);
  EXPECT_GT(source->stem_width_mm(), 0.5);
  EXPECT_GT(source->counter_width_mm(), 1.0);
  EXPECT_FALSE(small_text_warning(*source, 1.0));
  const auto warning = small_text_warning(*source, 0.4);
  ASSERT_TRUE(warning);
  // The expected suggestion is the scale at which the stem reaches 1 mm, rounded up to a whole
  // percent. For example, a 1.6 mm stem gives ceil(62.5) = 63. The warning must then contain
  // "63%", and scale 0.63 must give no warning.
  const int needed = static_cast<int>(std::ceil(1.0 / source->stem_width_mm() * 100));
  EXPECT_NE(warning->find(std::to_string(needed) + "%"), std::string::npos) << *warning;
  EXPECT_FALSE(small_text_warning(*source, needed / 100.0));
}

TEST(FontCoverage, LanguagesFollowTheGlyphsOfEmbroideryAndInstalledFonts) {
  struct Case {
    Font* font;
    std::vector<std::string> has, lacks;
  };
  // Embroidery fonts are loaded from their directories under the source tree, and installed fonts
  // from their fontconfig entries. Coverage is checked the same way for both kinds.
  Font sans_running(fs::path(VELUNDA_SOURCE_DIR) / "fonts" / "velunda_sans_running");
  Font serif_running(fs::path(VELUNDA_SOURCE_DIR) / "fonts" / "velunda_serif_running");
  Font dejavu(dejavu_sans(), OutlineStyle::Fill);
  Font chinese(wqy(), OutlineStyle::Fill);
  const Case cases[] = {
      {&sans_running, {"en", "de", "pl", "cs", "tr", "ro", "lv", "is", "el"}, {"ru", "ar", "zh"}},
      {&serif_running, {"fr", "hu", "el", "ru", "uk", "bg"}, {"he", "ja"}},
      {&dejavu, {"en", "el", "ru", "he", "ar"}, {"zh"}},
      {&chinese, {"en", "zh", "ja"}, {"ar"}},
  };
  for (const Case& c : cases) {
    // Each expected language id is looked up in the covered list. A failure names both the font
    // and the id.
    const std::vector<std::string> covered = covered_languages(*c.font);
    for (const std::string& id : c.has) {
      EXPECT_NE(std::find(covered.begin(), covered.end(), id), covered.end()) << c.font->name() << " " << id;
    }
    for (const std::string& id : c.lacks) {
      EXPECT_EQ(std::find(covered.begin(), covered.end(), id), covered.end()) << c.font->name() << " " << id;
    }
  }
}

}  // namespace
}  // namespace velunda::lettering
