// Singer XXX: 256-byte header, 2-byte records with 7D/7F escapes, RGB
// colour table after the end record.
#include "embroidery/codecs.hpp"

namespace velunda::embroidery::codec {

VELUNDA_EMB_WRITER(write_xxx) {
    (void)settings;
    // The body is built first because the header needs the record count and the offset of the END
    // record.
    ByteWriter body;
    body.buf.reserve(pattern.stitches.size() * 2 + 16);
    double px = 0, py = 0;
    std::size_t records = 0, end_offset = 0;
    for (const auto& s : pattern.stitches) {
        // Deltas from the previous position, with y negated for the y-up file.
        const int dx = delta(s.x, px), dy = -delta(s.y, py);
        px = s.x;
        py = s.y;
        switch (s.command) {
        case Command::STITCH:
            // ±124 keeps a stitch's first byte clear of 0x7D, 0x7E and 0x7F, which the reader
            // treats as escapes.
            check_range(dx, 124);
            check_range(dy, 124);
            body.u8(dx);
            body.u8(dy);
            break;
        case Command::JUMP:
            // Long jumps use 0x7D and two little-endian 16-bit deltas, 5 bytes in all. Short jumps
            // use 7F 01 with byte deltas.
            if (dx < -124 || dx > 124 || dy < -124 || dy > 124) {
                check_range(dx, 32767);
                check_range(dy, 32767);
                body.u8(0x7D);
                body.u16le(dx);
                body.u16le(dy);
            } else {
                body.u8(0x7F);
                body.u8(0x01);
                body.u8(dx);
                body.u8(dy);
            }
            break;
        case Command::TRIM:
            body.u8(0x7F);
            body.u8(0x03);
            body.u8(0);
            body.u8(0);
            break;
        case Command::COLOR_CHANGE:
        case Command::STOP:
            body.u8(0x7F);
            body.u8(0x08);
            body.u8(0);
            body.u8(0);
            break;
        case Command::END:
            // An absolute file offset: the body starts right after the 0x100-byte header.
            end_offset = 0x100 + body.size();
            body.u8(0x7F);
            body.u8(0x7F);
            body.u8(0x02);
            body.u8(0x14);
            // continue skips the ++records below, so END is left out of the count.
            continue;
        default: continue;
        }
        ++records;
    }
    const Bounds b = pattern.bounds();
    // read_xxx requires these 0x17 bytes to be zero. The count that follows is at 0x17.
    out.fill(0, 0x17);
    out.u32le(static_cast<std::int64_t>(records));
    out.fill(0, 12);
    out.u32le(static_cast<std::int64_t>(pattern.threads.size()));
    out.fill(0, 2);
    out.u16le(static_cast<int>(std::lround(b.width())));
    out.u16le(static_cast<int>(std::lround(b.height())));
    out.u16le(static_cast<int>(std::lround(pattern.last_x())));
    out.u16le(static_cast<int>(std::lround(-pattern.last_y())));
    out.u16le(static_cast<int>(std::lround(-b.min_x)));
    out.u16le(static_cast<int>(std::lround(b.max_y)));
    // 0xF2 plus 2 bytes plus 8 zeros reaches 0xFC, so the END offset fills the header up to 0x100.
    out.pad_to(0xF2, 0);
    out.u16le(0x20);
    out.fill(0, 8);
    out.u32le(static_cast<std::int64_t>(end_offset));
    out.append(body.buf);
    // Two bytes between the END record and the colour table. The reader skips them after skipping
    // END's last two bytes.
    out.u8(0);
    out.u8(0);
    // Each colour entry is a zero byte then RGB, 4 bytes.
    for (const auto& t : pattern.threads) {
        out.u8(0);
        out.u8(t.red());
        out.u8(t.green());
        out.u8(t.blue());
    }
    // Zero entries pad the table to 21 when there are fewer threads.
    for (std::size_t i = pattern.threads.size(); i < 21; ++i) out.u32le(0);
    out.u32be(0x00FFFFFF);
    out.u8(0);
    out.u8(1);
}

VELUNDA_EMB_READER(read_xxx) {
    (void)settings;
    if (in.size() < 0x100) throw FormatError("XXX file shorter than its header");
    // A non-zero byte anywhere in the first 0x17 is rejected.
    for (std::size_t i = 0; i < 0x17; ++i)
        if (in.data()[i] != 0) throw FormatError("not a Singer header");
    in.seek(0x17);
    const std::size_t declared = in.u32le();
    refuse_text(in.data().subspan(0x100));
    in.seek(0x100);
    out.stitches.reserve(std::min<std::size_t>(in.remaining() / 2 + 1, 1u << 24));
    double x = 0, y = 0;
    bool ended = false;
    std::size_t records = 0;
    // records counts every record read, including END.
    while (in.remaining() >= 2 && !ended) {
        ++records;
        const std::uint8_t b0 = in.u8();
        // 0x7D and 0x7E start a long jump with 16-bit deltas. y is subtracted to convert from the
        // file's y-up.
        if (b0 == 0x7D || b0 == 0x7E) {
            // A truncated record leaves ended false for check_complete.
            if (in.remaining() < 4) break;
            x += in.s16le();
            y -= in.s16le();
            out.add_stitch_absolute(Command::JUMP, x, y);
            continue;
        }
        const std::uint8_t b1 = in.u8();
        if (b0 != 0x7F) {
            x += static_cast<std::int8_t>(b0);
            y -= static_cast<std::int8_t>(b1);
            out.add_stitch_absolute(Command::STITCH, x, y);
            continue;
        }
        // 7F 7F or 7F 18 ends the stitch data. The two bytes that follow belong to the END record.
        if (b1 == 0x7F || b1 == 0x18) {
            out.add_stitch_absolute(Command::END, x, y);
            if (in.remaining() >= 2) in.skip(2);
            ended = true;
            break;
        }
        if (in.remaining() < 2) break;
        const int dx = in.s8(), dy = in.s8();
        if (b1 == 0x01) {
            x += dx;
            y -= dy;
            out.add_stitch_absolute(Command::JUMP, x, y);
        } else if (b1 == 0x03) {
            out.add_stitch_absolute(Command::TRIM, x, y);
            if (dx || dy) {
                x += dx;
                y -= dy;
                out.add_stitch_absolute(Command::JUMP, x, y);
            }
        } else if (b1 == 0x08 || (b1 >= 0x0A && b1 <= 0x17)) {
            out.add_stitch_absolute(Command::COLOR_CHANGE, x, y);
        } else {
            // pos - 3 is the offset of b1, the code byte, since b0, b1 and two delta bytes were
            // read.
            unknown_code(b1, in.pos() - 3);
        }
    }
    // the header's count leaves out the end record in most writers' files
    check_complete(ended, records + 1, declared);
    finish(out);
    // The colour table is read only after a complete END. It has one entry per colour block and
    // stops when fewer than 4 bytes remain.
    if (ended && in.remaining() >= 2) {
        in.skip(2);
        const int blocks = out.count_color_changes() + 1;
        for (int i = 0; i < blocks && in.remaining() >= 4; ++i) {
            // Skips the zero byte that leads each entry.
            in.skip(1);
            const int r = in.u8(), g = in.u8(), b = in.u8();
            Thread t;
            t.color = static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
            out.add_thread(t);
        }
        infer_stops(out);
    }
}

}  // namespace velunda::embroidery::codec
