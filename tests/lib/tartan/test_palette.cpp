// Tartan codes: every notation read, rewritten and measured.
#include <gtest/gtest.h>

#include "exceptions.hpp"
#include "tartan/palette.hpp"
#include "tartan/tartan_settings.hpp"

namespace velunda {
namespace {

struct CodeCase {
  const char* code;
  const char* rewritten;
  bool symmetry;
  bool equal;
  std::vector<Stripe> warp;
  std::vector<Stripe> weft;
};

class CodeTable : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeTable, ReadsStripesAndRewritesTheCode) {
  const CodeCase& c = GetParam();
  Palette palette;
  palette.update_from_code(c.code);
  EXPECT_EQ(palette.palette_code, c.rewritten);
  EXPECT_EQ(palette.symmetry, c.symmetry);
  EXPECT_EQ(palette.equal_warp_weft, c.equal);
  EXPECT_EQ(palette.palette_stripes[0], c.warp);
  EXPECT_EQ(palette.palette_stripes[1], c.weft);
  // The rewritten code reads back to the same palette.
  Palette again;
  again.update_from_code(palette.palette_code);
  EXPECT_EQ(again.palette_code, palette.palette_code);
  EXPECT_EQ(again.palette_stripes, palette.palette_stripes);
}

const Stripe K5{1, "#000000", 5.0};
const Stripe W5_HIDDEN{0, "#FFFFFF", 5.0};

INSTANTIATE_TEST_SUITE_P(
    Tartan, CodeTable,
    ::testing::Values(
        // Simple letters with thread counts, symmetric pivots.
        CodeCase{"K/10 W/?10", "(#000000)/5.0 (#FFFFFF)/?5.0", true, true, {K5, W5_HIDDEN}, {K5, W5_HIDDEN}},
        // Letters in any case, the stroke-only marker, decimal counts.
        CodeCase{"dg4 r*1.5 Lb3",
                 "(#004028)/2.0 (#FF0000)*0.75 (#82CFFD)/1.5",
                 true,
                 true,
                 {{1, "#004028", 2.0}, {2, "#FF0000", 0.75}, {1, "#82CFFD", 1.5}},
                 {{1, "#004028", 2.0}, {2, "#FF0000", 0.75}, {1, "#82CFFD", 1.5}}},
        // A repeating (asymmetric) sett.
        CodeCase{"...B24 W4 K2...",
                 "...(#0000FF)12.0 (#FFFFFF)2.0 (#000000)1.0...",
                 false,
                 true,
                 {{1, "#0000FF", 12.0}, {1, "#FFFFFF", 2.0}, {1, "#000000", 1.0}},
                 {{1, "#0000FF", 12.0}, {1, "#FFFFFF", 2.0}, {1, "#000000", 1.0}}},
        // Our bracket code with different warp and weft.
        CodeCase{"(#FF0000)2 (#00FF00)3 | (#0000FF)1",
                 "(#FF0000)/2.0 (#00FF00)3.0 | (#0000FF)/1.0",
                 true,
                 false,
                 {{1, "#FF0000", 2.0}, {1, "#00FF00", 3.0}},
                 {{1, "#0000FF", 1.0}}},
        // Colour names and short hex forms are normalised; an empty colour is a hidden black stripe.
        CodeCase{"...(red)2.4 (#abc)?0.4 ()1...",
                 "...(#FF0000)2.4 (#AABBCC)?0.4 (#000000)?1.0...",
                 false,
                 true,
                 {{1, "#FF0000", 2.4}, {0, "#AABBCC", 0.4}, {0, "#000000", 1.0}},
                 {{1, "#FF0000", 2.4}, {0, "#AABBCC", 0.4}, {0, "#000000", 1.0}}},
        // Letters outside the register become hidden black stripes; counts-less letters are skipped.
        CodeCase{"K10 XZ4 W", "(#000000)/5.0 (#000000)/?2.0", true, true, {K5, {0, "#000000", 2.0}},
                 {K5, {0, "#000000", 2.0}}},
        // The register's thread-count answer, lower-case palette digits, full sett.
        CodeCase{"Threadcount:\nB24 W4 R2 K8\nPallet:\nB=0000ffBLUE;W=#FFFFFFWHITE;K=101010BLACK;\nfull sett\n",
                 "...(#0000FF)12.0 (#FFFFFF)2.0 (#000000)?1.0 (#101010)4.0...",
                 false,
                 true,
                 {{1, "#0000FF", 12.0}, {1, "#FFFFFF", 2.0}, {0, "#000000", 1.0}, {1, "#101010", 4.0}},
                 {{1, "#0000FF", 12.0}, {1, "#FFFFFF", 2.0}, {0, "#000000", 1.0}, {1, "#101010", 4.0}}},
        // Empty and meaningless codes give no stripes.
        CodeCase{"", "", true, true, {}, {}}, CodeCase{"   ///  ", "", true, true, {}, {}}));

TEST(TartanPalette, ThreadcountWithoutFullSettIsSymmetric) {
  Palette palette;
  palette.update_from_code("Threadcount:\nB/24 W4 B/24\nPallet:\nB=0000FFBLUE;W=FFFFFFWHITE;\n");
  EXPECT_TRUE(palette.symmetry);
  ASSERT_EQ(palette.palette_stripes[0].size(), 3u);
  EXPECT_EQ(palette.palette_code, "(#0000FF)/12.0 (#FFFFFF)2.0 (#0000FF)/12.0");
}

TEST(TartanPalette, ThreadUnitScalesCountCodes) {
  Palette palette;
  palette.tt_unit = 0.2;
  palette.update_from_code("K10");
  ASSERT_EQ(palette.palette_stripes[0].size(), 1u);
  EXPECT_DOUBLE_EQ(palette.palette_stripes[0][0].width, 2.0);
}

TEST(TartanPalette, UnknownColoursAreReported) {
  Palette palette;
  palette.update_from_code("(notacolor)2 (#00FF00)3");
  ASSERT_EQ(palette.unknown_colors().size(), 1u);
  EXPECT_EQ(palette.unknown_colors()[0], "notacolor");
  palette.update_from_code("Q4 K2");
  ASSERT_EQ(palette.unknown_colors().size(), 1u);
  EXPECT_EQ(palette.unknown_colors()[0], "Q");
}

TEST(TartanPalette, HugeSettIsRefusedWithAMessage) {
  std::string code;
  for (int i = 0; i < 3000; ++i) code += "K2 W2 R2 G2 ";
  Palette palette;
  EXPECT_THROW(palette.update_from_code(code), VelundaException);
  std::string fine;
  for (int i = 0; i < 1000; ++i) fine += "K2 W2 ";
  EXPECT_NO_THROW(palette.update_from_code(fine));
  EXPECT_EQ(palette.palette_stripes[0].size(), 2000u);
}

TEST(TartanPalette, SymmetryRewritesTheCode) {
  Palette palette;
  palette.update_from_code("K/10 W/?10");
  palette.update_symmetry(false);
  EXPECT_EQ(palette.palette_code, "...(#000000)5.0 (#FFFFFF)?5.0...");
}

TEST(TartanPalette, PaletteWidth) {
  Palette palette;
  // 5 mm fill, 0.5 mm narrow stitched, 0.5 mm narrow hidden, 3 mm stroke-only spacer.
  palette.update_from_code("(#FF0000)5 (#00FF00)0.5 (#0000FF)?0.5 (#000000)*3");
  EXPECT_DOUBLE_EQ(palette.get_palette_width(100, 1.0, 0), 5.0);
  // At 200 % the green and the hidden blue stripe are wide enough to count.
  EXPECT_DOUBLE_EQ(palette.get_palette_width(200, 1.0, 0), 10.0 + 1.0 + 1.0);
  // Only narrow stripes: the width is the stroke width.
  palette.update_from_code("(#FF0000)0.5 (#00FF00)0.8");
  EXPECT_DOUBLE_EQ(palette.get_palette_width(100, 1.0, 0), 1.3);
}

TEST(TartanSettings, ReadsJsonAndKeepsDefaultsForBadValues) {
  TartanSettings s = read_tartan_settings(R"({"palette":"K4 W4","rotate":"30","scale":50,"symmetry":false,
                                              "offset_x":"junk","min_stripe_width":2})");
  EXPECT_EQ(s.palette, "K4 W4");
  EXPECT_DOUBLE_EQ(s.rotate, 30.0);
  EXPECT_DOUBLE_EQ(s.scale, 50.0);
  EXPECT_FALSE(s.symmetry);
  EXPECT_DOUBLE_EQ(s.offset_x, 0.0);
  EXPECT_DOUBLE_EQ(s.min_stripe_width, 2.0);
  TartanSettings back = read_tartan_settings(tartan_settings_to_json(s));
  EXPECT_EQ(back.palette, s.palette);
  EXPECT_DOUBLE_EQ(back.rotate, 30.0);
  EXPECT_THROW(read_tartan_settings("{not json"), TartanSettingsError);
  EXPECT_THROW(read_tartan_settings("[1,2]"), TartanSettingsError);
}

TEST(TartanSettings, StripesOfTheSettings) {
  TartanSettings s;
  auto [warp, weft] = get_tartan_stripes(s);
  ASSERT_EQ(warp.size(), 2u);
  EXPECT_EQ(warp[0].color, "#101010");
  EXPECT_EQ(weft, warp);
  // Every stripe hidden: nothing to stitch.
  s.palette = "(#FF0000)?4 (#00FF00)?4";
  EXPECT_TRUE(get_tartan_stripes(s).first.empty());
  // Zero-width stripes: nothing either.
  s.palette = "(#FF0000)0 (#00FF00)0";
  EXPECT_TRUE(get_tartan_stripes(s).first.empty());
  // Different weft.
  s.palette = "(#FF0000)4 | (#00FF00)?4";
  auto [warp2, weft2] = get_tartan_stripes(s);
  EXPECT_EQ(warp2.size(), 1u);
  EXPECT_TRUE(weft2.empty());
}

}  // namespace
}  // namespace velunda
