// Readers on real files saved by commercial digitizing software.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "embroidery/embroidery.hpp"
#include "test_support.hpp"

namespace velunda::embroidery {
namespace {

// One row of expectations for the parametrized reader test below. Every check except the stitch
// range is skipped when its field is 0, so a row can test only what is known for that file.
struct SampleCase {
    // This is the file name inside samples_dir(). The text after its "__" also becomes the
    // generated test name.
    const char* file;
    // Both bounds are inclusive, through EXPECT_GE and EXPECT_LE. Colour-only files such as .col,
    // .edr and .inf use 0 and 0, so they must yield no STITCH records at all.
    std::size_t min_stitches, max_stitches;
    std::size_t blocks;     // colour blocks (needle blocks for needle formats); 0 = do not check
    std::size_t threads;    // 0 = do not check
    // Width and height are skipped separately. The SEW row checks only its height because its
    // width is 0.
    double width, height;   // design extents in 0.1 mm; 0 = do not check
};

// The "scene" files are all one 115 x 112.6 mm, three-colour design.
const SampleCase SAMPLES[] = {
    {"embroidepy__scene-wilcom.DST", 120, 135, 3, 0, 1150, 1126},
    {"embroidepy__scene-me.dst", 120, 135, 3, 0, 1150, 1126},
    {"embroidepy__scene-premier.dst", 120, 135, 3, 0, 1150, 1125},
    {"embroidepy__scene-ew.DST.dst", 120, 135, 3, 0, 1150, 1126},
    {"embroidermodder__Star.DST", 2000, 3000, 2, 0, 0, 0},
    {"embroidepy__scene-wilcom.TAP", 120, 135, 3, 0, 1150, 1126},
    {"embroidepy__scene-wilcom.EXP", 120, 135, 3, 0, 1150, 1126},
    {"embroidepy__scene-me.exp", 120, 135, 3, 0, 1150, 1126},
    {"embroidepy__scene-premier.exp", 120, 135, 3, 0, 1150, 1125},
    {"embroidepy__scene-ew.exp", 120, 135, 3, 0, 1150, 1126},
    {"embroidepy__scene-wilcom.STX", 120, 135, 3, 0, 1150, 1126},
    {"embroidepy__scene-me.jef", 120, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-premier.jef", 120, 135, 3, 3, 1150, 1125},
    {"embroidepy__scene-ew.jef", 120, 135, 3, 3, 1150, 1126},
    {"embroidermodder__Star.JEF", 2000, 3000, 2, 2, 0, 0},
    {"embroidepy__scene-brother-v1.pes", 115, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-brother-v6.pes", 115, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-wilcom-v1.PES", 120, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-wilcom-v6.PES", 120, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-wilcom.PEC", 120, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-me.pec", 120, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-premier.pec", 120, 135, 3, 3, 1150, 1125},
    {"embroidepy__scene-ew.pec", 120, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-wilcom.VP3", 120, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-premier.vp3", 120, 135, 3, 3, 1150, 1125},
    {"embroidepy__scene-me.vp3", 120, 135, 3, 3, 1150, 1126},  // five blocks, two of them stops
    {"embroidepy__scene-wilcom-c.XXX", 120, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-premier.xxx", 120, 135, 3, 3, 1150, 1125},
    {"embroidepy__scene-me-s.xxx", 120, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-wilcom.U01", 120, 135, 3, 0, 1150, 1126},
    {"embroidepy__scene-me.U01", 120, 135, 3, 0, 1150, 1126},
    {"embroidepy__scene-wilcom.DSB", 120, 135, 3, 0, 1150, 1126},
    {"embroidepy__scene-wilcom.DSZ", 120, 135, 3, 0, 1150, 1126},
    {"embroidepy__SCENE-WILCOM.TBF", 120, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-wilcom.HUS", 120, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-premier.hus", 120, 135, 3, 3, 1150, 1125},
    {"embroidepy__scene-wilcom.VIP", 120, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-premier.vip", 120, 135, 3, 3, 1150, 1125},
    {"embroidepy__scene-wilcom.SHV", 120, 135, 3, 3, 1150, 1126},
    {"embroidepy__scene-wilcom.SEW", 120, 135, 3, 3, 0, 1126},
    {"embroidepy__scene-wilcom.10O", 120, 135, 3, 0, 1150, 1126},
    {"embroidepy__scene-premier.10o", 120, 135, 3, 0, 1150, 1125},
    {"embroidepy__scene-wilcom.KSM", 110, 135, 3, 0, 1150, 1126},
    {"embroidepy__scene-wilcom.PCS", 120, 135, 3, 3, 1150, 1163},
    {"embroidepy__scene-premier.pcs", 120, 135, 3, 3, 1150, 1125},
    {"embroidermodder__Star.100", 2000, 3000, 2, 0, 0, 0},
    {"embroidepy__scene.csv", 120, 135, 0, 0, 1150, 1126},
    {"embroidepy__scene-wilcom.col", 0, 0, 0, 3, 0, 0},
    {"embroidepy__scene-ew.DST.edr", 0, 0, 0, 3, 0, 0},
    {"embroidepy__scene-me.inf", 0, 0, 0, 3, 0, 0},
    {"embroidepy__scene-ew-+.inf", 0, 0, 0, 3, 0, 0},
};

// An empty fixture whose only job is to carry SampleCase into TEST_P and INSTANTIATE_TEST_SUITE_P.
class Samples : public ::testing::TestWithParam<SampleCase> {};

// Reads each sample through the path-only read(), with no format string, unlike the header tests
// further down. It then checks stitch count, sewn blocks, thread count and needle-point extents
// against the row.
TEST_P(Samples, ReadsPlausibly) {
    const auto& c = GetParam();
    const auto path = testing::samples_dir() / c.file;
    // The samples live in a shared folder, not with the tests. When that folder is missing the
    // case is skipped, not failed.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "samples folder not available";
    const Pattern p = read(path.string());
    // Only STITCH records count here. Jumps, trims, stops and colour changes do not.
    const auto stitches = p.count(Command::STITCH);
    EXPECT_GE(stitches, c.min_stitches);
    EXPECT_LE(stitches, c.max_stitches);
    if (c.blocks) {
        // count sewn blocks only
        std::size_t sewn = 0;
        // A block counts once if it holds at least one STITCH, and the break stops at the first
        // one. Blocks made only of stops or jumps are not counted, which is why the me.vp3 row,
        // with five blocks of which two are stops, expects 3.
        for (const auto& b : p.color_blocks())
            for (const auto& s : b.stitches)
                if (s.command == Command::STITCH) {
                    ++sewn;
                    break;
                }
        EXPECT_EQ(sewn, c.blocks);
    }
    if (c.threads) {
        // The thread list must have exactly this size. Its size is not compared with the number of
        // blocks.
        EXPECT_EQ(p.threads.size(), c.threads);
    }
    // extents from the stitches, not from jumps that wander outside
    if (c.width || c.height) {
        // Copies only STITCH records into a fresh Pattern so that bounds() measures needle points
        // alone.
        Pattern sewn_only;
        for (const auto& s : p.stitches)
            if (s.command == Command::STITCH) sewn_only.stitches.push_back(s);
        const Bounds b = sewn_only.bounds();
        if (c.width) {
            // The tolerance is 3 units of 0.1 mm. A row with 1150 accepts widths from 1147 to
            // 1153.
            EXPECT_NEAR(b.width(), c.width, 3);
        }
        if (c.height) {
            EXPECT_NEAR(b.height(), c.height, 3);
        }
    }
}

// Builds each test name from the file name. The "source__" prefix is dropped and every
// non-alphanumeric character becomes '_', as gtest names allow only letters, digits and
// underscores. For example, "embroidepy__scene-ew.DST.dst" becomes "scene_ew_DST_dst". Names must
// still differ after this mapping.
INSTANTIATE_TEST_SUITE_P(Files, Samples, ::testing::ValuesIn(SAMPLES), [](const auto& info) {
    std::string n = info.param.file;
    // If a name had no "__", find would return npos, and npos + 2 wraps to 1, so only the first
    // character would be dropped.
    n = n.substr(n.find("__") + 2);
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// Header values that the format stores must match what the records say.
int dst_field(const std::vector<std::uint8_t>& bytes, const std::string& key) {
    // The DST text header is taken as the first 512 bytes. The buffer must hold at least that
    // many.
    const std::string header(bytes.begin(), bytes.begin() + 512);
    // The key includes its sign, for example "+X", so "+X:" is searched for. A key that is absent
    // would give npos.
    const auto at = header.find(key + ":");
    // The value starts 3 characters after the key, past two key characters and the colon, and runs
    // to the next carriage return. For example, "+X:  123\r" yields "  123".
    std::string v = header.substr(at + 3, header.find('\r', at) - at - 3);
    // Padding spaces are removed so stoi sees only the sign and digits, for example "  123"
    // becomes "123".
    v.erase(std::remove(v.begin(), v.end(), ' '), v.end());
    // std::stoi throws if the field holds no digits, which fails the test with an exception.
    return std::stoi(v);
}

// This test uses the bounds of all records, jumps included, unlike the parametrized test. The
// header's +Y pairs with -min_y and -Y with max_y, so its y axis runs opposite to the reader's.
TEST(SampleHeaders, DstExtentsMatchTheRecords) {
    for (const char* f : {"embroidepy__scene-wilcom.DST", "embroidepy__scene-me.dst", "embroidepy__scene-premier.dst",
                          "embroidermodder__Star.DST"}) {
        const auto path = testing::samples_dir() / f;
        // A missing file skips the whole test at the first name in the loop. Files after it are
        // not checked.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "samples folder not available";
        const auto bytes = testing::load(path);
        // The format is named explicitly, so the bytes are parsed as DST whatever the file
        // extension.
        const Pattern p = read(bytes, "dst");
        Bounds b = p.bounds();
        EXPECT_NEAR(b.max_x, dst_field(bytes, "+X"), 1) << f;
        EXPECT_NEAR(-b.min_x, dst_field(bytes, "-X"), 1) << f;
        EXPECT_NEAR(-b.min_y, dst_field(bytes, "+Y"), 1) << f;
        EXPECT_NEAR(b.max_y, dst_field(bytes, "-Y"), 1) << f;
    }
}

TEST(SampleHeaders, PecWidthAndHeightMatchTheRecords) {
    for (const char* f : {"embroidepy__scene-wilcom.PEC", "embroidepy__scene-premier.pec"}) {
        const auto path = testing::samples_dir() / f;
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "samples folder not available";
        const auto bytes = testing::load(path);
        const Pattern p = read(bytes, "pec");
        const Bounds b = p.bounds();
        // Width and height are read as unsigned little-endian 16-bit values at bytes 528 and 530.
        // Each must be within 1 unit of the bounds of all records.
        EXPECT_NEAR(b.width(), bytes[8 + 520] | (bytes[8 + 521] << 8), 1) << f;
        EXPECT_NEAR(b.height(), bytes[8 + 522] | (bytes[8 + 523] << 8), 1) << f;
    }
}

// Assembles a little-endian 16-bit value and reinterprets it as signed. Bytes FF FF give -1, not
// 65535.
int s16(const std::vector<std::uint8_t>& b, std::size_t at) { return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8)); }
// Assembles a little-endian 32-bit value, read as signed.
int s32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is widened to uint32 before the 24-bit shift. Shifting a promoted int byte of
    // 0x80 or more that far would overflow a signed int.
    return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24));
}

// {file, format, min_x, min_y, max_x, max_y} as the header states them, in
// the reader's y-down terms.
TEST(SampleHeaders, U01JefAndXxxExtentsMatchTheRecords) {
    // Pairs each file with the format string passed to read(bytes, format). The format string also
    // selects which header layout is checked.
    struct Case {
        const char* file;
        const char* format;
    };
    for (const Case& c : {Case{"embroidepy__scene-wilcom.U01", "u01"}, Case{"embroidepy__scene-me.U01", "u01"},
                          Case{"embroidepy__scene-me.jef", "jef"}, Case{"embroidepy__scene-premier.jef", "jef"},
                          Case{"embroidepy__scene-wilcom-c.XXX", "xxx"}, Case{"embroidepy__scene-me-s.xxx", "xxx"}}) {
        const auto path = testing::samples_dir() / c.file;
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "samples folder not available";
        const auto bytes = testing::load(path);
        const Pattern p = read(bytes, c.format);
        // Keeps only STITCH records, as the parametrized test does, so that jumps do not widen the
        // bounds.
        Pattern sewn;
        for (const auto& s : p.stitches)
            if (s.command == Command::STITCH) sewn.stitches.push_back(s);
        const Bounds b = sewn.bounds();
        const std::string fmt = c.format;
        if (fmt == "u01") {
            // The U01 header holds four signed 16-bit values at 0x80, 0x82, 0x84 and 0x86. They
            // pair with min_x, -max_y, max_x and -min_y.
            EXPECT_NEAR(b.min_x, s16(bytes, 0x80), 1) << c.file;
            EXPECT_NEAR(-b.max_y, s16(bytes, 0x82), 1) << c.file;
            EXPECT_NEAR(b.max_x, s16(bytes, 0x84), 1) << c.file;
            EXPECT_NEAR(-b.min_y, s16(bytes, 0x86), 1) << c.file;
        } else if (fmt == "jef") {
            // The JEF header stores extents as distances from the origin. Its four 32-bit fields
            // match -min_x, -min_y, max_x and max_y.
            EXPECT_NEAR(-b.min_x, s32(bytes, 0x24), 1) << c.file;
            EXPECT_NEAR(-b.min_y, s32(bytes, 0x28), 1) << c.file;
            EXPECT_NEAR(b.max_x, s32(bytes, 0x2C), 1) << c.file;
            EXPECT_NEAR(b.max_y, s32(bytes, 0x30), 1) << c.file;
        } else {
            // The XXX header stores only a size, read as 16-bit values at the odd offsets 0x2D and
            // 0x2F.
            EXPECT_NEAR(b.width(), s16(bytes, 0x2D), 1) << c.file;
            EXPECT_NEAR(b.height(), s16(bytes, 0x2F), 1) << c.file;
        }
    }
}

// Reads the same design from DST and from PES and compares their needle points one by one.
TEST(SampleHeaders, SameDesignReadsTheSameFromDstAndPes) {
    const auto dst = testing::samples_dir() / "embroidepy__scene-wilcom.DST";
    const auto pes = testing::samples_dir() / "embroidepy__scene-wilcom-v1.PES";
    // Only the DST path is checked before skipping. The PES file is read as if it came with it.
    if (!std::filesystem::exists(dst)) GTEST_SKIP() << "samples folder not available";
    const auto a = testing::needle_points(read(dst.string()));
    const auto b = testing::needle_points(read(pes.string()));
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    // PEC has its origin at the top-left corner: compare shapes
    const double ox = b.front().x - a.front().x, oy = b.front().y - a.front().y;
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t close = 0;
    // Points are paired by index up to the shorter length. A pair counts as close when both axes
    // agree within 1 unit after the shift.
    for (std::size_t i = 0; i < n; ++i)
        if (std::abs(b[i].x - ox - a[i].x) <= 1 && std::abs(b[i].y - oy - a[i].y) <= 1) ++close;
    // More than 90 % of the pairs must be close. With n = 125, n * 9 / 10 is 112 in integer
    // division, so at least 113 pairs must match.
    EXPECT_GT(close, n * 9 / 10);
}

TEST(SampleHeaders, TbfTrimsAtEveryNeedleChangeLikeItsSiblings) {
    // Tajima's software marks a trim with a 0x90 record that does not move:
    // after each needle change, where the same design's other formats cut
    // the thread, and before other moves (one more in this design).
    const auto tbf = testing::samples_dir() / "embroidepy__SCENE-WILCOM.TBF";
    // The TBF is read through the path-only read().
    if (!std::filesystem::exists(tbf)) GTEST_SKIP() << "samples folder not available";
    const Pattern p = read(tbf.string());
    std::size_t changes = 0, cut_changes = 0, trims = 0;
    // sewn becomes true after the first STITCH. changed marks a needle change that no stitch has
    // yet followed.
    bool sewn = false, changed = false;
    for (const auto& s : p.stitches) {
        // Needle sets before any stitch are the initial needle choice and are not counted.
        if (s.command == Command::NEEDLE_SET && sewn) {
            ++changes;
            changed = true;
        } else if (s.command == Command::TRIM && sewn) {
            ++trims;
            // A trim counts as cutting a change only if no stitch came between the change and the
            // trim.
            if (changed) ++cut_changes;
            changed = false;
        } else if (s.command == Command::STITCH) {
            sewn = true;
            // A stitch after a needle change clears changed, so a later trim is not credited to
            // that change.
            changed = false;
        }
    }
    // The test expects two changes after sewing starts, each cut, and four trims in all.
    EXPECT_EQ(changes, 2u);
    EXPECT_EQ(cut_changes, changes);
    EXPECT_EQ(trims, 4u);  // and a run of jumps after sewing cuts, as in DST
    // The jumps that follow trims stay in the pattern. The test expects 18 in total.
    EXPECT_EQ(p.count(Command::JUMP), 1u + 5u + 4u + 4u + 4u);  // the moves themselves stay jumps
}

// Stitches sewn between two cuts of the thread (a trim or a new needle).
std::vector<std::size_t> runs_between_cuts(const Pattern& p) {
    // Starts with one open counter. Every cut closes it only if it holds stitches.
    std::vector<std::size_t> runs{0};
    for (const auto& s : p.stitches) {
        if (s.command == Command::STITCH) ++runs.back();
        const bool cut = s.command == Command::TRIM || s.command == Command::NEEDLE_SET ||
                         s.command == Command::COLOR_CHANGE;
        // A new counter opens only when the current one is non-zero, so back-to-back cuts and cuts
        // before the first stitch add no zero entries. For example, STITCH STITCH TRIM
        // COLOR_CHANGE STITCH gives {2, 1}.
        if (cut && runs.back() > 0) runs.push_back(0);
    }
    // Drops the empty counter left by a final cut. A pattern without stitches therefore returns an
    // empty vector.
    if (runs.back() == 0) runs.pop_back();
    return runs;
}

// The TBF's middle block moves on with four plain jumps where its siblings
// cut the thread; read as one run it drew a 52 mm stitch across the design.
TEST(SampleHeaders, TbfCutsTheThreadWhereItsSiblingsDo) {
    const auto dir = testing::samples_dir();
    if (!std::filesystem::exists(dir / "embroidepy__SCENE-WILCOM.TBF")) GTEST_SKIP() << "samples folder not available";
    // This is the per-run stitch count of the TBF, taken in order.
    const auto tbf = runs_between_cuts(read((dir / "embroidepy__SCENE-WILCOM.TBF").string()));
    // DST and U01 must match the TBF run for run, in both count and length.
    for (const char* sibling : {"embroidepy__scene-wilcom.DST", "embroidepy__scene-wilcom.U01"})
        EXPECT_EQ(tbf, runs_between_cuts(read((dir / sibling).string()))) << sibling;
    // EXP and PES put one more needle point at the start of each run
    for (const char* sibling : {"embroidepy__scene-wilcom.EXP", "embroidepy__scene-wilcom-v6.PES"})
        EXPECT_EQ(tbf.size(), runs_between_cuts(read((dir / sibling).string())).size()) << sibling;
    EXPECT_EQ(tbf.size(), 5u);  // 3 blocks, the middle one cut twice
}

TEST(SampleHeaders, VipColoursDecryptToThePesColours) {
    const auto vip = testing::samples_dir() / "embroidepy__scene-wilcom.VIP";
    if (!std::filesystem::exists(vip)) GTEST_SKIP() << "samples folder not available";
    const Pattern p = read(vip.string());
    ASSERT_EQ(p.threads.size(), 3u);
    // Exact 24-bit RGB values are expected, in the pattern's thread order.
    EXPECT_EQ(p.threads[0].color, 0x095BA6u);
    EXPECT_EQ(p.threads[1].color, 0x4E2990u);
    EXPECT_EQ(p.threads[2].color, 0xF64A8Au);
}

}  // namespace
}  // namespace velunda::embroidery
