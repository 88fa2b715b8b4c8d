// Shared fixtures for the embroidery library tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "embroidery/embroidery.hpp"

namespace velunda::embroidery::testing {

// VELUNDA_TEST_DIR and VELUNDA_SHARED_DIR must be defined when compiling. The fixtures sit under
// the test directory and the samples under the shared one.
inline std::filesystem::path fixtures_dir() { return std::filesystem::path(VELUNDA_TEST_DIR) / "fixtures"; }
inline std::filesystem::path samples_dir() { return std::filesystem::path(VELUNDA_SHARED_DIR) / "samples"; }

// Reads the whole file as raw bytes.
inline std::vector<std::uint8_t> load(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an exception.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Builds a Thread with the given colour, description and catalog number. The brand is always
// "Velunda".
inline Thread make_thread(std::uint32_t color, const std::string& description, const std::string& catalog) {
    Thread t;
    t.color = color;
    t.description = description;
    t.catalog_number = catalog;
    t.brand = "Velunda";
    return t;
}

// The small hand-made design behind the golden files: two threads, a long
// stitch, a trim, a long jump between colours and an appliqué-style stop.
inline Pattern golden_pattern() {
    Pattern p;
    p.metadata["name"] = "golden";
    p.metadata["date"] = "20240101120000";
    p.add_thread(make_thread(0xED171F, "Red", "5"));
    p.add_thread(make_thread(0x0A55A3, "Blue", "2"));
    // The pattern opens with a jump, so the first STITCH lands on the jump's point at (-50, -40).
    p.add_stitch_absolute(Command::JUMP, -50, -40);
    // Four stitches run along y = -40 in steps of 30.
    for (double x : {-50, -20, 10, 40}) p.add_stitch_absolute(Command::STITCH, x, -40);
    p.add_stitch_absolute(Command::STITCH, 40, 100);  // longer than most formats allow
    p.add_command(Command::TRIM);
    // After the trim, a jump moves to (-50, 60) and a stitch is placed on the same point before
    // sewing continues.
    p.add_stitch_absolute(Command::JUMP, -50, 60);
    p.add_stitch_absolute(Command::STITCH, -50, 60);
    p.add_stitch_absolute(Command::STITCH, -30, 70);
    p.add_command(Command::COLOR_CHANGE);
    p.add_stitch_absolute(Command::JUMP, 200, -150);  // longer than one record
    p.add_stitch_absolute(Command::STITCH, 200, -150);
    p.add_stitch_absolute(Command::STITCH, 220, -130);
    p.add_stitch_absolute(Command::STITCH, 240, -150);
    // A STOP between stitches of the same thread, with no colour change.
    p.add_command(Command::STOP);
    p.add_stitch_absolute(Command::STITCH, 250, -140);
    p.add_stitch_absolute(Command::STITCH, 260, -150);
    p.add_command(Command::END);
    return p;
}

struct Point2 {
    double x, y;
};

// Returns the coordinates of STITCH records only, in pattern order.
inline std::vector<Point2> needle_points(const Pattern& p) {
    std::vector<Point2> out;
    for (const auto& s : p.stitches)
        if (s.command == Command::STITCH) out.push_back({s.x, s.y});
    return out;
}

}  // namespace velunda::embroidery::testing
