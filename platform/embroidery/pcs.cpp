// Pfaff PCS / PCD / PCQ: RGB palette and absolute 24.8 fixed-point
// coordinates in 1/6 mm.
#include "embroidery/codecs.hpp"

namespace velunda::embroidery::codec {

VELUNDA_EMB_READER(read_pcs) {
    (void)settings;
    if (in.size() < 4) throw FormatError("PCS file too short");
    in.skip(1);
    if (in.u8() > 3) throw FormatError("PCS hoop code out of range");
    // Little-endian count of four-byte palette entries: red, green, blue and one skipped byte.
    const int palette_size = in.u16le();
    if (palette_size > 256) throw FormatError("PCS palette size out of range");
    std::vector<Thread> palette;
    for (int i = 0; i < palette_size; ++i) {
        Thread t;
        const int r = in.u8(), g = in.u8(), b = in.u8();
        in.skip(1);
        t.color = static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
        palette.push_back(t);
    }
    in.skip(2);
    refuse_text(in.data().subspan(in.pos()));
    // Each record is nine bytes: two four-byte coordinates followed by a control byte.
    out.stitches.reserve(std::min<std::size_t>(in.remaining() / 9 + 1, 1u << 24));
    auto coordinate = [&]() {
        const int frac = in.u8();
        int whole = in.u8() | (in.u8() << 8) | (in.u8() << 16);
        if (whole & 0x800000) whole -= 0x1000000;
        // One fraction byte plus a signed 24-bit little-endian whole part, in 1/6 mm; times 5/3
        // gives 0.1 mm. For example, fraction 0x80 with whole 3 gives 3.5 × 5/3 ≈ 5.83.
        return (whole + frac / 256.0) * 5.0 / 3.0;
    };
    bool first_color = true;
    while (in.remaining() >= 9) {
        // In a colour record, the first byte (otherwise x's fraction) holds the palette index.
        const std::uint8_t index = in.peek();
        const double x = coordinate();
        // Negated to turn the file's y axis into the pattern's downward y.
        const double y = -coordinate();
        const std::uint8_t ctrl = in.u8();
        if (ctrl == 0x03) {
            // The first colour record only sets the thread; each later one also marks a change at
            // the last position.
            if (!first_color) out.add_command(Command::COLOR_CHANGE);
            first_color = false;
            out.add_thread(index < palette.size() ? palette[index] : default_thread(index));
            continue;
        }
        if (ctrl != 0x00 && ctrl != 0x04) unknown_code(ctrl, in.pos() - 1);
        out.add_stitch_absolute((ctrl & 0x04) ? Command::JUMP : Command::STITCH, x, y);
    }
    finish(out);
}

}  // namespace velunda::embroidery::codec
