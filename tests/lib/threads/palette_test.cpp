// GIMP palette reading, tolerant of broken lines, and nearest-thread lookup.
#include "threads/palette.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace velunda {
namespace {

// VELUNDA_TEST_DIR comes from the build definitions; the fixture palettes live under its fixtures
// folder.
const std::filesystem::path FIXTURES = std::filesystem::path(VELUNDA_TEST_DIR) / "fixtures";

TEST(ThreadPalette, SkipsLinesThatDoNotFit) {
  // The fixture mixes valid thread lines with lines that do not fit. A name keeps its inner tab
  // and runs of spaces, and the description copies the name. The manufacturer is the palette name.
  ThreadPalette palette = ThreadPalette::from_file(FIXTURES / "Velunda Broken Lines.gpl");
  ASSERT_TRUE(palette.is_gimp_palette()) << palette.error();
  EXPECT_EQ(palette.name(), "Acme 40");

  struct Expected {
    std::array<double, 3> rgb;
    const char* name;
    const char* number;
  };
  const Expected expected[] = {{{240, 186, 212}, "Sugar Pink", "1624"},
                               {{12, 34, 56}, "Deep\tSea", "DS-9"},
                               {{10, 20, 30}, "Slate Blue", "2001"},
                               {{7, 8, 9}, "Spaced   Name", "77"}};
  ASSERT_EQ(palette.size(), std::size(expected));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const ThreadColor& c = palette.threads()[i].color;
    EXPECT_EQ(c.rgb, expected[i].rgb) << i;
    EXPECT_EQ(c.name, expected[i].name) << i;
    EXPECT_EQ(c.description, expected[i].name) << i;
    EXPECT_EQ(c.number, expected[i].number) << i;
    EXPECT_EQ(c.manufacturer, "Acme 40") << i;
  }
  // Blank and comment lines are not faults; a repeated colour is a thread.
  EXPECT_EQ(palette.skipped_lines(), (std::vector<std::size_t>{6, 10, 11, 12, 13, 16}));
}

TEST(ThreadPalette, FirstLineIsCaseInsensitiveAndNameWithoutPrefixIsKept) {
  // The first-line check ignores case. The name line here lacks the "Velunda: " part, so the text
  // after the first "Name: " is kept whole.
  ThreadPalette palette = ThreadPalette::from_file(FIXTURES / "Velunda Lower Case.gpl");
  ASSERT_TRUE(palette.is_gimp_palette());
  // Only the "Name: Velunda: " prefix is removed.
  EXPECT_EQ(palette.name(), "Name: My Own Colours");
  ASSERT_EQ(palette.size(), 1u);
  EXPECT_EQ(palette.threads()[0].color.number, "100");
}

TEST(ThreadPalette, FilesThatAreNotPalettesSayWhy) {
  struct Case {
    const char* file;
    const char* reason;
  };
  // Each failure leaves the palette empty, and its error holds a searchable phrase: the first line
  // for wrong content, UTF-8 for a bad encoding, "cannot read" for a missing file.
  for (const Case& c : {Case{"Velunda Not A Palette.gpl", "first line"}, Case{"Velunda Latin1.gpl", "UTF-8"},
                        Case{"Velunda Missing.gpl", "cannot read"}}) {
    ThreadPalette palette = ThreadPalette::from_file(FIXTURES / c.file);
    EXPECT_FALSE(palette.is_gimp_palette()) << c.file;
    EXPECT_TRUE(palette.empty()) << c.file;
    EXPECT_NE(palette.error().find(c.reason), std::string::npos) << c.file << ": " << palette.error();
  }
  EXPECT_FALSE(ThreadPalette::from_text("").is_gimp_palette());
}

TEST(ThreadPalette, ToleratesWindowsLineEndsAndMissingColumnLines) {
  ThreadPalette palette =
      ThreadPalette::from_text("GIMP Palette\r\nName: Velunda: X\r\n\r\n\r\n1 2 3 A b 9\r\n");
  ASSERT_EQ(palette.size(), 1u);
  EXPECT_EQ(palette.name(), "X");
  EXPECT_EQ(palette.threads()[0].color.name, "A b");
  // Lines 3 and 4 are skipped whatever they hold.
  EXPECT_TRUE(ThreadPalette::from_text("GIMP Palette\nName\n1 2 3 A 1\n4 5 6 B 2\n").empty());
}

TEST(ThreadPalette, MembershipIsByExactRgb) {
  ThreadPalette palette = ThreadPalette::from_file(FIXTURES / "Velunda Broken Lines.gpl");
  // Membership needs the exact RGB: #f0bad4 is the fixture's 240 186 212, and a change of one unit
  // in blue fails.
  EXPECT_TRUE(palette.contains(ThreadColor("#f0bad4")));
  EXPECT_FALSE(palette.contains(ThreadColor("#f0bad5")));
}

TEST(ThreadPalette, ShippedPaletteLoads) {
  ThreadPalette palette = ThreadPalette::from_file(std::filesystem::path(VELUNDA_SOURCE_DIR) / "palettes" /
                                                   "Velunda Studio Basics.gpl");
  ASSERT_TRUE(palette.is_gimp_palette()) << palette.error();
  EXPECT_EQ(palette.name(), "Velunda Studio Basics");
  // The shipped file is read from the source tree. Each of its at least 40 threads must have a
  // non-empty name and a number starting with VS.
  EXPECT_GE(palette.size(), 40u);
  for (const auto& thread : palette) {
    EXPECT_TRUE(thread.color.name && !thread.color.name->empty());
    EXPECT_TRUE(thread.color.number && thread.color.number->starts_with("VS"));
  }
}

TEST(ThreadPalette, NearestColorUsesPerceivedDifference) {
  ThreadPalette palette = ThreadPalette::from_file(std::filesystem::path(VELUNDA_SOURCE_DIR) / "palettes" /
                                                   "Velunda Studio Basics.gpl");
  struct Case {
    const char* color;
    const char* thread;
  };
  for (const Case& c :
       {Case{"#c8102e", "Poppy Red"}, Case{"#c9112f", "Poppy Red"}, Case{"#fefefe", "Snowdrift"},
        Case{"#010101", "Midnight Black"}, Case{"#1f78c7", "Harbour Blue"}}) {
    const ThreadColor* nearest = palette.nearest_color(ThreadColor(c.color));
    ASSERT_NE(nearest, nullptr);
    EXPECT_EQ(nearest->name, c.thread) << c.color;
  }
  EXPECT_EQ(ThreadPalette().nearest_color(ThreadColor("red")), nullptr);
}

TEST(ThreadPalette, RepeatedColourKeepsItsFirstLine) {
  ThreadPalette palette = ThreadPalette::from_text(
      "GIMP Palette\nName: T\nColumns: 0\n#\n100 100 100 First 1\n100 100 100 Second 2\n200 200 200 Light "
      "3\n");
  // Of three lines, two share 100 100 100; the palette ends up with two entries, and lookup of
  // that colour returns the first line's name.
  ASSERT_EQ(palette.size(), 2u);
  EXPECT_EQ(palette.nearest_color(ThreadColor(100, 100, 100))->name, "First");
}

}  // namespace
}  // namespace velunda
