// Husqvarna Viking HUS, Pfaff/Viking VIP (three compressed streams of
// commands, x and y) and the older uncompressed SHV.
#include <array>

#include "embroidery/codecs.hpp"
#include "embroidery/hus_compression.hpp"
#include "embroidery/palettes.hpp"

namespace velunda::embroidery::codec {

namespace {

// Each colour byte of a VIP file is XORed with the key byte at the same position. The 400 bytes
// cover the 4 × 100 bytes allowed by the colour cap in read_vip.
constexpr std::array<std::uint8_t, 400> VIP_KEY{
    0x2E, 0x82, 0xE4, 0x6F, 0x38, 0xA9, 0xDC, 0xC6, 0x7B, 0xB6, 0x28, 0xAC, 0xFD, 0xAA, 0x8A, 0x4E, 0x76, 0x2E, 0xF0, 0xE4,
    0x25, 0x1B, 0x8A, 0x68, 0x4E, 0x92, 0xB9, 0xB4, 0x95, 0xF0, 0x3E, 0xEF, 0xF7, 0x40, 0x24, 0x18, 0x39, 0x31, 0xBB, 0xE1,
    0x53, 0xA8, 0x1F, 0xB1, 0x3A, 0x07, 0xFB, 0xCB, 0xE6, 0x00, 0x81, 0x50, 0x0E, 0x40, 0xE1, 0x2C, 0x73, 0x50, 0x0D, 0x91,
    0xD6, 0x0A, 0x5D, 0xD6, 0x8B, 0xB8, 0x62, 0xAE, 0x47, 0x00, 0x53, 0x5A, 0xB7, 0x80, 0xAA, 0x28, 0xF7, 0x5D, 0x70, 0x5E,
    0x2C, 0x0B, 0x98, 0xE3, 0xA0, 0x98, 0x60, 0x47, 0x89, 0x9B, 0x82, 0xFB, 0x40, 0xC9, 0xB4, 0x00, 0x0E, 0x68, 0x6A, 0x1E,
    0x09, 0x85, 0xC0, 0x53, 0x81, 0xD1, 0x98, 0x89, 0xAF, 0xE8, 0x85, 0x4F, 0xE3, 0x69, 0x89, 0x03, 0xA1, 0x2E, 0x8F, 0xCF,
    0xED, 0x91, 0x9F, 0x58, 0x1E, 0xD6, 0x84, 0x3C, 0x09, 0x27, 0xBD, 0xF4, 0xC3, 0x90, 0xC0, 0x51, 0x1B, 0x2B, 0x63, 0xBC,
    0xB9, 0x3D, 0x40, 0x4D, 0x62, 0x6F, 0xE0, 0x8C, 0xF5, 0x5D, 0x08, 0xFD, 0x3D, 0x50, 0x36, 0xD7, 0xC9, 0xC9, 0x43, 0xE4,
    0x2D, 0xCB, 0x95, 0xB6, 0xF4, 0x0D, 0xEA, 0xC2, 0xFD, 0x66, 0x3F, 0x5E, 0xBD, 0x69, 0x06, 0x2A, 0x03, 0x19, 0x47, 0x2B,
    0xDF, 0x38, 0xEA, 0x4F, 0x80, 0x49, 0x95, 0xB2, 0xD6, 0xF9, 0x9A, 0x75, 0xF4, 0xD8, 0x9B, 0x1D, 0xB0, 0xA4, 0x69, 0xDB,
    0xA9, 0x21, 0x79, 0x6F, 0xD8, 0xDE, 0x33, 0xFE, 0x9F, 0x04, 0xE5, 0x9A, 0x6B, 0x9B, 0x73, 0x83, 0x62, 0x7C, 0xB9, 0x66,
    0x76, 0xF2, 0x5B, 0xC9, 0x5E, 0xFC, 0x74, 0xAA, 0x6C, 0xF1, 0xCD, 0x93, 0xCE, 0xE9, 0x80, 0x53, 0x03, 0x3B, 0x97, 0x4B,
    0x39, 0x76, 0xC2, 0xC1, 0x56, 0xCB, 0x70, 0xFD, 0x3B, 0x3E, 0x52, 0x57, 0x81, 0x5D, 0x56, 0x8D, 0x51, 0x90, 0xD4, 0x76,
    0xD7, 0xD5, 0x16, 0x02, 0x6D, 0xF2, 0x4D, 0xE1, 0x0E, 0x96, 0x4F, 0xA1, 0x3A, 0xA0, 0x60, 0x59, 0x64, 0x04, 0x1A, 0xE4,
    0x67, 0xB6, 0xED, 0x3F, 0x74, 0x20, 0x55, 0x1F, 0xFB, 0x23, 0x92, 0x91, 0x53, 0xC8, 0x65, 0xAB, 0x9D, 0x51, 0xD6, 0x73,
    0xDE, 0x01, 0xB1, 0x80, 0xB7, 0xC0, 0xD6, 0x80, 0x1C, 0x2E, 0x3C, 0x83, 0x63, 0xEE, 0xBC, 0x33, 0x25, 0xE2, 0x0E, 0x7A,
    0x67, 0xDE, 0x3F, 0x71, 0x14, 0x49, 0x9C, 0x92, 0x93, 0x0D, 0x26, 0x9A, 0x0E, 0xDA, 0xED, 0x6F, 0xA4, 0x89, 0x0C, 0x1B,
    0xF0, 0xA1, 0xDF, 0xE1, 0x9E, 0x3C, 0x04, 0x78, 0xE4, 0xAB, 0x6D, 0xFF, 0x9C, 0xAF, 0xCA, 0xC7, 0x88, 0x17, 0x9C, 0xE5,
    0xB7, 0x33, 0x6D, 0xDC, 0xED, 0x8F, 0x6C, 0x18, 0x1D, 0x71, 0x06, 0xB1, 0xC5, 0xE2, 0xCF, 0x13, 0x77, 0x81, 0xC5, 0xB7,
    0x0A, 0x14, 0x0A, 0x6B, 0x40, 0x26, 0xA0, 0x88, 0xD1, 0x62, 0x6A, 0xB3, 0x50, 0x12, 0xB9, 0x9B, 0xB5, 0x83, 0x9B, 0x37};

// Upper bound for a decompressed stream: generous for real files, but
// keeps hostile headers from asking for gigabytes.
std::size_t stream_cap(std::uint32_t records, std::size_t input_size) {
    // The result is the smallest of three values: the header's record count, 1024 times the file
    // size plus 4096, and 2^24. For example, 5000 records in a 2000-byte file give 5000.
    return std::min<std::size_t>({records, input_size * 1024 + 4096, std::size_t{1} << 24});
}

// records and colors are counts, and cmd, xs and ys are the file offsets of the three compressed
// streams.
struct HusHeader {
    std::uint32_t records = 0, colors = 0;
    std::uint32_t cmd = 0, xs = 0, ys = 0;
};

HusHeader read_common_header(ByteReader& in) {
    HusHeader h;
    in.seek(4);
    h.records = in.u32le();
    h.colors = in.u32le();
    in.skip(8);
    h.cmd = in.u32le();
    h.xs = in.u32le();
    h.ys = in.u32le();
    if (!(h.cmd <= h.xs && h.xs <= h.ys && h.ys <= in.size())) throw FormatError("HUS/VIP stream offsets out of order");
    if (h.colors > in.size()) throw FormatError("HUS/VIP colour count out of range");
    return h;
}

// The three streams are decompressed to the same cap and read index by index. n is the shortest
// length, so any extra bytes in a longer stream are ignored.
void decode_streams(ByteReader& in, const HusHeader& h, Pattern& out) {
    auto data = in.data();
    const std::size_t cap = stream_cap(h.records, data.size());
    const auto cmd = hus_decompress(data.subspan(h.cmd, h.xs - h.cmd), cap);
    const auto xs = hus_decompress(data.subspan(h.xs, h.ys - h.xs), cap);
    const auto ys = hus_decompress(data.subspan(h.ys), cap);
    const std::size_t n = std::min({cmd.size(), xs.size(), ys.size()});
    out.stitches.reserve(n + 1);
    double x = 0, y = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // x and y bytes are signed 8-bit deltas, and y is negated. For example, 0xFE in ys moves y
        // by +2.
        const double dx = static_cast<std::int8_t>(xs[i]), dy = -static_cast<std::int8_t>(ys[i]);
        // 0x84 and 0x88 first emit a colour change or trim at the current point, then jump by the
        // delta only if it is non-zero. Unknown command bytes are skipped along with their deltas.
        switch (cmd[i]) {
        case 0x80:
            x += dx;
            y += dy;
            out.add_stitch_absolute(Command::STITCH, x, y);
            break;
        case 0x81:
            x += dx;
            y += dy;
            out.add_stitch_absolute(Command::JUMP, x, y);
            break;
        case 0x84:
        case 0x88:
            out.add_stitch_absolute(cmd[i] == 0x84 ? Command::COLOR_CHANGE : Command::TRIM, x, y);
            if (dx || dy) {
                x += dx;
                y += dy;
                out.add_stitch_absolute(Command::JUMP, x, y);
            }
            break;
        case 0x90:
            out.add_stitch_absolute(Command::END, x, y);
            // An END record returns here, before finish(out). finish runs only when the streams
            // run out without one.
            return;
        default: break;
        }
    }
    finish(out);
}

}  // namespace

