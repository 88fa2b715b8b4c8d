// The thread list: its text for a known plan, reading it back (and other
// lists by catalogue number), and the thread_list command on a design.
#include <gtest/gtest.h>

#include <fstream>

#include "export_test_support.hpp"
#include "extensions/thread_list.hpp"
#include "threads/catalog.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

using testing::fixture;
using testing::run_in_process;

// Builds a thread colour carrying the name, catalogue number and manufacturer, the fields that the
// list lines print.
ThreadColor named(const char* hex, const char* name, const char* number, const char* manufacturer) {
  return ThreadColor(hex, {.name = name, .number = number, .manufacturer = manufacturer});
}

// Three blocks, the first and last of one thread, over a 100 x 50.25 mm box.
StitchPlan three_block_plan() {
  // Stitch coordinates are in pixels, so sizes in millimetres are multiplied by PIXELS_PER_MM. The
  // first block spans 100 mm across and the second 50.25 mm down from the same origin. The third
  // lies inside that box, so the size stays 100 x 50.25, and two stitches per block make 6.
  StitchPlan plan;
  plan.new_color_block(named("#f0bad4", "Sugar Pink", "1624", "Acme"))
      .add_stitches(std::vector<Point>{{0, 0}, {100 * PIXELS_PER_MM, 0}});
  plan.new_color_block(named("#000000", "1000 Black", "7", "Acme"))
      .add_stitches(std::vector<Point>{{0, 0}, {0, 50.25 * PIXELS_PER_MM}});
  plan.new_color_block(named("#f0bad4", "Sugar Pink", "1624", "Acme"))
      .add_stitches(std::vector<Point>{{10, 10}, {20, 20}});
  return plan;
}

// Thread Order has one numbered line per block, repeats included. Colors counts 2, and Thread Used
// lists each distinct thread once in first-use order.
TEST(ThreadListText, DetailsOrderAndThreadsUsed) {
  const std::string expected =
      "Design Details\n"
      "==============================\n"
      "\n"
      "Title: rose\n"
      "Size (mm): 100.0 x 50.25\n"
      "Stitches: 6\n"
      "Colors: 2\n"
      "\n"
      "Thread Order\n"
      "===========================\n"
      "\n"
      "1 Sugar Pink #1624 - Acme (#f0bad4)\n"
      "2 1000 Black #7 - Acme (#000000)\n"
      "3 Sugar Pink #1624 - Acme (#f0bad4)\n"
      "\n"
      "Thread Used\n"
      "===========================\n"
      "\n"
      "Sugar Pink #1624 - Acme (#f0bad4)\n"
      "1000 Black #7 - Acme (#000000)\n";
  EXPECT_EQ(get_threadlist(three_block_plan(), "rose"), expected);
}

TEST(ThreadListText, AbsentFieldsAndSizes) {
  // Without a name the line reads "Unknown", without a number it has no "#" part, and the hex is
  // lower-cased.
  EXPECT_EQ(threadlist_line(ThreadColor("#FF8000")), "Unknown (#ff8000)");
  EXPECT_EQ(threadlist_line(ThreadColor("#FF8000", {.name = "Amber", .manufacturer = "Acme"})),
            "Amber - Acme (#ff8000)");
  // Sizes are rounded to two decimals and keep at least one (100 shows as 100.0, 12.5 stays 12.5).
  // 50.249999 rounds up to 50.25, and a tiny negative becomes 0.0, not -0.0.
  const std::pair<double, const char*> sizes[] = {
      {100.0, "100.0"}, {50.25, "50.25"}, {50.249999, "50.25"}, {0.0, "0.0"}, {12.5, "12.5"}, {-0.001, "0.0"}};
  for (const auto& [mm, text] : sizes) EXPECT_EQ(threadlist_size_text(mm), text) << mm;
}

