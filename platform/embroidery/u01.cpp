// Barudan U01 (own 256-byte header) and DSB (DST header): 3-byte
// sign-magnitude records with explicit trim, stop and needle commands.
#include "embroidery/codecs.hpp"

namespace velunda::embroidery::codec {

namespace {

// Reads records to END; returns false when the data ran out first. With
// `colour_by_needle` every needle gets a stand-in thread of its own, so
// that blocks sewn with one needle read back in one colour.
bool read_barudan_records(ByteReader& in, Pattern& out, bool colour_by_needle) {
    // Reserves one stitch per 3-byte record plus one. The cap of 2^24 entries keeps the
    // reservation bounded, however long the input is.
    out.stitches.reserve(std::min<std::size_t>(in.remaining() / 3 + 1, 1u << 24));
    double x = 0, y = 0;
    bool sewn = false;
    while (in.remaining() >= 3) {
        // Offset of the control byte, kept so that unknown_code can report where the bad record
        // starts.
        const std::size_t at = in.pos();
        const std::uint8_t ctrl = in.u8(), my = in.u8(), mx = in.u8();
        if (ctrl == 0x1A) return true;  // end of file marked without END
        // The low five bits select the command. Bit 7 marks a valid record, and codes past 0x18
        // are outside the table below. Both cases go to unknown_code.
        const int code = ctrl & 0x1F;
        if (!(ctrl & 0x80) || code > 0x18) unknown_code(ctrl, at);
        // Bit 0x20 negates x, and y is negated unless bit 0x40 is set. The writer sets 0x40 for a
        // file-up delta below zero, so an internal delta of y +5 is written as magnitude 5 with
        // 0x40 and reads back as +5.
        const double dx = (ctrl & 0x20) ? -mx : mx;
        const double dy = (ctrl & 0x40) ? my : -static_cast<double>(my);  // file y up
        const bool moves = mx || my;
        // Adds the record's delta to the running position and stores the absolute result, so every
        // command type moves the pen the same way.
        auto move = [&](Command c) {
            x += dx;
            y += dy;
            out.add_stitch_absolute(c, x, y);
        };
        if (code == 0x00 || code == 0x02 || code == 0x04) {
            move(Command::STITCH);
            sewn = true;
        } else if (code == 0x01 || code == 0x03 || code == 0x05) {
            move(Command::JUMP);
        } else if (code == 0x06 || code == 0x07) {
            // The trim is placed at the current position before any movement. Movement carried by
            // a trim, stop or needle record becomes a separate jump.
            out.add_stitch_absolute(Command::TRIM, x, y);
            if (moves) move(Command::JUMP);
        } else if (code == 0x08) {
            out.add_stitch_absolute(Command::STOP, x, y);
            if (moves) move(Command::JUMP);
        } else if (code >= 0x09 && code <= 0x17) {
            // Codes 0x09 to 0x17 map to needles 1 to 15, so code 0x0B sets needle 3 and picks
            // default_thread(2).
            out.add_needle_set(code - 8);
            if (colour_by_needle) {
                // a design sewn before its first needle record uses the first needle
                if (sewn && out.threads.empty()) out.add_thread(default_thread(0));
                // If nothing was sewn since the last needle record, that needle's thread is
                // dropped. A run of needle records therefore leaves only the thread of the last
                // one.
                if (!sewn && !out.threads.empty()) out.threads.pop_back();
                out.add_thread(default_thread(static_cast<std::size_t>(code - 9)));
            }
            // Reset so that the next needle record can tell whether this needle sewed anything.
            sewn = false;
            if (moves) move(Command::JUMP);
        } else if (code == 0x18) {
            move(Command::END);
            return true;
        }
    }
    // Reached only when fewer than 3 bytes remain before an END record or a 0x1A byte.
    return false;
}

// Builds the control byte from a command code and signed deltas. A command other than stitch or
// jump that has no movement gets both sign bits, so code 0x08 at (0,0) gives 0xE8.
std::uint8_t record_ctrl(int code, int dx, int dy_up) {
    std::uint8_t ctrl = static_cast<std::uint8_t>(0x80 | code);
    if (dx == 0 && dy_up == 0 && code != 0x00 && code != 0x01) return ctrl | 0x60;  // as Wilcom writes commands
    // Sign bits match the reader: 0x40 marks a negative file-up y, and 0x20 marks a negative x.
    if (dy_up < 0) ctrl |= 0x40;
    if (dx < 0) ctrl |= 0x20;
    return ctrl;
}

}  // namespace

VELUNDA_EMB_WRITER(write_u01) {
    (void)settings;
    const Extents e = extents_y_up(pattern);
    // The first 128 bytes are filled with '0' characters, ahead of the extents at offset 128.
    out.fill('0', 128);
    out.u16le(-e.minus_x);
    out.u16le(-e.minus_y);
    out.u16le(e.plus_x);
    out.u16le(e.plus_y);
    out.u32le(0);
    // Lands at 128 + 4×2 + 4 = 140 = 0x8C, the offset that read_u01 seeks for the declared count.
    out.u32le(static_cast<std::int64_t>(pattern.stitches.size()));
    out.u16le(static_cast<int>(std::lround(pattern.last_x())));
    out.u16le(static_cast<int>(std::lround(-pattern.last_y())));
    // Records start at 0x100 in both the writer and read_u01.
    out.pad_to(0x100, 0);
    out.buf.reserve(out.size() + pattern.stitches.size() * 3);
    double px = 0, py = 0;
    for (const auto& s : pattern.stitches) {
        // Deltas are taken from the previously rounded positions. y is negated because the file is
        // y-up.
        const int dx = delta(s.x, px), dy = -delta(s.y, py);
        px = s.x;
        py = s.y;
        // One byte holds each magnitude and the sign goes into the control byte, so the limit is
        // ±127.
        check_range(dx, 127);
        check_range(dy, 127);
        int code;
        switch (s.command) {
        case Command::STITCH: code = 0x00; break;
        case Command::JUMP: code = 0x01; break;
        case Command::TRIM: code = 0x07; break;
        case Command::STOP:
        case Command::COLOR_CHANGE: code = 0x08; break;
        case Command::NEEDLE_SET: code = 0x08 + std::clamp(s.needle, 1, 15); break;
        case Command::END: code = 0x18; break;
        // Other commands emit no record and do not break the delta chain, because px and py were
        // already advanced.
        default: continue;
        }
        out.u8(record_ctrl(code, dx, dy));
        // The y magnitude precedes x, matching the reader's order of my then mx.
        out.u8(std::abs(dy));
        out.u8(std::abs(dx));
    }
}

VELUNDA_EMB_READER(read_u01) {
    (void)settings;
    if (in.size() < 0x100) throw FormatError("U01 file shorter than its header");
    in.seek(0x8C);
    const std::size_t declared = in.u32le();
    in.seek(0x100);
    // Colour by needle is always on, because the header carries no thread table.
    const bool ended = read_barudan_records(in, out, true);
    // Bytes consumed past the header, divided by 3, give the record count compared with the
    // declared one.
    check_complete(ended, (in.pos() - 0x100) / 3, declared);
    finish(out);
}

VELUNDA_EMB_READER(read_dsb) {
    (void)settings;
    if (in.size() < 512) throw FormatError("DSB file shorter than its header");
    const auto header = in.bytes(512);
    if (!is_dst_header(header)) throw FormatError("not a Tajima header");
    parse_dst_header(header, out);
    // Needle colours are invented only when the DST-style header supplied no threads.
    const bool ended = read_barudan_records(in, out, out.threads.empty());
    check_complete(ended, (in.pos() - 512) / 3, dst_header_count(header, "ST"));
    finish(out);
}

}  // namespace velunda::embroidery::codec
