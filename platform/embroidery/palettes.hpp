// Thread palettes built into machines (PEC, Janome JEF/SEW, Husqvarna
// HUS/SHV) and matching of design threads to palette indices.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "embroidery/pattern.hpp"

namespace velunda::embroidery {

struct PaletteEntry {
    std::uint32_t color;  // 0xRRGGBB
    const char* name;
    const char* code;     // catalogue code, may be empty
};

// Index 0 is "unknown" in PEC, JEF and SEW; PEC has 65 entries (1-64 used).
std::span<const PaletteEntry> pec_palette();
std::span<const PaletteEntry> jef_palette();
std::span<const PaletteEntry> sew_palette();
std::span<const PaletteEntry> hus_palette();
std::span<const PaletteEntry> shv_palette();

// Weighted RGB distance (squared).
double color_distance(std::uint32_t a, std::uint32_t b);
// Nearest entry in [first, last], skipping `avoid`.
int nearest_palette_index(std::span<const PaletteEntry> palette, std::uint32_t color, int first, int last,
                          int avoid = -1);
// One index per colour block; two different consecutive threads never share
// an index (that would read as a stop).
std::vector<int> palette_indices_for_blocks(std::span<const PaletteEntry> palette,
                                            const std::vector<Thread>& block_threads, int first, int last);
Thread thread_from_palette(std::span<const PaletteEntry> palette, int index, const char* brand);

}  // namespace velunda::embroidery
