// Tajima TBF: ASCII/binary header with a needle table (DO) and thread
// list (DA), then 3-byte records dx, dy, ctrl.
#include <cstdio>

#include "embroidery/codecs.hpp"

namespace velunda::embroidery::codec {

namespace {
// Records start at HEADER. The needle table begins at NEEDLE_TABLE, and the 5-byte thread entries
// run from THREAD_LIST up to THREAD_END.
constexpr std::size_t HEADER = 0x600, NEEDLE_TABLE = 0x10B, THREAD_LIST = 0x20E, THREAD_END = 0x376;
}

VELUNDA_EMB_WRITER(write_tbf) {
    (void)settings;
    // One entry per NEEDLE_SET in stitch order, clamped to 1..255. Each then fits one byte and is
    // never zero, and zero is where read_tbf stops reading the table.
    std::vector<int> needles;
    for (const auto& s : pattern.stitches)
        if (s.command == Command::NEEDLE_SET) needles.push_back(std::clamp(s.needle, 1, 255));
    // More than 255 needle records cannot fit the table.
    if (needles.size() > 255) throw TooManyColorChangesError(static_cast<int>(needles.size()) - 1, 254);

    // Version text padded with spaces to 0x80, where read_tbf expects the DST-style fields to
    // begin.
    out.str("3.00");
    out.pad_to(0x80, ' ');
    DstHeaderInfo info;
    info.label = machine_label(pattern, 16);
    info.records = static_cast<int>(pattern.stitches.size());
    info.color_changes = static_cast<int>(needles.size());
    info.extents = extents_y_up(pattern);
    info.last_x = static_cast<int>(std::lround(pattern.last_x()));
    // Negated because the header stores the end point with y up.
    info.last_y = -static_cast<int>(std::lround(pattern.last_y()));
    std::string fields = dst_header_fields(info);
    // If "MX:" is missing, find returns npos and the whole field string is kept.
    fields = fields.substr(0, fields.find("MX:"));  // TBF has no MX/MY/PD
    out.str(fields);
    std::string tp = "TP:EG/";
    // Pads "TP:EG/" with spaces to 35 characters.
    tp.resize(3 + 32, ' ');
    out.str(tp + "\r");
    out.str("JC:3\r");
    // read_tbf expects "DO" at 0x107 and the table itself at 0x10B, after this repeated byte. The
    // byte is 0 when there are no needles.
    out.str("DO:");
    // the byte before the table repeats the first needle, as Wilcom writes it
    out.u8(needles.empty() ? 0 : needles.front());
    for (int n : needles) out.u8(n);
    // Zero-fills the rest of the table so that '\r' lands at 0x20A and "DA" at 0x20B, where
    // read_tbf checks for them.
    out.pad_to(0x20A, 0);
    out.u8('\r');
    out.str("DA:");
    // thread per needle, needle order
    int max_needle = 0;
    for (int n : needles) max_needle = std::max(max_needle, n);
    // Writes one 5-byte entry ('E', r, g, b, ' ') for each needle number from 1 to the highest
    // used. The entries stop before passing THREAD_END, which allows at most 72.
    for (int n = 1; n <= max_needle && out.size() + 5 <= THREAD_END; ++n) {
        Thread t = default_thread(static_cast<std::size_t>(n - 1));
        // A needle takes the thread of the first needle record that selects it. A number that no
        // record selects keeps the default thread for its index.
        for (std::size_t i = 0; i < needles.size(); ++i)
            if (needles[i] == n) {
                t = i < pattern.threads.size() ? pattern.threads[i] : default_thread(i);
                break;
            }
        out.u8('E');
        out.u8(t.red());
        out.u8(t.green());
        out.u8(t.blue());
        out.u8(' ');
    }
    out.pad_to(THREAD_END, ' ');
    out.u8(0x0D);
    out.u8(0x1A);
    // Ends the thread area with 0x0D 0x1A and fills the header with spaces to 0x600.
    out.pad_to(HEADER, ' ');

    double px = 0, py = 0;
    for (const auto& s : pattern.stitches) {
        // Deltas are taken from the previous record's position, starting at the origin. Y is
        // negated, and each delta must fit a signed byte (±127).
        const int dx = delta(s.x, px), dy = -delta(s.y, py);
        px = s.x;
        py = s.y;
        check_range(dx, 127);
        check_range(dy, 127);
        int ctrl;
        switch (s.command) {
        case Command::STITCH: ctrl = 0x80; break;
        case Command::JUMP: ctrl = 0x90; break;
        case Command::TRIM: ctrl = 0x86; break;
        case Command::NEEDLE_SET: ctrl = 0x81; break;
        case Command::STOP:
        // Both commands write 0x40, which read_tbf reads back as STOP.
        case Command::COLOR_CHANGE: ctrl = 0x40; break;
        case Command::END: ctrl = 0x8F; break;
        default: continue;
        }
        out.u8(dx);
        out.u8(dy);
        out.u8(ctrl);
    }
    // A single 0x1A follows the last record.
    out.u8(0x1A);
}

VELUNDA_EMB_READER(read_tbf) {
    if (in.size() < HEADER) throw FormatError("TBF file shorter than its header");
    // The DST-style fields sit between 0x80 and the needle table. Together with the four marker
    // bytes, they decide whether the file is accepted.
    const auto fields = in.data().subspan(0x80, NEEDLE_TABLE - 0x80);
    if (!is_dst_header(fields) || in.data()[0x107] != 'D' || in.data()[0x108] != 'O' || in.data()[0x20B] != 'D' ||
        in.data()[0x20C] != 'A')
        throw FormatError("not a TBF header");
    parse_dst_header(fields, out);
    std::vector<int> needles;
    in.seek(NEEDLE_TABLE);
    // Needle numbers are read until a zero byte or 255 entries. Index i is the needle of the i-th
    // needle record.
    for (std::size_t i = 0; i < 255; ++i) {
        const int n = in.u8();
        if (n == 0) break;
        needles.push_back(n);
    }
    std::vector<Thread> by_needle;
    in.seek(THREAD_LIST);
    // Entries are read while each starts with 'E' and fits before THREAD_END. Entry k is the
    // thread for needle k + 1.
    while (in.pos() + 5 <= THREAD_END && in.peek() == 'E') {
        in.skip(1);
        Thread t;
        const int r = in.u8(), g = in.u8(), b = in.u8();
        // Packs the bytes as 0xRRGGBB.
        t.color = static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
        by_needle.push_back(t);
        in.skip(1);
    }
    in.seek(HEADER);
    out.stitches.reserve(std::min<std::size_t>(in.remaining() / 3 + 1, 1u << 24));
    double x = 0, y = 0;
    std::size_t needle_records = 0;
    bool ended = false, sewn = false;
    while (in.remaining() >= 3) {
        const int dx = in.s8(), dy = in.s8();
        const std::uint8_t ctrl = in.u8();
        // The movement is applied before the control byte is checked, so command records move the
        // position too.
        x += dx;
        y -= dy;
        if (ctrl == 0x8F) {
            out.add_stitch_absolute(Command::END, x, y);
            ended = true;
            break;
        }
        switch (ctrl) {
        case 0x80:
            out.add_stitch_absolute(Command::STITCH, x, y);
            sewn = true;
            break;
        case 0x90:
            // A jump that goes nowhere is the trim mark: Tajima's software
            // puts it after every needle change and before the moves the
            // same design's other formats cut the thread for.
            out.add_stitch_absolute(dx == 0 && dy == 0 ? Command::TRIM : Command::JUMP, x, y);
            break;
        case 0x86: out.add_stitch_absolute(Command::TRIM, x, y); break;
        case 0x40: out.add_stitch_absolute(Command::STOP, x, y); break;
        case 0x81: {
            // The n-th needle record takes the n-th table entry. Past the end of the table, the
            // record count plus one is used, so the fourth record gives needle 4.
            const int needle = needle_records < needles.size() ? needles[needle_records] : static_cast<int>(needle_records) + 1;
            ++needle_records;
            out.add_needle_set(needle);
            // add_needle_set does not take a position, so the current point is written onto the
            // new record.
            out.stitches.back().x = x;
            out.stitches.back().y = y;
            const std::size_t ni = static_cast<std::size_t>(needle - 1);
            // a needle record before anything was sewn replaces the block's thread
            if (!sewn && !out.threads.empty()) out.threads.pop_back();
            out.add_thread(ni < by_needle.size() ? by_needle[ni] : default_thread(ni));
            // Reset so that a further needle record with nothing sewn in between also replaces
            // this thread.
            sewn = false;
            break;
        }
        default: unknown_code(ctrl, in.pos() - 1);
        }
    }
    // Compares the records read after the header with the header's ST count.
    check_complete(ended, (in.pos() - HEADER) / 3, dst_header_count(fields, "ST"));
    // Runs of jumps after sewing cut the thread, as in DST.
    infer_trims(out, settings.jumps_per_trim);
    finish(out);
}

}  // namespace velunda::embroidery::codec
