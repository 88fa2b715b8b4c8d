// What is not a design, or no longer the whole design, is refused rather
// than read as stitches: formats without a signature against files of
// other kinds, and every real sample cut short.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "embroidery/embroidery.hpp"
#include "test_support.hpp"

namespace velunda::embroidery {
namespace {

const char* const UNSIGNED_FORMATS[] = {"exp", "10o", "xxx", "tbf", "ksm", "100",
                                        "u01", "tap", "dst", "dsb", "pcs", "dsz"};

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

struct Foreign {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

std::vector<Foreign> foreign_files() {
    std::vector<Foreign> out;
    out.push_back({"zeros", std::vector<std::uint8_t>(4096, 0)});
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" "
        "height=\"100mm\" viewBox=\"0 0 100 100\">\n";
    while (svg.size() < 3000) svg += "  <path d=\"M 10,10 L 90,10 L 90,90 Z\" style=\"fill:none;stroke:#ff0000\" />\n";
    svg += "</svg>\n";
    out.push_back({"svg", bytes_of(svg)});
    std::string csv = "\"#\",\"[THREAD_NUMBER]\",\"[RED]\",\"[GREEN]\",\"[BLUE]\"\n";
    while (csv.size() < 2000) csv += "\"*\",\"1\",\"255\",\"0\",\"0\"\n";
    out.push_back({"text_table", bytes_of(csv)});
    std::mt19937 rng(20261218);
    std::vector<std::uint8_t> noise(4096);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    out.push_back({"random", noise});
    // compressed data looks random after a short header
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int i = 0; i < 3000; ++i) png.push_back(static_cast<std::uint8_t>(rng()));
    out.push_back({"png", png});
    return out;
}

TEST(Refusal, FilesOfOtherKindsAreNotReadAsDesigns) {
    for (const auto& file : foreign_files())
        for (const char* format : UNSIGNED_FORMATS) {
            try {
                const Pattern p = read(file.bytes, format);
                ADD_FAILURE() << file.name << " read as " << format << ": " << p.count(Command::STITCH) << " stitches";
            } catch (const FormatError&) {
            }
        }
}

TEST(Refusal, ZeroBytesNamedTbf) {
    const auto path = std::filesystem::path(VELUNDA_SHARED_DIR) / "fixtures" / "quality" / "zeros.tbf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "shared fixtures not available";
    EXPECT_THROW(read(path.string()), FormatError);
}

// An unknown control code is an error, not a stitch.
TEST(Refusal, UnknownControlCodes) {
    struct Case {
        const char* format;
        std::size_t at;  // offset of a record's control byte in a written file
        std::uint8_t code;
    };
    Pattern p;
    p.add_thread(testing::make_thread(0xFF0000, "", ""));
    for (double x : {0, 10, 20, 30, 40}) p.add_stitch_absolute(Command::STITCH, x, 0);
    p.add_command(Command::END);
    const Case cases[] = {
        {"tbf", 0x600 + 3 * 3 + 2, 0x83},  // record 3 of the stream
        {"u01", 0x100 + 3 * 3, 0x9C},
        {"dst", 512 + 3 * 3 + 2, 0x00},
    };
    for (const auto& c : cases) {
        auto bytes = write_bytes(p, c.format);
        EXPECT_NO_THROW(read(bytes, c.format)) << c.format;
        ASSERT_LT(c.at, bytes.size());
        bytes[c.at] = c.code;
        EXPECT_THROW(read(bytes, c.format), FormatError) << c.format;
    }
}

// Formats whose header declares a count or a length, or whose records end
// with an end record: a cut-off file is refused, never read as a smaller
// design. (EXP, TAP and the Toyota formats have neither and are left out.)
TEST(Refusal, EveryRealSampleCutShortIsRefusedOrReadWhole) {
    const auto samples = testing::samples_dir();
    if (!std::filesystem::exists(samples)) GTEST_SKIP() << "samples folder not available";
    const std::vector<std::string> checked{"pes", "pec", "jef", "dst", "xxx", "tbf", "u01", "dsb", "dsz", "vp3"};
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        const std::string format = extension_of(entry.path().string());
        if (std::find(checked.begin(), checked.end(), format) == checked.end()) continue;
        ++files;
        const auto bytes = testing::load(entry.path());
        const auto whole = testing::needle_points(read(bytes, format));
        for (int percent : {50, 80, 95, 99}) {
            const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * percent / 100));
            try {
                const auto part = testing::needle_points(read(cut, format));
                EXPECT_EQ(part.size(), whole.size()) << entry.path().filename() << " cut to " << percent << " %";
            } catch (const FormatError&) {
            }
        }
    }
    EXPECT_GE(files, 20u);
}

TEST(Refusal, CutOffMessageSaysHowMuchIsMissing) {
    const auto bytes = write_bytes(testing::golden_pattern(), "dst");
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 512 + 3 * 10);
    try {
        read(cut, "dst");
        FAIL() << "a cut-off DST was read";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("records its header declares are missing"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace velunda::embroidery