VELUNDA_EMB_READER(read_hus) {
    (void)settings;
    if (in.size() < 42) throw FormatError("HUS file shorter than its header");
    const std::uint32_t magic = in.u32le();
    // Two magic values are accepted. Colour indices are u16 values starting at offset 42 and are
    // taken modulo the 29-entry palette, so 30 becomes 1.
    if (magic != 0x00C8FC5D && magic != 0x00C8AF5B) throw FormatError("not a HUS file");
    const HusHeader h = read_common_header(in);
    in.seek(42);
    for (std::uint32_t i = 0; i < h.colors; ++i) {
        const int idx = in.u16le();
        out.add_thread(thread_from_palette(hus_palette(), idx % static_cast<int>(hus_palette().size()), "Husqvarna"));
    }
    decode_streams(in, h, out);
}

VELUNDA_EMB_READER(read_vip) {
    (void)settings;
    if (in.size() < 46) throw FormatError("VIP file shorter than its header");
    // The key and magic are checked before the colour block is read. The header itself is shared
    // with HUS.
    if (in.u32le() != 0x0190FC5D) throw FormatError("not a VIP file");
    const HusHeader h = read_common_header(in);
    in.seek(42);
    // This is the offset of the name block, which is used below only if the block fits in the
    // file.
    const std::uint32_t strings = in.u32le();
    if (h.colors > 100) throw FormatError("VIP colour count out of range");
    auto enc = in.bytes(4 * h.colors);
    std::uint8_t prev = 0;
    std::vector<std::uint8_t> plain(enc.size());
    for (std::size_t k = 0; k < enc.size(); ++k) {
        // Decoding is chained: each byte is XORed with both the key and the previous encoded byte,
        // and the first byte uses 0.
        plain[k] = static_cast<std::uint8_t>(enc[k] ^ VIP_KEY[k] ^ prev);
        prev = enc[k];
    }
    for (std::uint32_t i = 0; i < h.colors; ++i) {
        Thread t;
        // Each 4-byte colour record is red, green, blue and then a fourth byte that is ignored.
        t.color = static_cast<std::uint32_t>((plain[4 * i] << 16) | (plain[4 * i + 1] << 8) | plain[4 * i + 2]);
        out.add_thread(t);
    }
    if (strings + 4 <= in.size()) {
        in.seek(strings);
        const std::uint32_t chars = in.u32le();
        // chars counts 16-bit units, and only the first chars - 1 are read. Units outside
        // printable ASCII become '_', and a name equal to "Settings:" is not stored.
        if (chars > 1 && chars <= 256 && in.remaining() >= 2 * chars) {
            std::string name;
            for (std::uint32_t i = 0; i + 1 < chars; ++i) {
                const int ch = in.u16le();
                name.push_back(ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '_');
            }
            if (!name.empty() && name != "Settings:") out.metadata["name"] = name;
        }
    }
    // decode_streams works from the header offsets, so the seek for the name block does not affect
    // it.
    decode_streams(in, h, out);
}

