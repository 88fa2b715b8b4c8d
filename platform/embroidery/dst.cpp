// Tajima DST and the headerless Happy TAP: 3-byte balanced-ternary records.
#include <array>

#include "embroidery/codecs.hpp"

namespace velunda::embroidery::codec {

namespace {

// Bits of (b0, b1, b2) for each weight of one axis, "+w" then "-w".
struct AxisBits {
    // Which of the three record bytes (0 to 2) holds this weight's bits.
    std::uint8_t byte;
    std::uint8_t plus;
    std::uint8_t minus;
};
// Powers of three with one digit of -1, 0 or +1 each reach every whole value from -121 to 121,
// since 81+27+9+3+1 is 121.
constexpr std::array<int, 5> WEIGHTS{81, 27, 9, 3, 1};
// Entries pair with WEIGHTS by position, so the same mask lands in a different record byte for
// each weight.
constexpr std::array<AxisBits, 5> X_BITS{{{2, 0x04, 0x08}, {1, 0x04, 0x08}, {0, 0x04, 0x08}, {1, 0x01, 0x02}, {0, 0x01, 0x02}}};
constexpr std::array<AxisBits, 5> Y_BITS{{{2, 0x20, 0x10}, {1, 0x20, 0x10}, {0, 0x20, 0x10}, {1, 0x80, 0x40}, {0, 0x80, 0x40}}};

struct Encoded {
    std::array<std::uint8_t, 3> b{};
};

// Byte masks for every value -121..121 of each axis, built once.
struct TernaryTables {
    // Indexed by value + 121, so -121 is entry 0 and 121 is entry 242.
    std::array<Encoded, 243> x{}, y{};
    TernaryTables() {
        for (int v = -121; v <= 121; ++v) {
            x[static_cast<std::size_t>(v + 121)] = build(v, X_BITS);
            y[static_cast<std::size_t>(v + 121)] = build(v, Y_BITS);
        }
    }
    // Worked for v = 5: weights 81 and 27 are skipped, 9 sets plus (5 left as -4), 3 sets minus
    // (-1 left), 1 sets minus (0 left); so 5 is stored as 9 - 3 - 1.
    static Encoded build(int v, const std::array<AxisBits, 5>& bits) {
        Encoded e;
        for (std::size_t i = 0; i < WEIGHTS.size(); ++i) {
            const int w = WEIGHTS[i];
            // A weight is taken once the remainder reaches half of it, so what is left stays
            // within what the smaller weights can still reach; for weight 9, half is 5.
            const int half = (w + 1) / 2;
            if (v >= half) {
                e.b[bits[i].byte] |= bits[i].plus;
                v -= w;
            } else if (v <= -half) {
                e.b[bits[i].byte] |= bits[i].minus;
                v += w;
            }
        }
        return e;
    }
};
// A function-local static is initialised once, on the first call, even with concurrent callers.
const TernaryTables& tables() {
    static const TernaryTables t;
    return t;
}

// Adds each set plus weight and subtracts each set minus weight, so a weight with both bits set
// adds nothing; the entries that build makes decode back to the value they were built from.
int decode_axis(const std::uint8_t* b, const std::array<AxisBits, 5>& bits) {
    int v = 0;
    for (std::size_t i = 0; i < WEIGHTS.size(); ++i) {
        if (b[bits[i].byte] & bits[i].plus) v += WEIGHTS[i];
        if (b[bits[i].byte] & bits[i].minus) v -= WEIGHTS[i];
    }
    return v;
}

void write_records(const Pattern& p, ByteWriter& out) {
    const auto& t = tables();
    // Three bytes per stitch, plus one for the closing 0x1A that write_dst appends.
    out.buf.reserve(out.buf.size() + p.stitches.size() * 3 + 1);
    double px = 0, py = 0;
    for (const auto& s : p.stitches) {
        // dy is negated because pattern y grows downward and file y grows upward.
        int dx = delta(s.x, px), dy = -delta(s.y, py);
        px = s.x;
        py = s.y;
        // A value outside ±121 would index past the tables, so check_range is given that bound for
        // each axis.
        check_range(dx, 121);
        check_range(dy, 121);
        const Encoded& ex = t.x[static_cast<std::size_t>(dx + 121)];
        const Encoded& ey = t.y[static_cast<std::size_t>(dy + 121)];
        // The two low bits of the third byte go into every record; read_records passes records
        // without them to unknown_code unless all three bytes are zero.
        std::uint8_t b0 = ex.b[0] | ey.b[0], b1 = ex.b[1] | ey.b[1], b2 = ex.b[2] | ey.b[2] | 0x03;
        switch (s.command) {
        case Command::JUMP: b2 |= 0x80; break;
        case Command::COLOR_CHANGE:
        // STOP takes the colour-change code, so it reads back as COLOR_CHANGE; write_dst counts
        // both in its header.
        case Command::STOP: b2 |= 0xC0; break;
        case Command::END: b2 |= 0xF0; break;
        case Command::SEQUIN_MODE: b2 |= 0x40; break;
        // Same flag as JUMP; the reader tells them apart only by whether a SEQUIN_MODE record has
        // switched sequin mode on.
        case Command::SEQUIN_EJECT: b2 |= 0x80; break;
        default: break;
        }
        out.u8(b0);
        out.u8(b1);
        out.u8(b2);
    }
}

// Reads records to the end record; returns false when the data ran out
// first. Every record has the two low bits of its third byte set: a
// record without them is not Tajima data.
bool read_records(ByteReader& in, Pattern& out, const ReadSettings& settings) {
    // Capacity is capped at 1 << 24 records, so a large input never reserves more than that up
    // front.
    out.stitches.reserve(std::min<std::size_t>(in.remaining() / 3 + 1, 1u << 24));
    double x = 0, y = 0;
    bool sequin_mode = false;
    bool ended = false;
    // One or two trailing bytes that cannot make a record are ignored.
    while (in.remaining() >= 3) {
        const std::size_t at = in.pos();
        auto rec = in.bytes(3);
        const std::uint8_t* b = rec.data();
        const int dx = decode_axis(b, X_BITS), dy = decode_axis(b, Y_BITS);
        const std::uint8_t b2 = b[2];
        // all-zero records open some TAP files
        if ((b2 & 0x03) != 0x03 && (b[0] | b[1] | b2) != 0) unknown_code(b2, at + 2);
        // The end record's move still applies before END is added, and reading stops here even if
        // bytes remain.
        if ((b2 & 0xF3) == 0xF3) {
            x += dx;
            y -= dy;
            out.add_stitch_absolute(Command::END, x, y);
            ended = true;
            break;
        }
        x += dx;
        y -= dy;
        Command c;
        if ((b2 & 0xC3) == 0xC3) {
            c = Command::COLOR_CHANGE;
        } else if ((b2 & 0xC3) == 0x43) {
            c = Command::SEQUIN_MODE;
            // Each SEQUIN_MODE record flips the mode, so later 0x83 records read as SEQUIN_EJECT
            // until the next one.
            sequin_mode = !sequin_mode;
        } else if ((b2 & 0xC3) == 0x83) {
            c = sequin_mode ? Command::SEQUIN_EJECT : Command::JUMP;
        } else {
            c = Command::STITCH;
        }
        out.add_stitch_absolute(c, x, y);
    }
    infer_trims(out, settings.jumps_per_trim);
    finish(out);
    // False when the input ran out without an end record; read_dst hands this to check_complete,
    // and read_tap discards it.
    return ended;
}

}  // namespace

VELUNDA_EMB_WRITER(write_dst) {
    (void)settings;
    DstHeaderInfo info;
    info.label = machine_label(pattern, 8);
    info.records = static_cast<int>(pattern.stitches.size());
    // STOP is written with the colour-change code, so it is counted with the colour changes.
    info.color_changes = pattern.count_color_changes() + static_cast<int>(pattern.count(Command::STOP));
    info.extents = extents_y_up(pattern);
    info.last_x = static_cast<int>(std::lround(pattern.last_x()));
    // Negated like each record's dy, so the header uses the file's y-up direction.
    info.last_y = -static_cast<int>(std::lround(pattern.last_y()));
    out.str(dst_header_fields(info));
    out.u8(0x1A);
    // The header text is followed by 0x1A, then spaces fill it to the fixed 512 bytes that
    // read_dst expects.
    out.pad_to(512, ' ');
    write_records(pattern, out);
    out.u8(0x1A);
}

VELUNDA_EMB_READER(read_dst) {
    if (in.size() < 512) throw FormatError("DST file shorter than its 512-byte header");
    const auto header = in.bytes(512);
    if (!is_dst_header(header)) throw FormatError("not a Tajima header");
    parse_dst_header(header, out);
    const bool ended = read_records(in, out, settings);
    // The number of records read is the byte count past the header divided by three;
    // check_complete gets it with the header's ST field and whether END was seen.
    check_complete(ended, (in.pos() - 512) / 3, dst_header_count(header, "ST"));
}

VELUNDA_EMB_WRITER(write_tap) {
    (void)settings;
    // TAP is the DST record stream with no header and no trailing 0x1A.
    write_records(pattern, out);
}

VELUNDA_EMB_READER(read_tap) {
    refuse_text(in.data());
    // The return value of read_records is discarded, so a missing end record does not fail this
    // read.
    read_records(in, out, settings);
}

}  // namespace velunda::embroidery::codec
