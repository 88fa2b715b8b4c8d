// Golden files and write/read round trips for every written format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "embroidery/embroidery.hpp"
#include "test_support.hpp"

namespace velunda::embroidery {
namespace {

using testing::golden_pattern;
using testing::load;
using testing::needle_points;

struct GoldenCase {
    const char* name;     // fixture file name
    const char* format;
    int pes_version;
};

const GoldenCase GOLDEN[] = {
    {"golden.dst", "dst", 6}, {"golden.tap", "tap", 6}, {"golden.exp", "exp", 6},   {"golden.jef", "jef", 6},
    {"golden.pes", "pes", 6}, {"golden_v1.pes", "pes", 1}, {"golden.pec", "pec", 6}, {"golden.vp3", "vp3", 6},
    {"golden.xxx", "xxx", 6}, {"golden.u01", "u01", 6}, {"golden.tbf", "tbf", 6},   {"golden.csv", "csv", 6},
    {"golden.txt", "txt", 6}, {"golden.json", "json", 6}, {"golden.col", "col", 6}, {"golden.edr", "edr", 6},
    {"golden.inf", "inf", 6},
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

// Each case writes golden_pattern() with only pes_version changed from the default settings, so
// golden.pes and golden_v1.pes come from the same design and differ only in that setting.
TEST_P(Golden, WriterOutputMatchesFixtureByteForByte) {
    const auto& c = GetParam();
    WriteSettings s;
    s.pes_version = c.pes_version;
    const auto bytes = write_bytes(golden_pattern(), c.format, s);
    const auto path = testing::fixtures_dir() / c.name;
    // If VELUNDA_UPDATE_GOLDEN is set to any value, the writer's output overwrites the fixture
    // before it is loaded. The comparison below then passes by construction, so use this only when
    // the new bytes are meant to become the reference.
    if (std::getenv("VELUNDA_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    const auto expected = load(path);
    // An empty load is reported as a missing fixture, with its path, before the size check can
    // turn it into a bare length mismatch.
    ASSERT_FALSE(expected.empty()) << "missing fixture " << path;
    // Sizes are compared first so that the byte loop never reads past the end of expected.
    ASSERT_EQ(bytes.size(), expected.size());
    // ASSERT stops at the first differing byte, so only one offset is reported instead of a
    // failure for every later byte.
    for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], expected[i]) << "first difference at byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Formats, Golden, ::testing::ValuesIn(GOLDEN),
                         [](const auto& info) {
                             // Test names are fixture names with every non-alphanumeric character
                             // replaced by '_'. For example, "golden_v1.pes" becomes
                             // "golden_v1_pes". Names must still be distinct after this mapping.
                             std::string n = info.param.name;
                             // The cast to unsigned char keeps isalnum defined for bytes above
                             // 127.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Round trips: the needle penetrations come back where they were written
// (PEC-based files and VP3 move the origin, so compare relative to the
// first stitch), with the expected colour blocks.
struct RoundTrip {
    const char* format;
    bool relative;     // origin not preserved by the format
    std::size_t blocks;  // colour blocks after reading: without a thread table a stop reads as a change
    // Every current entry sets this to true, so the TRIM check runs for all formats in the table.
    bool keeps_trim;
};

// Only dst, tap and exp expect three colour blocks. The other formats expect two.
const RoundTrip ROUND_TRIPS[] = {
    {"dst", false, 3, true}, {"tap", false, 3, true}, {"exp", false, 3, true},  {"jef", false, 2, true},
    {"pes", true, 2, true},  {"pec", true, 2, true},  {"vp3", true, 2, true},   {"xxx", false, 2, true},
    {"u01", false, 2, true}, {"tbf", false, 2, true}, {"csv", false, 2, true},  {"txt", false, 2, true},
    {"json", false, 2, true},
};

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, StitchesAndBlocksSurvive) {
    const auto& c = GetParam();
    const Pattern original = golden_pattern();
    // Unlike the golden test, this writes with default WriteSettings.
    const Pattern back = read(write_bytes(original, c.format), c.format);
    const auto want = needle_points(original);
    const auto got = needle_points(back);
    ASSERT_EQ(got.size(), want.size());
    // Worked example for a relative format: if want[0] is (3, 4) and got[0] is (-47, -46), then ox
    // = oy = -50. Every read point is shifted by +50 before comparison. For formats that keep the
    // origin, the offset is 0.
    const double ox = c.relative ? got[0].x - want[0].x : 0, oy = c.relative ? got[0].y - want[0].y : 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        // The 1.0 tolerance absorbs rounding to each format's coordinate unit.
        EXPECT_NEAR(got[i].x - ox, want[i].x, 1.0) << "stitch " << i;
        EXPECT_NEAR(got[i].y - oy, want[i].y, 1.0) << "stitch " << i;
    }
    EXPECT_EQ(back.color_blocks().size(), c.blocks);
    if (c.keeps_trim) {
        EXPECT_GE(back.count(Command::TRIM), 1u);
    }
    // Emptiness is checked before back(), which would be undefined on an empty vector.
    ASSERT_FALSE(back.stitches.empty());
    EXPECT_EQ(back.stitches.back().command, Command::END);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest, ::testing::ValuesIn(ROUND_TRIPS),
                         [](const auto& info) { return std::string(info.param.format); });

TEST(RoundTrip, ThreadColoursSurviveInFormatsThatStoreRgb) {
    // Each listed format must return the exact 24-bit RGB of the first two threads. pec and jef
    // are absent because they map threads to machine palettes, which the next test covers.
    for (const char* fmt : {"pes", "vp3", "xxx", "tbf", "csv", "json", "col", "edr", "inf"}) {
        const Pattern back = read(write_bytes(golden_pattern(), fmt), fmt);
        ASSERT_GE(back.threads.size(), 2u) << fmt;
        EXPECT_EQ(back.threads[0].color, 0xED171Fu) << fmt;
        EXPECT_EQ(back.threads[1].color, 0x0A55A3u) << fmt;
    }
}

TEST(RoundTrip, PaletteFormatsPickTheNearestMachineColour) {
    // red and blue are exact entries of the PEC palette (5 and 2)
    const Pattern pec = read(write_bytes(golden_pattern(), "pec"), "pec");
    ASSERT_EQ(pec.threads.size(), 2u);
    EXPECT_EQ(pec.threads[0].color, 0xED171Fu);
    EXPECT_EQ(pec.threads[1].color, 0x0A55A3u);
    // the stop was written as a change to the same palette entry
    EXPECT_EQ(pec.count(Command::STOP), 1u);
    const Pattern jef = read(write_bytes(golden_pattern(), "jef"), "jef");
    ASSERT_EQ(jef.threads.size(), 2u);
    EXPECT_EQ(jef.count(Command::STOP), 1u);
    // Only rough bounds are checked for jef because the exact entry chosen from the Janome table
    // is not asserted.
    EXPECT_GT(jef.threads[0].red(), 200);  // a red from the Janome table
    EXPECT_LT(jef.threads[0].green(), 80);
}

TEST(RoundTrip, TextFormatsKeepNameAndNeedles) {
    Pattern p;
    // The quote and comma in the name exercise quoting in both the csv and json writers.
    p.metadata["name"] = "a \"quoted\", name";
    p.add_needle_set(4);
    p.add_stitch_absolute(Command::STITCH, 1.5, -2.25);
    p.add_command(Command::END);
    WriteSettings raw;
    // With encode off, the NEEDLE_SET added first is expected back as stitch 0, carrying needle 4.
    raw.encode = false;
    for (const char* fmt : {"csv", "json"}) {
        const Pattern back = read(write_bytes(p, fmt, raw), fmt);
        EXPECT_EQ(back.get_metadata("name"), p.get_metadata("name")) << fmt;
        ASSERT_GE(back.stitches.size(), 2u);
        EXPECT_EQ(back.stitches[0].command, Command::NEEDLE_SET);
        EXPECT_EQ(back.stitches[0].needle, 4) << fmt;
    }
}

TEST(RoundTrip, TrimRightBeforeAStitchKeepsTheNeedlePenetration) {
    Pattern p;
    p.add_stitch_absolute(Command::STITCH, 0, 0);
    p.add_stitch_absolute(Command::STITCH, 10, 0);
    p.add_command(Command::TRIM);
    // This stitch repeats (10, 0) right after the trim. Expecting four needle points means the
    // writers must not drop it as a zero-length move.
    p.add_stitch_absolute(Command::STITCH, 10, 0);
    p.add_stitch_absolute(Command::STITCH, 20, 0);
    p.add_command(Command::END);
    for (const char* fmt : {"pec", "exp", "jef", "xxx", "u01", "tbf", "vp3", "dst"}) {
        const Pattern back = read(write_bytes(p, fmt), fmt);
        EXPECT_EQ(needle_points(back).size(), 4u) << fmt;
        EXPECT_GE(back.count(Command::TRIM), 1u) << fmt;  // VP3 also trims at the very end
    }
}

TEST(Read, DstExtendedHeaderThreadsAreRead) {
    auto bytes = write_bytes(golden_pattern(), "dst");
    const std::string tc = "TC:#0a55a3,Blue,2\r";
    // The TC entry is patched into the written header at offset 124, with a 0x1A byte after it.
    // The reader must return exactly this one thread, with colour, description and catalog number
    // split at the commas.
    std::copy(tc.begin(), tc.end(), bytes.begin() + 124);  // after PD:, before the padding
    bytes[124 + tc.size()] = 0x1A;
    const Pattern p = read(bytes, "dst");
    ASSERT_EQ(p.threads.size(), 1u);
    EXPECT_EQ(p.threads[0].color, 0x0A55A3u);
    EXPECT_EQ(p.threads[0].description, "Blue");
    EXPECT_EQ(p.threads[0].catalog_number, "2");
}

TEST(Write, EncodeOffRejectsMovesBeyondTheFormatLimit) {
    Pattern p;
    // A single move of 500 units from the origin is used. With encode off, dst and exp must throw
    // FormatError instead of writing it.
    p.add_stitch_absolute(Command::STITCH, 500, 0);
    WriteSettings raw;
    raw.encode = false;
    EXPECT_THROW(write_bytes(p, "dst", raw), FormatError);
    EXPECT_THROW(write_bytes(p, "exp", raw), FormatError);
}

TEST(Write, StreamAndPathGiveTheSameBytes) {
    const auto dir = std::filesystem::temp_directory_path() / "velunda_embroidery_test";
    std::filesystem::create_directories(dir);
    // The upper-case ".DST" extension must still select the dst writer, since the bytes are
    // compared with an explicit "dst" stream write.
    const auto path = dir / "out.DST";
    write(golden_pattern(), path.string());
    std::ostringstream ss;
    write(golden_pattern(), ss, "dst");
    const auto file = load(path);
    EXPECT_EQ(std::string(file.begin(), file.end()), ss.str());
    std::filesystem::remove_all(dir);
}

TEST(Write, UnwritablePathIsAnIoErrorWithTheSystemText) {
    try {
        // The IoError message must carry the operating system's error text for the missing
        // directory.
        write(golden_pattern(), std::string("/nonexistent-dir/x/out.dst"));
        FAIL() << "expected IoError";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
    }
}

TEST(Write, SettingsMapReachesTheEncoder) {
    // Worked example: (0, 0) becomes ((0+10)*2, (0+20)*2) = (20, 40) and (5, 0) gets x = 30. So
    // the translation is applied before the scale; scaling first would give (10, 20).
    SettingsMap m{{"translate", std::pair<double, double>{10, 20}}, {"scale", std::pair<double, double>{2, 2}}};
    const auto dir = std::filesystem::temp_directory_path() / "velunda_embroidery_map";
    std::filesystem::create_directories(dir);
    Pattern p;
    p.add_stitch_absolute(Command::STITCH, 0, 0);
    p.add_stitch_absolute(Command::STITCH, 5, 0);
    write(p, (dir / "a.csv").string(), m);
    // No format is passed here, so the reader is chosen from the ".csv" extension.
    const Pattern back = read((dir / "a.csv").string());
    const auto pts = needle_points(back);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_DOUBLE_EQ(pts[0].x, 20);
    EXPECT_DOUBLE_EQ(pts[0].y, 40);
    EXPECT_DOUBLE_EQ(pts[1].x, 30);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velunda::embroidery
