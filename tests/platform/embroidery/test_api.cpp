// The format table, dispatch by extension and the pattern helpers.
#include <gtest/gtest.h>

#include <set>

#include "embroidery/embroidery.hpp"
#include "embroidery/palettes.hpp"
#include "test_support.hpp"

namespace velunda::embroidery {
namespace {

TEST(FormatTable, ListsEachFormatOnceWithReaderAndWriterFlags) {
    std::set<std::string> seen;
    for (const auto& f : supported_formats()) {
        // The set catches a duplicate extension. Each format needs a description and at least a
        // reader or a writer.
        EXPECT_TRUE(seen.insert(f.extension).second) << f.extension;
        EXPECT_FALSE(f.description.empty());
        EXPECT_TRUE(f.reader || f.writer);
    }
    for (const char* w : {"dst", "exp", "jef", "pes", "pec", "vp3", "xxx", "u01", "tbf", "tap", "csv", "txt", "json",
                          "col", "edr", "inf"}) {
        auto f = find_format(w);
        ASSERT_TRUE(f) << w;
        EXPECT_TRUE(f->reader && f->writer) << w;
    }
    for (const char* r : {"hus", "vip", "shv", "sew", "10o", "100", "ksm", "dsb", "dsz", "stx", "mit", "pcs"}) {
        auto f = find_format(r);
        ASSERT_TRUE(f) << r;
        EXPECT_TRUE(f->reader) << r;
        EXPECT_FALSE(f->writer) << r;
    }
    EXPECT_EQ(find_format("col")->category, "color");
    EXPECT_EQ(find_format("dst")->category, "embroidery");
    // find_format ignores case and returns the lowercase extension.
    EXPECT_EQ(find_format("DST")->extension, "dst");
}

TEST(FormatTable, UnknownFormatsAndMissingWritersAreReported) {
    // An unknown extension, or a write to a format without a writer, throws
    // UnsupportedFormatError; a missing file throws IoError.
    EXPECT_THROW(read(std::vector<std::uint8_t>{1, 2, 3}, "xyz"), UnsupportedFormatError);
    EXPECT_THROW(write_bytes(Pattern{}, "hus"), UnsupportedFormatError);
    EXPECT_THROW(read(std::string("/nonexistent/file.dst")), IoError);
    // extension_of lowercases what follows the last dot of the file name; dots in folder names
    // such as "a.b" do not count.
    EXPECT_EQ(extension_of("/a.b/c.PES"), "pes");
    EXPECT_EQ(extension_of("/a.b/noext"), "");
}

TEST(Pattern, ColourBlocksCarryTheirThreads) {
    Pattern p;
    p.add_thread(testing::make_thread(0x112233, "one", ""));
    // Relative stitches add to the previous position, giving (5,5) and then (10,5). The colour
    // change takes slot 2 in stitches, so index 3 is the last stitch.
    p.add_stitch_absolute(Command::STITCH, 0, 0);
    p.add_stitch_relative(Command::STITCH, 5, 5);
    p.add_command(Command::COLOR_CHANGE);
    p.add_stitch_relative(Command::STITCH, 5, 0);
    p.add_command(Command::END);
    EXPECT_EQ(p.stitches[1].x, 5);
    EXPECT_EQ(p.stitches[3].x, 10);
    EXPECT_EQ(p.stitches[3].y, 5);
    // The change splits the stitches into two blocks, but only one thread was added.
    const auto blocks = p.color_blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].thread.color, 0x112233u);
    EXPECT_EQ(blocks[1].thread, default_thread(1));  // stand-in for a missing thread
    EXPECT_EQ(p.count_color_changes(), 1);
    const Bounds b = p.bounds();
    EXPECT_EQ(b.max_x, 10);
    EXPECT_EQ(b.max_y, 5);
}

TEST(Thread, HexColourRoundTrip) {
    Thread t;
    // hex_color writes "#" and lowercase digits. parse_hex accepts upper case, an optional "#" and
    // the three-digit form, which doubles each digit ("f00" becomes 0xFF0000). A non-hex digit
    // gives an empty result.
    t.color = 0x0A55A3;
    EXPECT_EQ(t.hex_color(), "#0a55a3");
    EXPECT_EQ(Thread::parse_hex("#0A55A3"), 0x0A55A3u);
    EXPECT_EQ(Thread::parse_hex("f00"), 0xFF0000u);
    EXPECT_FALSE(Thread::parse_hex("#12345g"));
}

TEST(Palettes, MachineTablesHaveTheDocumentedSizesAndAnchors) {
    EXPECT_EQ(pec_palette().size(), 65u);
    EXPECT_EQ(pec_palette()[59].color, 0x095BA6u);  // Electric Blue
    EXPECT_EQ(jef_palette().size(), 79u);
    EXPECT_EQ(jef_palette()[1].color, 0x000000u);
    EXPECT_EQ(jef_palette()[78].color, 0xE3AC81u);
    EXPECT_EQ(hus_palette().size(), 29u);
    EXPECT_EQ(shv_palette().size(), 43u);
    // different consecutive threads never share an index
    std::vector<Thread> two{testing::make_thread(0xFF0000, "", ""), testing::make_thread(0xFE0101, "", "")};
    // The two colours differ by one step per channel, yet the two adjacent blocks must still get
    // different palette indices.
    const auto idx = palette_indices_for_blocks(pec_palette(), two, 1, 63);
    EXPECT_NE(idx[0], idx[1]);
}

}  // namespace
}  // namespace velunda::embroidery