TEST(ThreadListRead, WrittenListReadsBackInOrder) {
  // Reads back the list text written for the same plan, so the entries must follow the three
  // blocks in order.
  std::vector<ThreadListEntry> entries = read_threadlist_colors(get_threadlist(three_block_plan(), "rose"));
  // The "Thread Used" lines (one of them begins with a digit) are not entries.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].color, "#f0bad4");
  EXPECT_EQ(entries[1].color, "#000000");
  EXPECT_EQ(entries[2].color, "#f0bad4");
}

TEST(ThreadListRead, LinesWithAndWithoutColours) {
  std::vector<ThreadListEntry> entries =
      read_threadlist_colors("Heading\r\n2 Sugar Pink #1624 - Acme (#F0BAD4)\r\n3 no colour here\n x 1 (#ffffff)\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].color, "#f0bad4");
  EXPECT_FALSE(entries[1].color);
  EXPECT_TRUE(read_threadlist_colors("").empty());
}

TEST(ThreadListRead, OtherListsByCatalogueNumber) {
  // The palette text holds two threads, each line giving red, green, blue, a name and a catalogue
  // number.
  ThreadPalette palette = ThreadPalette::from_text(
      "GIMP Palette\nName: Velunda: Acme\nColumns: 4\n#\n250 10 10 Signal Red 1001\n10 10 250 Deep Blue 1002\n");
  // Entries are matched by catalogue number whatever the name says, with or without a "#" before
  // it, and tab separators are accepted. 1002 is 10,10,250, giving #0a0afa, while 999 is not in
  // the palette, so that entry has no colour.
  std::vector<ThreadListEntry> entries =
      read_threadlist_numbers("Colours\n1 Blue #1002\n2\tred 1001 extra\n3 unknown 999\n", palette);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].color, "#0a0afa");
  EXPECT_EQ(entries[1].color, "#fa0a0a");
  EXPECT_FALSE(entries[2].color);
}

class ThreadListCommand : public ::testing::Test {
 protected:
  // Points the palette search at the test palettes, and TearDown restores the development
  // directory so later tests see the usual palettes.
  void SetUp() override { set_palette_dirs({fixture("palettes")}); }
  void TearDown() override { set_palette_dirs({development_palettes_dir()}); }
};

TEST_F(ThreadListCommand, WritesTheListOfTheDesign) {
  ThreadList command;
  // The design file is the only argument, and its stem becomes the title.
  testing::RunResult r = run_in_process(command, {fixture("strokes.svg").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // rfind at position 0 checks that the text begins with the heading.
  EXPECT_EQ(r.out.rfind("Design Details\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Title: strokes\n"), std::string::npos) << r.out;
  // The document names its palette: each block is named after the nearest
  // thread and keeps its own colour.
  EXPECT_NE(r.out.find("\n1 Signal Red #1001 - Acme 5 (#ff0000)\n2 Deep Blue #1002 - Acme 5 (#0000ff)\n"),
            std::string::npos)
      << r.out;
  std::vector<ThreadListEntry> entries = read_threadlist_colors(r.out);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].color, "#ff0000");
  EXPECT_EQ(entries[1].color, "#0000ff");
  // The output is the list text alone; the design itself is not echoed.
  EXPECT_EQ(r.out.find("<svg"), std::string::npos);
}

TEST_F(ThreadListCommand, NothingToStitchFailsWithoutOutput) {
  // A page with no elements is written to the temporary directory and removed straight after the
  // run, before the checks.
  const std::string empty_design = (std::filesystem::temp_directory_path() / "velunda-threadlist-empty.svg").string();
  std::ofstream(empty_design) << "<svg xmlns='http://www.w3.org/2000/svg' width='10mm' height='10mm'/>";
  ThreadList command;
  testing::RunResult r = run_in_process(command, {empty_design});
  std::filesystem::remove(empty_design);
  // The run fails with status 1, writes nothing to standard output and reports that there are no
  // objects.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no objects"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace velunda
