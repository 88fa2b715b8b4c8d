// Read-only industrial formats with sign-and-magnitude records: Toyota 10o
// and 100, Pfaff KSM, ZSK DSZ, and Mitsubishi MIT.
#include "embroidery/codecs.hpp"

namespace velunda::embroidery::codec {

namespace {

// Reserves one slot per complete record plus one, capped at 1<<24 (16,777,216) so a large input
// cannot force an unbounded reservation. For example, 30 remaining bytes with 3-byte records
// reserve 11.
void reserve_for(Pattern& out, const ByteReader& in, std::size_t record) {
    out.stitches.reserve(std::min<std::size_t>(in.remaining() / record + 1, 1u << 24));
}

// Lists the low-five-bit control codes read_ksm accepts. Any other code goes to unknown_code.
bool ksm_code_known(int code) {
    return code == 0x00 || code == 0x05 || code == 0x07 || code == 0x08 || (code >= 0x0B && code <= 0x13) ||
           (code >= 0x17 && code <= 0x19) || code == 0x1B || code == 0x1D;
}

// Takes the control byte with the 0x40 and 0x20 sign bits masked off. The odd codes from 0x85 to
// 0x99 are the needle selections.
bool dsz_code_known(int c) {
    return c == 0x80 || c == 0x81 || c == 0x82 || c == 0x90 || c == 0x9B || ((c & 1) && c >= 0x85 && c <= 0x99);
}

// Bit 7 is the sign and the low seven bits the magnitude: 0x85 gives -5, 0x05 gives 5, and 0x80
// gives 0.
int signed_mag(std::uint8_t b) { return (b & 0x80) ? -(b & 0x7F) : (b & 0x7F); }

}  // namespace

VELUNDA_EMB_READER(read_10o) {
    (void)settings;
    refuse_text(in.data());
    reserve_for(out, in, 3);
    double x = 0, y = 0;
    while (in.remaining() >= 3) {
        // Each record is control, y, x. The command cases below are placed at the current position
        // without moving, and 0x8A records are dropped.
        const std::uint8_t ctrl = in.u8(), my = in.u8(), mx = in.u8();
        switch (ctrl) {
        case 0x8A: continue;
        case 0x85: out.add_stitch_absolute(Command::COLOR_CHANGE, x, y); continue;
        case 0x82: out.add_stitch_absolute(Command::STOP, x, y); continue;
        case 0x81: out.add_stitch_absolute(Command::TRIM, x, y); continue;
        case 0x87:
            out.add_stitch_absolute(Command::END, x, y);
            return;
        default: break;
        }
        // A movement record needs bit 7 set and low five bits of 0x00 (stitch) or 0x10 (jump).
        if (!(ctrl & 0x80) || ((ctrl & 0x1F) != 0x00 && (ctrl & 0x1F) != 0x10)) unknown_code(ctrl, in.pos() - 3);
        // Bit 0x20 negates x, and bit 0x40 makes y grow; otherwise y shrinks. For example, ctrl
        // 0x80 with my 3 and mx 2 moves by (+2, -3).
        x += (ctrl & 0x20) ? -mx : mx;
        y += (ctrl & 0x40) ? my : -my;
        out.add_stitch_absolute((ctrl & 0x1F) == 0x10 ? Command::JUMP : Command::STITCH, x, y);
    }
    // Reached when fewer than three bytes remain without an END record.
    finish(out);
}

VELUNDA_EMB_READER(read_100) {
    (void)settings;
    refuse_text(in.data());
    reserve_for(out, in, 4);
    double x = 0, y = 0;
    while (in.remaining() >= 4) {
        const std::uint8_t b0 = in.u8();
        const bool known = b0 == 0x61 || b0 == 0x01 || b0 == 0x03 || b0 == 0x04 || b0 == 0x1F;
        // Each record is code, zero byte, dx, dy. The second byte must be zero.
        if (!known || in.u8() != 0) unknown_code(b0, in.pos() - 2);
        // Both deltas are read before the END and colour checks, so every record consumes four
        // bytes.
        const int dx = signed_mag(in.u8()), dy = signed_mag(in.u8());
        if (b0 == 0x1F) {
            out.add_stitch_absolute(Command::END, x, y);
            return;
        }
        if (b0 == 0x04) {
            out.add_stitch_absolute(Command::COLOR_CHANGE, x, y);
            continue;
        }
        x += dx;
        y -= dy;
        // The odd codes 0x01 and 0x03 are jumps, while 0x61 is a stitch despite being odd.
        out.add_stitch_absolute(b0 != 0x61 && (b0 & 1) ? Command::JUMP : Command::STITCH, x, y);
    }
    finish(out);
}

VELUNDA_EMB_READER(read_ksm) {
    (void)settings;
    if (in.size() < 0x200) throw FormatError("KSM file shorter than its header");
    // Records start after the 0x200-byte header, and only that body goes through refuse_text.
    in.seek(0x200);
    refuse_text(in.data().subspan(0x200));
    reserve_for(out, in, 3);
    double x = 0, y = 0;
    // After a trim or needle change, moves become jumps until a code from 0x17 to 0x19 clears
    // this. A repeated trim code while trimmed adds no second TRIM.
    bool trimmed = false;
    while (in.remaining() >= 3) {
        const std::uint8_t my = in.u8(), mx = in.u8(), ctrl = in.u8();
        const int code = ctrl & 0x1F;
        if (!(ctrl & 0x80) || !ksm_code_known(code)) unknown_code(ctrl, in.pos() - 1);
        const double dx = (ctrl & 0x40) ? -mx : mx, dy = (ctrl & 0x20) ? my : -static_cast<double>(my);
        if (code == 0x08) {
            out.add_stitch_absolute(Command::END, x, y);
            return;
        }
        if (code == 0x07 || code == 0x13 || code == 0x1D) {
            if (!trimmed) out.add_stitch_absolute(Command::TRIM, x, y);
            trimmed = true;
        } else if (code >= 0x0B && code <= 0x12) {
            // Needle number is code minus 0x0A, so 0x0B is needle 1 and 0x12 is needle 8.
            out.add_needle_set(code - 0x0A);
            trimmed = true;
        } else if (code == 0x05) {
            out.add_stitch_absolute(Command::STOP, x, y);
        } else if (code == 0x17 || code == 0x18 || code == 0x19) {
            trimmed = false;
        }
        // A record moves when either delta is non-zero. Code 0x00 always adds a point, even with
        // zero deltas, while command records with zero deltas add nothing.
        if (mx || my || code == 0x00) {
            x += dx;
            y += dy;
            out.add_stitch_absolute(trimmed ? Command::JUMP : Command::STITCH, x, y);
        }
    }
    finish(out);
}

VELUNDA_EMB_READER(read_dsz) {
    (void)settings;
    if (in.size() < 512) throw FormatError("DSZ file shorter than its header");
    const auto header = in.bytes(512);
    // The 512-byte Tajima header must pass is_dst_header, and its fields go into out.
    if (!is_dst_header(header)) throw FormatError("not a Tajima header");
    parse_dst_header(header, out);
    reserve_for(out, in, 3);
    double x = 0, y = 0;
    bool ended = false;
    while (in.remaining() >= 3) {
        const std::uint8_t my = in.u8(), mx = in.u8(), ctrl = in.u8();
        // A final 0x1A, 0, 0 record counts as a proper end, just as END does.
        if (my == 0x1A && mx == 0 && ctrl == 0 && in.at_end()) {  // end of file marked without END
            ended = true;
            break;
        }
        // Mask 0x9F drops the two sign bits, leaving the command code.
        const int c = ctrl & 0x9F;
        if (!(ctrl & 0x80) || !dsz_code_known(c)) unknown_code(ctrl, in.pos() - 1);
        const double dx = (ctrl & 0x40) ? -mx : mx, dy = (ctrl & 0x20) ? my : -static_cast<double>(my);
        if (c == 0x90) {
            out.add_stitch_absolute(Command::END, x, y);
            ended = true;
            break;
        }
        Command cmd = Command::STITCH;
        if (c == 0x80) cmd = Command::STITCH;
        else if (c == 0x81) cmd = Command::JUMP;
        else if (c == 0x82) out.add_stitch_absolute(Command::STOP, x, y), cmd = Command::JUMP;
        else if (c == 0x9B) out.add_stitch_absolute(Command::TRIM, x, y), cmd = Command::JUMP;
        else if ((c & 1) && c >= 0x85 && c <= 0x99) out.add_needle_set((c - 0x83) >> 1), cmd = Command::JUMP;
        // Stitches are kept even with zero deltas; other records only when they move.
        if (cmd == Command::STITCH || mx || my) {
            x += dx;
            y += dy;
            out.add_stitch_absolute(cmd, x, y);
        }
    }
    // Compares the number of 3-byte records consumed after the header with the header's ST count.
    check_complete(ended, (in.pos() - 512) / 3, dst_header_count(header, "ST"));
    finish(out);
}

VELUNDA_EMB_READER(read_mit) {
    (void)settings;
    reserve_for(out, in, 2);
    double x = 0, y = 0;
    // Starting at -1 means the first record can never be read as a colour change.
    int previous = -1;
    while (in.remaining() >= 2) {
        const std::uint8_t b0 = in.u8(), b1 = in.u8();
        // The command is bits 5 and 6 of b0 followed by bits 5 and 6 of b1. Deltas are 5-bit
        // sign-magnitude values doubled, so b0 = 0x83 gives dx = -6.
        const int cmd = (((b0 >> 5) & 3) << 2) | ((b1 >> 5) & 3);
        const int dx = 2 * ((b0 & 0x80) ? -(b0 & 0x1F) : (b0 & 0x1F));
        const int dy = 2 * ((b1 & 0x80) ? -(b1 & 0x1F) : (b1 & 0x1F));
        if (cmd == 0) {
            out.add_stitch_absolute(Command::END, x, y);
            return;
        }
        // Code 0b1000 directly after 0b0111 is a colour change and does not move. Otherwise it
        // moves like any other record.
        if (cmd == 0b1000 && previous == 0b0111) {
            out.add_stitch_absolute(Command::COLOR_CHANGE, x, y);
        } else {
            x += dx;
            y -= dy;
            // Only 0b1100 is a jump; every other non-zero code is a stitch.
            out.add_stitch_absolute(cmd == 0b1100 ? Command::JUMP : Command::STITCH, x, y);
        }
        previous = cmd;
    }
    finish(out);
}

}  // namespace velunda::embroidery::codec
