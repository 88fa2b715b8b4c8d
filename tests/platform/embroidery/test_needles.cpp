// Needle formats (TBF, U01): needles are handed out by thread, so that
// every block is sewn with a needle that holds its colour.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "embroidery/embroidery.hpp"
#include "test_support.hpp"

namespace velunda::embroidery {
namespace {

// One short row per block, each block in the colour the sequence names.
Pattern blocks_in(const std::vector<std::uint32_t>& colours) {
    Pattern p;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        p.add_thread(testing::make_thread(colours[i], "", ""));
        if (i > 0) {
            p.add_command(Command::TRIM);
            p.add_command(Command::COLOR_CHANGE);
        }
        const double y = 20.0 * static_cast<double>(i);
        p.add_stitch_absolute(Command::JUMP, 0, y);
        for (double x : {0, 10, 20, 30}) p.add_stitch_absolute(Command::STITCH, x, y);
    }
    p.add_command(Command::END);
    return p;
}

std::vector<std::uint32_t> alternating(std::size_t blocks, std::size_t colours) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < blocks; ++i) out.push_back(0x101010u * static_cast<std::uint32_t>(1 + i % colours));
    return out;
}

// Sewn blocks of a pattern read back: thread and needle of each.
struct SewnBlock {
    std::uint32_t colour;
    int needle;
};
std::vector<SewnBlock> sewn_blocks(const Pattern& p) {
    std::vector<SewnBlock> out;
    for (const auto& b : p.color_blocks()) {
        int needle = 0;
        bool sewn = false;
        for (const auto& s : b.stitches) {
            if (s.command == Command::NEEDLE_SET) needle = s.needle;
            if (s.command == Command::STITCH) sewn = true;
        }
        if (sewn) out.push_back({b.thread.color, needle});
    }
    return out;
}

struct NeedleCase {
    const char* name;
    std::vector<std::uint32_t> colours;
};

class NeedleFormats : public ::testing::TestWithParam<NeedleCase> {};

// alt17: seventeen strokes alternating red and blue came back from TBF with
// blocks 16 and 17 in each other's colour.
TEST_P(NeedleFormats, TbfReadsEveryBlockBackInItsColour) {
    const auto& colours = GetParam().colours;
    const Pattern back = read(write_bytes(blocks_in(colours), "tbf"), "tbf");
    const auto blocks = sewn_blocks(back);
    ASSERT_EQ(blocks.size(), colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) EXPECT_EQ(blocks[i].colour, colours[i]) << "block " << i + 1;
    EXPECT_EQ(back.count(Command::STOP), 0u);  // no needle had to be re-threaded
}

// U01 stores no colours: a block's colour is its needle, so blocks of one
// thread share a needle and different threads never do.
TEST_P(NeedleFormats, U01GivesEachThreadItsOwnNeedle) {
    const auto& colours = GetParam().colours;
    const Pattern back = read(write_bytes(blocks_in(colours), "u01"), "u01");
    const auto blocks = sewn_blocks(back);
    ASSERT_EQ(blocks.size(), colours.size());
    std::map<std::uint32_t, int> needle_of;
    std::map<int, std::uint32_t> colour_of;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        ASSERT_GE(blocks[i].needle, 1);
        ASSERT_LE(blocks[i].needle, 15);
        EXPECT_EQ(needle_of.emplace(colours[i], blocks[i].needle).first->second, blocks[i].needle) << "block " << i + 1;
        EXPECT_EQ(colour_of.emplace(blocks[i].needle, colours[i]).first->second, colours[i]) << "block " << i + 1;
    }
    // read back, each needle has a stand-in colour of its own
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_EQ(blocks[i].colour == blocks[j].colour, colours[i] == colours[j]) << i + 1 << " / " << j + 1;
}

INSTANTIATE_TEST_SUITE_P(Blocks, NeedleFormats,
                         ::testing::Values(NeedleCase{"one", {0xED171F}}, NeedleCase{"fifteen", alternating(15, 15)},
                                           NeedleCase{"sixteen_alternating", alternating(16, 2)},
                                           NeedleCase{"seventeen_alternating", alternating(17, 2)},
                                           NeedleCase{"twenty_four_of_eight", alternating(24, 8)},
                                           NeedleCase{"forty_of_fifteen", alternating(40, 15)}),
                         [](const auto& info) { return std::string(info.param.name); });

// More threads than needles: replaying the needle records on a machine
// whose needles are threaded when first used, and re-threaded only where
// the file stops for it, must sew every block in its colour; and the
// needle re-threaded is the one needed again latest, which re-threads
// least often.
TEST(NeedleAssignment, MoreThreadsThanNeedlesRethreadAtAStopAndAsRarelyAsPossible) {
    // 1 2 3 1 4 1 2 on three needles: when 4 comes, thread 3 is never
    // needed again, so its needle is the one to re-thread (one stop); a
    // rotation or re-threading 2 would need two.
    const std::vector<std::uint32_t> colours{0x010101, 0x020202, 0x030303, 0x010101, 0x040404, 0x010101, 0x020202};
    WriteSettings s;
    s.needles = 3;
    const Pattern e = encode_for(blocks_in(colours), "u01", s);
    std::map<int, std::uint32_t> threaded;
    std::size_t block = 0, stops = 0;
    bool stopped = false;
    for (const auto& st : e.stitches) {
        if (st.command == Command::STOP) {
            stopped = true;
            ++stops;
        }
        if (st.command != Command::NEEDLE_SET) continue;
        ASSERT_LT(block, colours.size());
        ASSERT_GE(st.needle, 1);
        ASSERT_LE(st.needle, 3);
        const auto held = threaded.find(st.needle);
        if (held == threaded.end() || stopped) threaded[st.needle] = colours[block];
        EXPECT_EQ(threaded[st.needle], colours[block]) << "block " << block + 1;
        stopped = false;
        ++block;
    }
    EXPECT_EQ(block, colours.size());
    EXPECT_EQ(stops, 1u);
}

TEST(NeedleAssignment, NeedlesNamedByTheDesignAreKept) {
    Pattern p = blocks_in({0x010101, 0x020202});
    p.stitches.insert(p.stitches.begin(), Stitch{0, 0, Command::NEEDLE_SET, 7});
    const Pattern e = encode_for(p, "tbf");
    std::vector<int> needles;
    for (const auto& st : e.stitches)
        if (st.command == Command::NEEDLE_SET) needles.push_back(st.needle);
    EXPECT_EQ(needles, (std::vector<int>{7, 1}));
}

}  // namespace
}  // namespace velunda::embroidery
