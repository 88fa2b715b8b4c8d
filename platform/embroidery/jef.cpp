// Janome JEF (binary header with hoop data and palette indices, EXP-like
// records) and the older SEW, which shares the record encoding.
#include <array>
#include <chrono>
#include <ctime>

#include "embroidery/codecs.hpp"
#include "embroidery/palettes.hpp"

namespace velunda::embroidery::codec {

namespace {

// Reads records to the end record; returns false when the data ran out first.
bool read_jef_records(ByteReader& in, Pattern& out) {
    // The reservation assumes one stitch per 2 bytes, capped at 2^24.
    out.stitches.reserve(std::min<std::size_t>(in.remaining() / 2 + 1, 1u << 24));
    double x = 0, y = 0;
    // after_change suppresses a trim for a zero-delta 0x80 0x02 or 0x04 record that comes right
    // after a colour change. Plain stitches clear it.
    bool after_change = false;
    while (in.remaining() >= 2) {
        const std::uint8_t b0 = in.u8(), b1 = in.u8();
        // Any pair not starting with 0x80 is a stitch delta, with y negated.
        if (b0 != 0x80) {
            x += static_cast<std::int8_t>(b0);
            y -= static_cast<std::int8_t>(b1);
            out.add_stitch_absolute(Command::STITCH, x, y);
            after_change = false;
            continue;
        }
        if (b1 == 0x10) {
            out.add_stitch_absolute(Command::END, x, y);
            return true;
        }
        if (in.remaining() < 2) break;
        const int dx = in.s8(), dy = -in.s8();
        // An odd second byte means a colour change. It is followed by a jump only if the delta is
        // non-zero.
        if (b1 & 1) {
            out.add_stitch_absolute(Command::COLOR_CHANGE, x, y);
            after_change = true;
            if (dx || dy) {
                x += dx;
                y += dy;
                out.add_stitch_absolute(Command::JUMP, x, y);
            }
        } else if (b1 == 0x02 || b1 == 0x04) {
            if (dx == 0 && dy == 0) {
                if (!after_change) out.add_stitch_absolute(Command::TRIM, x, y);
                continue;
            }
            x += dx;
            y += dy;
            out.add_stitch_absolute(Command::JUMP, x, y);
        }
    }
    // The data ran out before an end record, so the pattern is finished here and false is
    // returned.
    finish(out);
    return false;
}

std::string date_stamp(const Pattern& p) {
    // Only a stored date of exactly 14 characters is reused. Otherwise the current UTC time is
    // formatted as YYYYMMDDHHMMSS, which is also 14 characters.
    if (auto d = p.get_metadata("date"); d && d->size() == 14) return *d;
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return std::string(buf).substr(0, 14);
}

struct Hoop {
    int code, width, height;  // 0.1 mm
};
// Smallest first; the design is centred in the hoop.
constexpr std::array<Hoop, 4> HOOPS{{{1, 500, 500}, {3, 1260, 1100}, {2, 1400, 2000}, {4, 2000, 2000}}};

}  // namespace

VELUNDA_EMB_WRITER(write_jef) {
    (void)settings;
    // Colours are matched only against indices 1 to 78, which leaves out the placeholder at 0.
    // Consecutive distinct threads never share an index.
    const auto indices = palette_indices_for_blocks(jef_palette(), pattern.threads, 1, 78);
    const int colors = static_cast<int>(indices.size());

    ByteWriter body;
    body.buf.reserve(pattern.stitches.size() * 2 + 16);
    double px = 0, py = 0;
    for (const auto& s : pattern.stitches) {
        // Deltas are relative to the previous stitch, with y negated, and check_range limits each
        // one to ±127 so it fits one signed byte.
        const int dx = delta(s.x, px), dy = -delta(s.y, py);
        px = s.x;
        py = s.y;
        check_range(dx, 127);
        check_range(dy, 127);
        switch (s.command) {
        case Command::STITCH:
            body.u8(dx);
            body.u8(dy);
            break;
        case Command::JUMP:
            body.u8(0x80);
            body.u8(0x02);
            body.u8(dx);
            body.u8(dy);
            break;
        case Command::TRIM:
            body.u8(0x80);
            body.u8(0x02);
            body.u8(0);
            body.u8(0);
            break;
        // Colour changes and stops share the 0x80 0x01 encoding.
        case Command::COLOR_CHANGE:
        case Command::STOP:
            body.u8(0x80);
            body.u8(0x01);
            body.u8(dx);
            body.u8(dy);
            break;
        case Command::END:
            body.u8(0x80);
            body.u8(0x10);
            break;
        default: break;
        }
    }

    const Extents e = extents_y_up(pattern);
    const int left = e.minus_x, top = e.plus_y, right = e.plus_x, bottom = e.minus_y;
    // The design is centred, so it needs twice the larger half-extent on each axis. For example,
    // left 300, right 500, top 200 and bottom 400 need 1000 × 800. That does not fit 500 × 500 but
    // does fit 1260 × 1100, giving code 3. If no hoop fits, code 4 is kept.
    const int half_w = std::max(left, right), half_h = std::max(top, bottom);
    int hoop = 4;
    for (const auto& h : HOOPS) {
        if (half_w * 2 <= h.width && half_h * 2 <= h.height) {
            hoop = h.code;
            break;
        }
    }

    // The stitch offset is 0x74 plus 8 bytes per colour, for the index table and the table of 13s.
    // The header fields follow: 0x14 at 4, the date at 8, the colour count at 0x18, the record
    // count at 0x1C, the hoop at 0x20, the extents at 0x24, and four 16-byte hoop-edge groups
    // ending at 0x74.
    out.u32le(0x74 + 8 * colors);
    out.u32le(0x14);
    out.str(date_stamp(pattern));
    out.u8(0);
    out.u8(0);
    out.u32le(colors);
    // This counts 2-byte units of body, which read_jef compares with the bytes it consumed divided
    // by 2.
    out.u32le(static_cast<std::int64_t>(body.size() / 2));
    out.u32le(hoop);
    out.u32le(left);
    out.u32le(top);
    out.u32le(right);
    out.u32le(bottom);
    // Each group holds the margin from each design edge to a hoop of the given half size. For
    // example, half width 550 with left 300 gives 250. If any margin is negative, all four values
    // are written as -1.
    auto hoop_edges = [&](int half_width, int half_height) {
        const int l = half_width - left, t = half_height - top, r = half_width - right, b = half_height - bottom;
        if (l < 0 || t < 0 || r < 0 || b < 0) {
            for (int i = 0; i < 4; ++i) out.u32le(-1);
        } else {
            out.u32le(l);
            out.u32le(t);
            out.u32le(r);
            out.u32le(b);
        }
    };
    hoop_edges(550, 550);
    hoop_edges(250, 250);
    hoop_edges(700, 1000);
    hoop_edges(700, 1000);
    for (int idx : indices) out.u32le(idx);
    // Every colour gets the same value 13 in the second per-colour table.
    for (int i = 0; i < colors; ++i) out.u32le(13);
    out.append(body.buf);
}

VELUNDA_EMB_READER(read_jef) {
    (void)settings;
    if (in.size() < 0x74) throw FormatError("JEF file shorter than its header");
    const std::uint32_t stitch_offset = in.u32le();
    in.seek(0x18);
    const std::uint32_t colors = in.u32le();
    // The stitch offset must lie between the end of the fixed header and the end of the file. The
    // colour count must fit 4-byte entries after 0x74.
    if (stitch_offset > in.size() || stitch_offset < 0x74) throw FormatError("JEF stitch offset out of range");
    if (colors > (in.size() - 0x74) / 4) throw FormatError("JEF colour count out of range");
    in.seek(0x74);
    for (std::uint32_t i = 0; i < colors; ++i) {
        const std::int32_t idx = in.s32le();
        // Only indices 1 to the palette size minus 1 are looked up. Anything else copies the
        // previous thread, or a default thread for the first one.
        if (idx > 0 && idx < static_cast<std::int32_t>(jef_palette().size()))
            out.add_thread(thread_from_palette(jef_palette(), idx, "Janome"));
        else if (!out.threads.empty())
            out.add_thread(out.threads.back());  // 0 marks a stop: same thread
        else
            out.add_thread(default_thread(i));
    }
    in.seek(0x1C);
    // The header's point count is checked against the 2-byte units consumed from stitch_offset,
    // including escape records.
    const std::size_t points = in.u32le();
    in.seek(stitch_offset);
    const bool ended = read_jef_records(in, out);
    check_complete(ended, (in.pos() - stitch_offset) / 2, points);
    // Trims and stops are inferred only after all records have been read.
    infer_trims(out, settings.jumps_per_trim);
    infer_stops(out);
}

VELUNDA_EMB_READER(read_sew) {
    (void)settings;
    constexpr std::size_t STITCHES = 0x1D78;
    // Stitch records start at the fixed offset 0x1D78. Colour indices are u16 values taken modulo
    // the 79-entry palette.
    if (in.size() < STITCHES) throw FormatError("SEW file shorter than its header");
    const std::uint16_t colors = in.u16le();
    if (colors > 1000) throw FormatError("SEW colour count out of range");
    for (std::uint16_t i = 0; i < colors; ++i) {
        const int idx = in.u16le();
        out.add_thread(thread_from_palette(sew_palette(), idx % static_cast<int>(sew_palette().size()), "Janome"));
    }
    in.seek(STITCHES);
    // The end-record result is ignored here, so SEW gets no completeness check and no trim or stop
    // inference.
    read_jef_records(in, out);
}

}  // namespace velunda::embroidery::codec
