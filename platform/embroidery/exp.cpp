// Melco EXP (2-byte records with a 0x80 escape) and Data Stitch STX, which
// wraps the same record stream behind a small header.
#include "embroidery/codecs.hpp"

namespace velunda::embroidery::codec {

namespace {

void read_exp_records(ByteReader& in, Pattern& out) {
    out.stitches.reserve(std::min<std::size_t>(in.remaining() / 2 + 1, 1u << 24));
    double x = 0, y = 0;
    while (in.remaining() >= 2) {
        const std::uint8_t b0 = in.u8(), b1 = in.u8();
        if (b0 != 0x80) {
            // -128 is the escape, never a move
            if (b1 == 0x80) unknown_code(b1, in.pos() - 1);
            x += static_cast<std::int8_t>(b0);
            y -= static_cast<std::int8_t>(b1);
            out.add_stitch_absolute(Command::STITCH, x, y);
            continue;
        }
        if (in.remaining() < 2) break;
        // odd: colour change; 0x80: trim; 0x02 and 0x04: moves. Nothing
        // else is written by any program, and random bytes often are.
        if (!(b1 & 1) && b1 != 0x80 && b1 != 0x02 && b1 != 0x04) unknown_code(b1, in.pos() - 1);
        const int dx = in.s8(), dy = in.s8();
        if (b1 & 1) {
            out.add_stitch_absolute(Command::COLOR_CHANGE, x, y);
            if (dx || dy) {
                x += dx;
                y -= dy;
                out.add_stitch_absolute(Command::JUMP, x, y);
            }
        } else if (b1 == 0x80) {
            out.add_stitch_absolute(Command::TRIM, x, y);
        } else {
            x += dx;
            y -= dy;
            out.add_stitch_absolute(Command::JUMP, x, y);
        }
    }
    finish(out);
}

}  // namespace

VELUNDA_EMB_WRITER(write_exp) {
    (void)settings;
    out.buf.reserve(pattern.stitches.size() * 2 + 16);
    double px = 0, py = 0;
    for (const auto& s : pattern.stitches) {
        const int dx = delta(s.x, px), dy = -delta(s.y, py);
        px = s.x;
        py = s.y;
        check_range(dx, 127);
        check_range(dy, 127);
        switch (s.command) {
        case Command::STITCH:
            out.u8(dx);
            out.u8(dy);
            break;
        case Command::JUMP:
            out.u8(0x80);
            out.u8(0x04);
            out.u8(dx);
            out.u8(dy);
            break;
        case Command::TRIM:
            out.u8(0x80);
            out.u8(0x80);
            out.u8(0x07);
            out.u8(0x00);
            break;
        case Command::COLOR_CHANGE:
        case Command::STOP:
            out.u8(0x80);
            out.u8(0x01);
            out.u8(dx);
            out.u8(dy);
            break;
        default: break;  // EXP ends at EOF
        }
    }
}

VELUNDA_EMB_READER(read_exp) {
    (void)settings;
    refuse_text(in.data());
    read_exp_records(in, out);
}

VELUNDA_EMB_READER(read_stx) {
    (void)settings;
    if (in.size() < 24 || in.str(3) != "STX") throw FormatError("not an STX file");
    in.seek(20);
    const std::uint32_t stitches = in.u32le();
    if (stitches < 24 || stitches > in.size()) throw FormatError("STX stitch offset out of range");
    in.seek(stitches);
    read_exp_records(in, out);
}

}  // namespace velunda::embroidery::codec
