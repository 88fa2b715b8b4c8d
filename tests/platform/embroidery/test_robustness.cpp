// Every reader on truncated, mutated and random input: a library error or
// a pattern, never a crash, a hang or another exception type.
#include <gtest/gtest.h>

#include <random>

#include "embroidery/embroidery.hpp"
#include "embroidery/hus_compression.hpp"
#include "test_support.hpp"

namespace velunda::embroidery {
namespace {

// Only formats with a reader are exercised, because every test below calls read.
std::vector<std::string> reader_formats() {
    std::vector<std::string> out;
    for (const auto& f : supported_formats())
        if (f.reader) out.push_back(f.extension);
    return out;
}

// Returns false when something other than an EmbroideryError escaped.
bool survives(std::span<const std::uint8_t> data, const std::string& format) {
    try {
        // Any pattern returned must also survive bounds() and color_blocks(), so a malformed
        // result that throws later still counts as a failure.
        const Pattern p = read(data, format);
        // whatever came back must be usable
        (void)p.bounds();
        (void)p.color_blocks();
        return true;
    } catch (const EmbroideryError&) {
        return true;
    } catch (const std::exception& e) {
        // Any other std::exception is recorded with its dynamic type name, and the test fails.
        ADD_FAILURE() << format << ": " << typeid(e).name() << ": " << e.what();
        return false;
    }
}

// Seeds are all fixtures plus every sample except .tsv files. Each seed is fed to every reader, so
// most runs give a reader another format's bytes.
std::vector<std::vector<std::uint8_t>> seeds() {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& entry : std::filesystem::directory_iterator(testing::fixtures_dir()))
        out.push_back(testing::load(entry.path()));
    const auto samples = testing::samples_dir();
    if (std::filesystem::exists(samples))
        for (const auto& entry : std::filesystem::directory_iterator(samples))
            if (entry.path().extension() != ".tsv") out.push_back(testing::load(entry.path()));
    return out;
}

class Robustness : public ::testing::TestWithParam<std::string> {};

TEST_P(Robustness, EmptyInputIsRejectedOrEmpty) {
    const std::vector<std::uint8_t> empty;
    EXPECT_TRUE(survives(empty, GetParam()));
}

TEST_P(Robustness, TruncatedFilesOfEveryFormat) {
    const std::string fmt = GetParam();
    for (const auto& seed : seeds()) {
        // Example: a 6400-byte seed gives a step of 100, so the prefixes tried have lengths 0, 100
        // up to 6300. Seeds shorter than 64 bytes use a step of 1.
        const std::size_t step = std::max<std::size_t>(1, seed.size() / 64);
        for (std::size_t n = 0; n < seed.size(); n += step)
            ASSERT_TRUE(survives(std::span(seed.data(), n), fmt)) << "length " << n;
    }
}

TEST_P(Robustness, MutatedFiles) {
    const std::string fmt = GetParam();
    std::mt19937 rng(12345);
    for (auto seed : seeds()) {
        // Empty seeds are skipped because the distribution below needs size - 1 to be a valid
        // index.
        if (seed.empty()) continue;
        for (int round = 0; round < 20; ++round) {
            auto copy = seed;
            std::uniform_int_distribution<std::size_t> where(0, copy.size() - 1);
            // Each of the 20 rounds starts again from the seed and overwrites 8 random positions.
            // The fixed seed 12345 makes any failure reproducible.
            for (int k = 0; k < 8; ++k) copy[where(rng)] = static_cast<std::uint8_t>(rng());
            ASSERT_TRUE(survives(copy, fmt));
        }
    }
}

TEST_P(Robustness, RandomBytes) {
    const std::string fmt = GetParam();
    std::mt19937 rng(4242);
    for (int round = 0; round < 200; ++round) {
        // Lengths range from 0 to 2999 bytes, from the fixed seed 4242.
        std::vector<std::uint8_t> data(rng() % 3000);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        ASSERT_TRUE(survives(data, fmt));
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, Robustness, ::testing::ValuesIn(reader_formats()),
                         [](const auto& info) { return "fmt_" + info.param; });

TEST(HusCompression, StoredBlocksDecodeToTheInput) {
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{512}, std::size_t{70000}}) {
        std::vector<std::uint8_t> data(n);
        // The bytes follow i*7+3 truncated to 8 bits, so the data is not constant.
        for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
        const auto packed = hus_store(data);
        EXPECT_EQ(hus_decompress(packed, n), data) << n;
    }
}

TEST(HusCompression, OutputNeverExceedsTheCap) {
    std::vector<std::uint8_t> data(1000, 0x55);
    const auto packed = hus_store(data);
    // The second argument caps the output. Here 1000 stored bytes with a cap of 10 must decode to
    // exactly 10 bytes.
    EXPECT_EQ(hus_decompress(packed, 10).size(), 10u);
}

}  // namespace
}  // namespace velunda::embroidery
