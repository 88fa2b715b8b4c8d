// The thread catalog: loading order and overrides, palette lookup and
// matching a design's colours against the palettes.
#include "threads/catalog.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>

namespace velunda {
namespace {

namespace fs = std::filesystem;

// Just what the matching templates read of a stitch plan.
struct Block {
  // A block without a colour (nullopt) stands for a block with no thread; matching must pass over
  // it.
  std::optional<ThreadColor> color;
};
struct Plan {
  std::vector<Block> color_blocks;
};

// GIMP palette text with five threads, each line giving R G B, a name and a number. The "Velunda:
// " prefix is dropped from the name, giving "Acme 5".
const char* const ACME =
    "GIMP Palette\nName: Velunda: Acme 5\nColumns: 0\n#\n"
    "255 0 0 Red 1\n0 255 0 Green 2\n0 0 255 Blue 3\n255 255 0 Yellow 4\n0 0 0 Black 5\n";

class TempDirs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random suffix keeps separate runs from sharing a directory, and TearDown removes the whole
    // tree.
    root = fs::temp_directory_path() / ("velunda-catalog-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "editor");
    fs::create_directories(root / "bundle");
  }
  void TearDown() override { fs::remove_all(root); }
  // Binary mode writes the text byte for byte, so line ends stay exactly as given.
  void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  fs::path root;
};

TEST_F(TempDirs, EditorCopyReplacesBundledPaletteOfTheSameFileName) {
  write(root / "editor" / "Velunda Acme.gpl",
        "GIMP Palette\nName: Velunda: Acme Custom\nColumns: 0\n#\n1 2 3 A 1\n");
  write(root / "bundle" / "Velunda Acme.gpl", ACME);
  write(root / "bundle" / "Velunda Zeta.gpl", "GIMP Palette\nName: Velunda: Zeta\nColumns: 0\n#\n");
  write(root / "bundle" / "Velunda Broken.gpl", "not a palette\n");
  write(root / "bundle" / "Other.gpl", ACME);         // wrong file name prefix
  write(root / "bundle" / "Velunda Acme.txt", ACME);  // wrong extension

  // The directories are searched in the order given. The editor file replaces the bundled file
  // with the same name, and the missing directory is ignored. The file without the "Velunda "
  // prefix and the .txt file are neither loaded nor listed as skipped. Only the broken file is
  // skipped, and its reason mentions the expected first line.
  ThreadCatalog catalog({root / "editor", root / "bundle", root / "missing"});
  ASSERT_EQ(catalog.palettes().size(), 2u);
  EXPECT_EQ(catalog.palettes()[0].name(), "Acme Custom");
  EXPECT_EQ(catalog.palettes()[1].name(), "Zeta");
  ASSERT_EQ(catalog.skipped().size(), 1u);
  EXPECT_EQ(catalog.skipped()[0].path.filename(), "Velunda Broken.gpl");
  EXPECT_NE(catalog.skipped()[0].reason.find("GIMP Palette"), std::string::npos);
  EXPECT_EQ(catalog.palette_names(), (std::vector<std::string>{"Acme Custom", "Zeta"}));
  EXPECT_NE(catalog.get_palette_by_name("Zeta"), nullptr);
  // Lookup by name is case-sensitive, so "zeta" finds nothing.
  EXPECT_EQ(catalog.get_palette_by_name("zeta"), nullptr);
}

// A stray huge file among the palettes would slow every export down, and
// a FIFO would block it: both are left out, the huge one with its name.
TEST_F(TempDirs, HugeAndFifoPalettesAreLeftOut) {
  write(root / "editor" / "Velunda Acme.gpl", ACME);
  write(root / "editor" / "Velunda Huge.gpl", ACME);
  // Resizing to 5 MiB pushes the copy past the catalog's size limit. Its text is unchanged, so it
  // would otherwise parse.
  fs::resize_file(root / "editor" / "Velunda Huge.gpl", 5 * 1024 * 1024);
  // Opening a FIFO for reading would block until a writer appears. If the catalog opened it, the
  // test would hang instead of failing.
  ASSERT_EQ(::mkfifo((root / "editor" / "Velunda Fifo.gpl").c_str(), 0600), 0);
  ::testing::internal::CaptureStderr();
  ThreadCatalog catalog({root / "editor"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(catalog.palette_names(), std::vector<std::string>{"Acme 5"});
  EXPECT_NE(err.find((root / "editor" / "Velunda Huge.gpl").string()), std::string::npos) << err;
  EXPECT_EQ(err.find("Fifo"), std::string::npos) << err;
  // Only the huge file is recorded as skipped; the FIFO is passed over silently.
  ASSERT_EQ(catalog.skipped().size(), 1u);
  EXPECT_NE(catalog.skipped()[0].reason.find("too large"), std::string::npos) << catalog.skipped()[0].reason;
}

TEST(ThreadCatalog, MatchNeedsEightyPercentOfBlocks) {
  ThreadCatalog catalog;
  catalog.add_palette(ThreadPalette::from_text(ACME));
  auto plan_with = [](std::vector<const char*> colors) {
    Plan plan;
    for (const char* c : colors) plan.color_blocks.push_back({ThreadColor(c)});
    return plan;
  };
  // 4 of 5 exact threads: 4 >= 0.8 * 5.
  Plan four = plan_with({"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#123456"});
  // Four of the five blocks are exact palette threads, and 4 / 5 = 0.8 meets the threshold. Three
  // of five gives 0.6, which falls short. An empty catalog matches nothing.
  ASSERT_NE(catalog.match_palette(four), nullptr);
  EXPECT_EQ(catalog.match_palette(four)->name(), "Acme 5");
  // 3 of 5: no match.
  Plan three = plan_with({"#ff0000", "#00ff00", "#0000ff", "#654321", "#123456"});
  EXPECT_EQ(catalog.match_palette(three), nullptr);
  EXPECT_EQ(ThreadCatalog().match_palette(four), nullptr);
}

TEST(ThreadCatalog, TieGoesToFirstPaletteInLoadOrder) {
  ThreadCatalog catalog;
  catalog.add_palette(
      ThreadPalette::from_text("GIMP Palette\nName: Velunda: First\nColumns: 0\n#\n255 0 0 R 1\n"));
  catalog.add_palette(
      ThreadPalette::from_text("GIMP Palette\nName: Velunda: Second\nColumns: 0\n#\n255 0 0 R 1\n"));
  // Both palettes contain every colour in the plan, so the tie is broken by the order in which
  // they were added.
  Plan plan{{{ThreadColor("#ff0000")}}};
  EXPECT_EQ(catalog.match_palette(plan)->name(), "First");
}

TEST(ThreadCatalog, ApplyNamesBlocksButKeepsRgbAndCutworkCharts) {
  ThreadCatalog catalog;
  catalog.add_palette(ThreadPalette::from_text(ACME));
  Plan plan;
  plan.color_blocks.push_back({ThreadColor("#f00a0a")});
  plan.color_blocks.push_back({ThreadColor("#ff0000", {.description = "Cut 2", .chart = "cutwork"})});
  plan.color_blocks.push_back({std::nullopt});

  // #f00a0a is not an exact palette thread. Applying "Acme 5" names the block after the nearest
  // thread (Red, number 1), with that palette as manufacturer, but keeps the block's own RGB.
  const ThreadPalette* applied = catalog.match_and_apply_palette(plan, std::string("Acme 5"));
  ASSERT_NE(applied, nullptr);
  const ThreadColor& named = *plan.color_blocks[0].color;
  EXPECT_EQ(named.to_hex_str(), "#F00A0A");
  EXPECT_EQ(named.name, "Red");
  EXPECT_EQ(named.number, "1");
  EXPECT_EQ(named.manufacturer, "Acme 5");
  EXPECT_EQ(named.description, "Red");
  // A block whose chart is "cutwork" keeps its description and gets no thread name, and a block
  // with no colour stays without one.
  EXPECT_EQ(plan.color_blocks[1].color->description, "Cut 2");
  EXPECT_FALSE(plan.color_blocks[1].color->name.has_value());
  EXPECT_FALSE(plan.color_blocks[2].color.has_value());

  Plan untouched{{{ThreadColor("#f00a0a")}}};
  // Naming a palette that is not in the catalog returns nullptr and leaves every block as it was.
  EXPECT_EQ(catalog.match_and_apply_palette(untouched, std::string("Unknown")), nullptr);
  EXPECT_FALSE(untouched.color_blocks[0].color->name.has_value());
}

TEST(ThreadCatalog, ProcessCatalogFindsTheShippedPalette) {
  // The process-wide catalog is built once, so the directories must be set before the first call
  // to thread_catalog. The second call returns the same shared pointer.
  set_palette_dirs({development_palettes_dir()});
  auto catalog = thread_catalog();
  EXPECT_NE(catalog->get_palette_by_name("Velunda Studio Basics"), nullptr);
  EXPECT_EQ(thread_catalog(), catalog);  // built once
}

}  // namespace
}  // namespace velunda
