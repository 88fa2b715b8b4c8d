// Machine thread palettes (index -> colour, name, catalogue code) and
// nearest-colour matching.
#include "embroidery/palettes.hpp"

#include <array>
#include <limits>

namespace velunda::embroidery {

namespace {
// Colours are 0xRRGGBB, matching the channel extraction in color_distance. Index 0 has an empty
// code and indices 1 to 64 carry codes equal to their index. Names are not unique: Orange appears
// at 12 and 62, Flesh Pink at 42 and 57, and indices 0 and 20 share a colour.
const std::array<PaletteEntry, 65> PEC{{
    {0x000000, "Unknown", ""},
    {0x0E1F7C, "Prussian Blue", "1"},
    {0x0A55A3, "Blue", "2"},
    {0x008777, "Teal Green", "3"},
    {0x4B6BAF, "Cornflower Blue", "4"},
    {0xED171F, "Red", "5"},
    {0xD15C00, "Reddish Brown", "6"},
    {0x913697, "Magenta", "7"},
    {0xE49ACB, "Light Lilac", "8"},
    {0x915FAC, "Lilac", "9"},
    {0x9ED67D, "Mint Green", "10"},
    {0xE8A900, "Deep Gold", "11"},
    {0xFEBA35, "Orange", "12"},
    {0xFFFF00, "Yellow", "13"},
    {0x70BC1F, "Lime Green", "14"},
    {0xBA9800, "Brass", "15"},
    {0xA8A8A8, "Silver", "16"},
    {0x7D6F00, "Russet Brown", "17"},
    {0xFFFFB3, "Cream Brown", "18"},
    {0x4F5556, "Pewter", "19"},
    {0x000000, "Black", "20"},
    {0x0B3D91, "Ultramarine", "21"},
    {0x770176, "Royal Purple", "22"},
    {0x293133, "Dark Gray", "23"},
    {0x2A1301, "Dark Brown", "24"},
    {0xF64A8A, "Deep Rose", "25"},
    {0xB27624, "Light Brown", "26"},
    {0xFCBBC5, "Salmon Pink", "27"},
    {0xFE370F, "Vermilion", "28"},
    {0xF0F0F0, "White", "29"},
    {0x6A1C8A, "Violet", "30"},
    {0xA8DDC4, "Seacrest", "31"},
    {0x2584BB, "Sky Blue", "32"},
    {0xFEB343, "Pumpkin", "33"},
    {0xFFF36B, "Cream Yellow", "34"},
    {0xD0A660, "Khaki", "35"},
    {0xD15400, "Clay Brown", "36"},
    {0x66BA49, "Leaf Green", "37"},
    {0x134A46, "Peacock Blue", "38"},
    {0x878787, "Gray", "39"},
    {0xD8CCC6, "Warm Gray", "40"},
    {0x435607, "Dark Olive", "41"},
    {0xFDD9DE, "Flesh Pink", "42"},
    {0xF993BC, "Pink", "43"},
    {0x003822, "Deep Green", "44"},
    {0xB2AFD4, "Lavender", "45"},
    {0x686AB0, "Wisteria Violet", "46"},
    {0xEFE3B9, "Beige", "47"},
    {0xF73866, "Carmine", "48"},
    {0xB54B64, "Amber Red", "49"},
    {0x132B1A, "Olive Green", "50"},
    {0xC70156, "Dark Fuchsia", "51"},
    {0xFE9E32, "Tangerine", "52"},
    {0xA8DEEB, "Light Blue", "53"},
    {0x00673E, "Emerald Green", "54"},
    {0x4E2990, "Purple", "55"},
    {0x2F7E20, "Moss Green", "56"},
    {0xFFCCCC, "Flesh Pink", "57"},
    {0xFFD911, "Harvest Gold", "58"},
    {0x095BA6, "Electric Blue", "59"},
    {0xF0F970, "Lemon Yellow", "60"},
    {0xE3F35B, "Fresh Green", "61"},
    {0xFF9900, "Orange", "62"},
    {0xFFF08D, "Cream Yellow", "63"},
    {0xFFC8C8, "Appliqué", "64"},
}};
// Index 0 is a placeholder that write_jef never selects and read_jef does not look up. The
// catalogue codes do not follow index order; for example, index 1 is "002", index 2 is "001" and
// index 74 is "202".
const std::array<PaletteEntry, 79> JEF{{
    {0x000000, "Placeholder", ""},
    {0x000000, "Black", "002"},
    {0xFFFFFF, "White", "001"},
    {0xFFFF17, "Yellow", "204"},
    {0xFF6600, "Orange", "203"},
    {0x2F5933, "Olive Green", "219"},
    {0x237336, "Green", "226"},
    {0x65C2C8, "Sky", "217"},
    {0xAB5A96, "Purple", "208"},
    {0xF669A0, "Pink", "201"},
    {0xFF0000, "Red", "225"},
    {0xB1704E, "Brown", "214"},
    {0x0B2F84, "Blue", "207"},
    {0xE4C35D, "Gold", "003"},
    {0x481A05, "Dark Brown", "205"},
    {0xAC9CC7, "Pale Violet", "209"},
    {0xFCF294, "Pale Yellow", "210"},
    {0xF999B7, "Pale Pink", "211"},
    {0xFAB381, "Peach", "212"},
    {0xC9A480, "Beige", "213"},
    {0x970533, "Wine Red", "215"},
    {0xA0B8CC, "Pale Sky", "216"},
    {0x7FC21C, "Yellow Green", "218"},
    {0xE5E5E5, "Silver Gray", "220"},
    {0x889B9B, "Gray", "221"},
    {0x98D6BD, "Pale Aqua", "227"},
    {0xB2E1E3, "Baby Blue", "228"},
    {0x368BA0, "Powder Blue", "229"},
    {0x4F83AB, "Bright Blue", "230"},
    {0x386A91, "Slate Blue", "231"},
    {0x071650, "Navy Blue", "232"},
    {0xF999A2, "Salmon Pink", "233"},
    {0xF9676B, "Coral", "234"},
    {0xE3311F, "Burnt Orange", "235"},
    {0xE2A188, "Cinnamon", "236"},
    {0xB59474, "Umber", "237"},
    {0xE4CF99, "Blond", "238"},
    {0xFFCB00, "Sunflower", "239"},
    {0xE1ADD4, "Orchid Pink", "240"},
    {0xC3007E, "Peony Purple", "241"},
    {0x80004B, "Burgundy", "242"},
    {0x540571, "Royal Purple", "243"},
    {0xB10525, "Cardinal Red", "244"},
    {0xCAE0C0, "Opal Green", "245"},
    {0x899856, "Moss Green", "246"},
    {0x5C941A, "Meadow Green", "247"},
    {0x003114, "Dark Green", "248"},
    {0x5DAE94, "Aquamarine", "249"},
    {0x4CBF8F, "Emerald Green", "250"},
    {0x007772, "Peacock Green", "251"},
    {0x595B61, "Dark Gray", "252"},
    {0xFFFFF2, "Ivory White", "253"},
    {0xB15818, "Hazel", "254"},
    {0xCB8A07, "Toast", "255"},
    {0x986C80, "Salmon", "256"},
    {0x98692D, "Cocoa Brown", "257"},
    {0x4D3419, "Sienna", "258"},
    {0x4C330B, "Sepia", "259"},
    {0x33200A, "Dark Sepia", "260"},
    {0x523A97, "Violet Blue", "261"},
    {0x0D217E, "Blue Ink", "262"},
    {0x1E77AC, "Sola Blue", "263"},
    {0xB2DD53, "Green Dust", "264"},
    {0xF33689, "Crimson", "265"},
    {0xDE649E, "Floral Pink", "266"},
    {0x984161, "Wine", "267"},
    {0x4C5612, "Olive Drab", "268"},
    {0x4C881F, "Meadow", "269"},
    {0xE4DE79, "Mustard", "270"},
    {0xCB8A1A, "Yellow Ocher", "271"},
    {0xCBA21C, "Old Gold", "272"},
    {0xFF9805, "Honey Dew", "273"},
    {0xFCB257, "Tangerine", "274"},
    {0xFFE505, "Canary Yellow", "275"},
    {0xF0331F, "Vermilion", "202"},
    {0x1A842D, "Bright Green", "206"},
    {0x386CAE, "Ocean Blue", "222"},
    {0xE3C4B4, "Beige Gray", "223"},
    {0xE3AC81, "Bamboo", "224"},
}};
// This table is used only for reading SEW files, through an index taken modulo 79. There are no
// catalogue codes, and several names repeat, such as Sunflower at 3 and 37 and Hazel at 4 and 52.
const std::array<PaletteEntry, 79> SEW{{
    {0x000000, "unknown", ""},
    {0x000000, "Black", ""},
    {0xFFFFFF, "White", ""},
    {0xFFFF17, "Sunflower", ""},
    {0xFAA060, "Hazel", ""},
    {0x5C7649, "Green Dust", ""},
    {0x40C030, "Green", ""},
    {0x65C2C8, "Sky", ""},
    {0xAC80BE, "Purple", ""},
    {0xF5BCCB, "Pink", ""},
    {0xFF0000, "Red", ""},
    {0xC08000, "Brown", ""},
    {0x0000F0, "Blue", ""},
    {0xE4C35D, "Gold", ""},
    {0xA52A2A, "Dark Brown", ""},
    {0xD5B0D4, "Pale Violet", ""},
    {0xFCF294, "Pale Yellow", ""},
    {0xF0D0C0, "Pale Pink", ""},
    {0xFFC000, "Peach", ""},
    {0xC9A480, "Beige", ""},
    {0x9B3D4B, "Wine Red", ""},
    {0xA0B8CC, "Pale Sky", ""},
    {0x7FC21C, "Yellow Green", ""},
    {0xB9B9B9, "Silver Grey", ""},
    {0xA0A0A0, "Grey", ""},
    {0x98D6BD, "Pale Aqua", ""},
    {0xB8F0F0, "Baby Blue", ""},
    {0x368BA0, "Powder Blue", ""},
    {0x4F83AB, "Bright Blue", ""},
    {0x386A91, "Slate Blue", ""},
    {0x00206B, "Navy Blue", ""},
    {0xE5C5CA, "Salmon Pink", ""},
    {0xF9676B, "Coral", ""},
    {0xE3311F, "Burnt Orange", ""},
    {0xE2A188, "Cinnamon", ""},
    {0xB59474, "Umber", ""},
    {0xE4CF99, "Blonde", ""},
    {0xE1CB00, "Sunflower", ""},
    {0xE1ADD4, "Orchid Pink", ""},
    {0xC3007E, "Peony Purple", ""},
    {0x80004B, "Burgundy", ""},
    {0xA060B0, "Royal Purple", ""},
    {0xC04020, "Cardinal Red", ""},
    {0xCAE0C0, "Opal Green", ""},
    {0x899856, "Moss Green", ""},
    {0x00AA00, "Meadow Green", ""},
    {0x218A21, "Dark Green", ""},
    {0x5DAE94, "Aquamarine", ""},
    {0x4CBF8F, "Emerald Green", ""},
    {0x007772, "Peacock Green", ""},
    {0x707070, "Dark Grey", ""},
    {0xF2FFFF, "Ivory White", ""},
    {0xB15818, "Hazel", ""},
    {0xCB8A07, "Toast", ""},
    {0xF7927B, "Salmon", ""},
    {0x98692D, "Cocoa Brown", ""},
    {0xA27148, "Sienna", ""},
    {0x7B554A, "Sepia", ""},
    {0x4F3946, "Dark Sepia", ""},
    {0x523A97, "Violet Blue", ""},
    {0x0000A0, "Blue Ink", ""},
    {0x0096DE, "Solar Blue", ""},
    {0xB2DD53, "Green Dust", ""},
    {0xFA8FBB, "Crimson", ""},
    {0xDE649E, "Floral Pink", ""},
    {0xB55066, "Wine", ""},
    {0x5E5747, "Olive Drab", ""},
    {0x4C881F, "Meadow", ""},
    {0xE4DC79, "Canary Yellow", ""},
    {0xCB8A1A, "Toast", ""},
    {0xC6AA42, "Beige", ""},
    {0xECB02C, "Honey Dew", ""},
    {0xF88040, "Tangerine", ""},
    {0xFFE505, "Ocean Blue", ""},
    {0xFA7A7A, "Sepia", ""},
    {0x6BE000, "Royal Purple", ""},
    {0x386CAE, "Yellow Ocher", ""},
    {0xD0BAB0, "Beige Grey", ""},
    {0xE3BE81, "Bamboo", ""},
}};
// There is no placeholder here: index 0 is a real colour. read_hus takes file indices modulo these
// 29 entries.
const std::array<PaletteEntry, 29> HUS{{
    {0x000000, "Black", ""},
    {0x0000E7, "Blue", ""},
    {0x00C600, "Green", ""},
    {0xFF0000, "Red", ""},
    {0x840084, "Purple", ""},
    {0xFFFF00, "Yellow", ""},
    {0x848484, "Grey", ""},
    {0x8484E7, "Light Blue", ""},
    {0x00FF84, "Light Green", ""},
    {0xFF7B31, "Orange", ""},
    {0xFF8CA5, "Pink", ""},
    {0x845200, "Brown", ""},
    {0xFFFFFF, "White", ""},
    {0x000084, "Dark Blue", ""},
    {0x008400, "Dark Green", ""},
    {0x7B0000, "Dark Red", ""},
    {0xFF6384, "Light Red", ""},
    {0x522952, "Dark Purple", ""},
    {0xFF00FF, "Light Purple", ""},
    {0xFFDE00, "Dark Yellow", ""},
    {0xFFFF9C, "Light Yellow", ""},
    {0x525252, "Dark Grey", ""},
    {0xD6D6D6, "Light Grey", ""},
    {0xFF5208, "Dark Orange", ""},
    {0xFF9C5A, "Light Orange", ""},
    {0xFF52B5, "Dark Pink", ""},
    {0xFFC6DE, "Light Pink", ""},
    {0x523100, "Dark Brown", ""},
    {0xB5A584, "Light Brown", ""},
}};
// Indices 13 to 18, 23 to 24, 28 to 32 and 39 to 40 are unnamed rows with colour 0. A file index
// landing on one of them gives a thread with an empty name.
const std::array<PaletteEntry, 43> SHV{{
    {0x000000, "Black", ""},
    {0x0000FF, "Blue", ""},
    {0x33CC66, "Green", ""},
    {0xFF0000, "Red", ""},
    {0xFF00FF, "Purple", ""},
    {0xFFFF00, "Yellow", ""},
    {0x7F7F7F, "Gray", ""},
    {0x339AFF, "Light Blue", ""},
    {0x00FF00, "Light Green", ""},
    {0xFF7F00, "Orange", ""},
    {0xFFA0B4, "Pink", ""},
    {0x994B00, "Brown", ""},
    {0xFFFFFF, "White", ""},
    {0x000000, "", ""},
    {0x000000, "", ""},
    {0x000000, "", ""},
    {0x000000, "", ""},
    {0x000000, "", ""},
    {0x000000, "", ""},
    {0xFF7F7F, "Light Red", ""},
    {0xFF7FFF, "Light Purple", ""},
    {0xFFFF99, "Light Yellow", ""},
    {0xC0C0C0, "Light Gray", ""},
    {0x000000, "", ""},
    {0x000000, "", ""},
    {0xFFA541, "Light Orange", ""},
    {0xFFCCCC, "Light Pink", ""},
    {0xAF5A0A, "Light Brown", ""},
    {0x000000, "", ""},
    {0x000000, "", ""},
    {0x000000, "", ""},
    {0x000000, "", ""},
    {0x000000, "", ""},
    {0x00007F, "Dark Blue", ""},
    {0x007F00, "Dark Green", ""},
    {0x7F0000, "Dark Red", ""},
    {0x7F007F, "Dark Purple", ""},
    {0xC8C800, "Dark Yellow", ""},
    {0x3C3C3C, "Dark Gray", ""},
    {0x000000, "", ""},
    {0x000000, "", ""},
    {0xE83F00, "Dark Orange", ""},
    {0xFF667A, "Dark Pink", ""},
}};
}  // namespace

// Each accessor returns a span over a namespace-level array, so the span stays valid for the whole
// program. The readers use its size() for their modulo.
std::span<const PaletteEntry> pec_palette() { return PEC; }
std::span<const PaletteEntry> jef_palette() { return JEF; }
std::span<const PaletteEntry> sew_palette() { return SEW; }
std::span<const PaletteEntry> hus_palette() { return HUS; }
std::span<const PaletteEntry> shv_palette() { return SHV; }

double color_distance(std::uint32_t a, std::uint32_t b) {
    // "redmean" weighting: cheap and close enough to perceptual distance
    // for picking among a few dozen thread colours.
    const double r1 = (a >> 16) & 0xFF, g1 = (a >> 8) & 0xFF, b1 = a & 0xFF;
    const double r2 = (b >> 16) & 0xFF, g2 = (b >> 8) & 0xFF, b2 = b & 0xFF;
    // Red's weight rises from 2 toward 3 as the mean red grows, and blue's falls by the same
    // amount. Green always weighs 4.
    const double rmean = (r1 + r2) / 2;
    const double dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
    // The result is squared and never square-rooted, so it only serves for comparing distances.
    // For example, pure red against black gives 2.498 × 255² ≈ 162435.5.
    return (2 + rmean / 256) * dr * dr + 4 * dg * dg + (2 + (255 - rmean) / 256) * db * db;
}

// The scan covers first to last, clipped to the palette size, and skips avoid. The strict < keeps
// the lowest index on ties, so black over PEC 0 to 64 gives 0 rather than 20. If nothing is
// scanned, first is returned unchanged.
int nearest_palette_index(std::span<const PaletteEntry> palette, std::uint32_t color, int first, int last, int avoid) {
    int best = -1;
    double best_d = std::numeric_limits<double>::infinity();
    for (int i = first; i <= last && i < static_cast<int>(palette.size()); ++i) {
        if (i == avoid) continue;
        double d = color_distance(color, palette[static_cast<std::size_t>(i)].color);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best < 0 ? first : best;
}

// One index is produced per thread, in order, and only each thread's immediate predecessor is
// compared. Equal threads in a row keep the same index.
std::vector<int> palette_indices_for_blocks(std::span<const PaletteEntry> palette, const std::vector<Thread>& block_threads,
                                            int first, int last) {
    std::vector<int> out;
    out.reserve(block_threads.size());
    for (std::size_t i = 0; i < block_threads.size(); ++i) {
        int idx = nearest_palette_index(palette, block_threads[i].color, first, last);
        // Two different threads in a row on one index would read as a stop.
        if (i > 0 && idx == out.back() && !(block_threads[i] == block_threads[i - 1]))
            idx = nearest_palette_index(palette, block_threads[i].color, first, last, idx);
        out.push_back(idx);
    }
    return out;
}

Thread thread_from_palette(std::span<const PaletteEntry> palette, int index, const char* brand) {
    // A negative index becomes default thread 0, and a too-large index is passed to default_thread
    // as it is. In-range entries copy the colour, name, code and brand.
    if (index < 0 || static_cast<std::size_t>(index) >= palette.size())
        return default_thread(static_cast<std::size_t>(index < 0 ? 0 : index));
    const auto& e = palette[static_cast<std::size_t>(index)];
    Thread t;
    t.color = e.color;
    t.description = e.name;
    t.catalog_number = e.code;
    t.brand = brand;
    return t;
}

}  // namespace velunda::embroidery