VELUNDA_EMB_READER(read_shv) {
    (void)settings;
    // The file must start with the text "This is a". The name length is a single byte at offset
    // 86.
    if (in.size() < 90) throw FormatError("SHV file shorter than its header");
    if (in.str(9) != "This is a") throw FormatError("not an SHV file");
    in.seek(86);
    const int name_len = in.u8();
    std::string name = clean_text(in.str(static_cast<std::size_t>(name_len)));
    if (!name.empty()) out.metadata["name"] = name;
    const int w = in.u8(), h = in.u8();
    in.skip(4);
    // The skipped block is (h + 1) / 2 × w bytes, using the two size bytes just read.
    in.skip(static_cast<std::size_t>((h + 1) / 2) * static_cast<std::size_t>(w));
    const int colors = in.u8();
    in.skip(18);
    std::vector<std::uint32_t> counts;
    // Each colour record is a big-endian u32 count of 2-byte units, a palette index taken modulo
    // 43, and 9 skipped bytes.
    for (int i = 0; i < colors; ++i) {
        counts.push_back(in.u32be());
        const int idx = in.u8();
        out.add_thread(thread_from_palette(shv_palette(), idx % static_cast<int>(shv_palette().size()), "Husqvarna"));
        in.skip(9);
    }
    // Stitch data begins two bytes before the end of the colour records.
    in.seek(in.pos() - 2);
    double x = 0, y = 0;
    bool jump_mode = false;
    std::size_t color = 0;
    std::uint64_t units = 0;  // 2-byte units sewn in the current colour
    while (in.remaining() >= 2) {
        // A colour ends once its unit count is reached. A change is emitted only when another
        // colour follows, and after the last count the remaining data stays in that colour.
        if (color < counts.size() && units >= counts[color]) {
            if (color + 1 < counts.size()) out.add_stitch_absolute(Command::COLOR_CHANGE, x, y);
            ++color;
            units = 0;
        }
        const std::uint8_t b0 = in.u8(), b1 = in.u8();
        ++units;
        // A first byte of 0x80 is an escape. 0x80 0x01 carries two big-endian s16 deltas, counts
        // as three units and switches jump mode on, so later plain pairs become jumps. 0x80 0x02
        // switches jump mode off. Other escapes are skipped.
        if (b0 == 0x80) {
            if (b1 == 0x01) {
                if (in.remaining() < 4) break;
                x += in.s16be();
                y += in.s16be();
                units += 2;
                out.add_stitch_absolute(Command::JUMP, x, y);
                jump_mode = true;
            } else if (b1 == 0x02) {
                jump_mode = false;
            }
            continue;
        }
        x += static_cast<std::int8_t>(b0);
        // Unlike HUS and JEF, y is added without negation.
        y += static_cast<std::int8_t>(b1);
        out.add_stitch_absolute(jump_mode ? Command::JUMP : Command::STITCH, x, y);
    }
    finish(out);
}

}  // namespace velunda::embroidery::codec
