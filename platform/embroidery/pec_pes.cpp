// Brother PEC (the block machines sew from: label, palette indices, stitch
// stream, monochrome thumbnails) and PES v1/v6 (PE-Design document header
// with one CEmbOne/CSewSeg object, followed by the PEC block and, for v6,
// the RGB addendum).
#include <algorithm>
#include <array>
#include <cstdio>

#include "embroidery/codecs.hpp"
#include "embroidery/palettes.hpp"

namespace velunda::embroidery::codec {

namespace {

// Each thumbnail is a 48 × 38 one-bit image, six bytes per row, 228 bytes in all.
constexpr int THUMB_W = 48, THUMB_H = 38, THUMB_STRIDE = 6, THUMB_BYTES = THUMB_STRIDE * THUMB_H;

// Rounded-rectangle frame Brother machines draw around each thumbnail.
std::array<std::uint8_t, THUMB_BYTES> thumbnail_frame() {
    std::array<std::uint8_t, THUMB_BYTES> t{};
    auto row = [&](int y, std::array<std::uint8_t, 6> r) { std::copy(r.begin(), r.end(), t.begin() + y * THUMB_STRIDE); };
    row(1, {0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
    row(2, {0x08, 0, 0, 0, 0, 0x10});
    row(3, {0x04, 0, 0, 0, 0, 0x20});
    for (int y = 4; y <= 33; ++y) row(y, {0x02, 0, 0, 0, 0, 0x40});
    row(34, {0x04, 0, 0, 0, 0, 0x20});
    row(35, {0x08, 0, 0, 0, 0, 0x10});
    row(36, {0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
    return t;
}

struct PecGeometry {
    Bounds bounds;
    std::vector<int> indices;  // PEC palette index per block
};

PecGeometry pec_geometry(const Pattern& p) {
    PecGeometry g;
    g.bounds = p.bounds();
    // Only PEC indices 1 to 63 are used, one per entry of the thread list.
    g.indices = palette_indices_for_blocks(pec_palette(), p.threads, 1, 63);
    return g;
}

void put_long(ByteWriter& out, int v, int flags) {
    // Long form: high bit set, flags in bits 12–13 (0x10 jump, 0x20 trim) and a 12-bit
    // two's-complement value. For example, -5 with the jump flag becomes 0x9FFB, written high byte
    // first.
    const int word = 0x8000 | (flags << 8) | (v & 0x0FFF);
    out.u8((word >> 8) & 0xFF);
    out.u8(word & 0xFF);
}

void put_axis(ByteWriter& out, int v, bool force_long, int flags) {
    // check_range is given 2047, the largest magnitude the 12-bit long form holds.
    check_range(v, 2047);
    // The short form is one byte whose seven bits read_pec_stream takes as negative from 0x40
    // upward, so 64 would come back as -64; hence the ±63 limit. -5 is written as 0x7B.
    if (!force_long && v >= -63 && v <= 63) {
        out.u8(v & 0x7F);
    } else {
        put_long(out, v, flags);
    }
}

std::vector<std::uint8_t> pec_stitches(const Pattern& p, const Bounds& b) {
    ByteWriter out;
    out.buf.reserve(p.stitches.size() * 2 + 16);
    // Deltas start from the bounds' top-left corner, so the first move places the needle relative
    // to that corner.
    double px = b.min_x, py = b.min_y;
    bool trim_next = false;
    int change = 0;
    const auto& s = p.stitches;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const int dx = delta(s[i].x, px), dy = delta(s[i].y, py);
        switch (s[i].command) {
        case Command::STITCH:
            // read_pec_stream reads each of these zero-length flagged moves back as a TRIM
            // followed by a zero-length JUMP.
            if (trim_next) {
                // a trim is a flag on a move: cut in place, then sew
                put_long(out, 0, 0x20);
                put_long(out, 0, 0x20);
                trim_next = false;
            }
            put_axis(out, dx, false, 0);
            put_axis(out, dy, false, 0);
            break;
        case Command::JUMP: {
            // A jump that follows a trim carries the trim flag instead of the jump flag, so no
            // extra move is written.
            const int flags = trim_next ? 0x20 : 0x10;
            trim_next = false;
            put_axis(out, dx, true, flags);
            put_axis(out, dy, true, flags);
            break;
        }
        case Command::TRIM: trim_next = true; break;
        case Command::COLOR_CHANGE:
        case Command::STOP:
            // the machine cuts at a colour change; no separate trim move
            trim_next = false;
            out.u8(0xFE);
            out.u8(0xB0);
            // The third byte alternates 2, 1, 2, … over the changes; STOP is written exactly like
            // a colour change.
            out.u8(change % 2 == 0 ? 2 : 1);
            ++change;
            break;
        case Command::END: out.u8(0xFF); break;
        default: break;
        }
        // The previous position advances on every record, including those that write nothing, and
        // the next delta is taken from it.
        px = s[i].x;
        py = s[i].y;
    }
    // Adds the end code when the pattern has no final END record.
    if (s.empty() || s.back().command != Command::END) out.u8(0xFF);
    return std::move(out.buf);
}

void draw_thumbnails(const Pattern& p, const Bounds& b, std::size_t blocks, ByteWriter& out) {
    const auto frame = thumbnail_frame();
    // Image 0 shows the whole design and image k+1 shows block k; each starts as a copy of the
    // frame.
    std::vector<std::array<std::uint8_t, THUMB_BYTES>> images(blocks + 1, frame);
    // interior 42 x 32 pixels starting at (3, 3)
    const double w = std::max(1.0, b.width()), h = std::max(1.0, b.height());
    // Sizes below one are raised to one so a single-point design does not divide by zero. One
    // scale for both axes keeps the aspect ratio, and the leftover space is split evenly to centre
    // the drawing.
    const double scale = std::min(41.0 / w, 31.0 / h);
    const double off_x = 3 + (41.0 - w * scale) / 2, off_y = 3 + (31.0 - h * scale) / 2;
    std::size_t block = 0;
    for (const auto& s : p.stitches) {
        if (s.command == Command::COLOR_CHANGE || s.command == Command::STOP) {
            ++block;
            continue;
        }
        if (s.command != Command::STITCH) continue;
        const int x = std::clamp(static_cast<int>(off_x + (s.x - b.min_x) * scale), 3, 44);
        const int y = std::clamp(static_cast<int>(off_y + (s.y - b.min_y) * scale), 3, 34);
        // Bits fill least significant first: x = 10 sets 0x04 in byte 1 of its row.
        const std::size_t at = static_cast<std::size_t>(y * THUMB_STRIDE + x / 8);
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (x % 8));
        images[0][at] |= bit;
        // Stitches after more changes than there are blocks appear only in the overall image.
        if (block + 1 < images.size()) images[block + 1][at] |= bit;
    }
    for (const auto& img : images) out.buf.insert(out.buf.end(), img.begin(), img.end());
}

// Writes the PEC block (without the "#PEC0001" signature).
void write_pec_block(const Pattern& p, const PecGeometry& g, ByteWriter& out) {
    const std::size_t start = out.size();
    std::string label = machine_label(p, 8);
    label.resize(16, ' ');
    // "LA:", the 16 label characters and a carriage return take 20 bytes. With the filler and the
    // fixed bytes below, the colour count lands at offset 48, where read_pec_block looks for it.
    out.str("LA:" + label + "\r");
    out.fill(' ', 11);
    out.u8(0x20);
    out.u8(0xFF);
    out.u8(0x00);
    out.u8(THUMB_STRIDE);
    out.u8(THUMB_H);
    out.fill(' ', 12);
    const std::size_t n = g.indices.size();
    // The count byte holds the number of colours minus one, with 0xFF meaning none.
    out.u8(n == 0 ? 0xFF : static_cast<int>(n - 1));
    for (int idx : g.indices) out.u8(idx);
    // The block header is padded to 512 bytes, and the 16-byte stitch header follows it.
    out.pad_to(start + 512, ' ');

    const auto stream = pec_stitches(p, g.bounds);
    // counted from PEC+512: the 16 header bytes below plus the stream
    const std::size_t thumb_offset = 16 + stream.size();
    // Two zero bytes, then the three-byte little-endian thumbnail offset at block offsets 514–516.
    // For example, a 100-byte stream gives 116, so the thumbnails start at block offset 628.
    out.u8(0);
    out.u8(0);
    out.u8(static_cast<int>(thumb_offset & 0xFF));
    out.u8(static_cast<int>((thumb_offset >> 8) & 0xFF));
    out.u8(static_cast<int>((thumb_offset >> 16) & 0xFF));
    out.u8(0x31);
    out.u8(0xFF);
    out.u8(0xF0);
    // Width and height are rounded to whole 0.1 mm. Together with the next two fixed words they
    // close the 16-byte header, so the stream starts at offset 528.
    out.u16le(static_cast<int>(std::lround(g.bounds.width())));
    out.u16le(static_cast<int>(std::lround(g.bounds.height())));
    out.u16le(0x01E0);
    out.u16le(0x01B0);
    out.append(stream);
    // The thumbnails follow the stream directly, at the offset written above.
    draw_thumbnails(p, g.bounds, n, out);
}

// Reads the stitch stream to its end code; returns false when the data
// ran out first.
bool read_pec_stream(ByteReader& in, Pattern& out) {
    // Reserves one record per two remaining bytes, capped at 2^24 records.
    out.stitches.reserve(std::min<std::size_t>(in.remaining() / 2 + 1, 1u << 24));
    double x = 0, y = 0;
    while (!in.at_end()) {
        const std::uint8_t b = in.u8();
        if (b == 0xFF) {
            out.add_stitch_absolute(Command::END, x, y);
            return true;
        }
        if (b == 0xFE) {
            // Skips the two bytes that pec_stitches writes after 0xFE with each change.
            in.skip(2);
            out.add_stitch_absolute(Command::COLOR_CHANGE, x, y);
            continue;
        }
        int flags = 0;
        auto axis = [&](std::uint8_t first) {
            if (first & 0x80) {
                // Collects bits 0x10 and 0x20 from either axis; any flag turns the move into a
                // jump.
                flags |= first & 0x30;
                const int word = ((first & 0x0F) << 8) | in.u8();
                return word >= 0x800 ? word - 0x1000 : word;
            }
            // Short form: 0x7B reads as -5 and 0x05 as 5.
            return first >= 0x40 ? first - 0x80 : static_cast<int>(first);
        };
        const int dx = axis(b);
        const int dy = axis(in.u8());
        // The trim record sits at the position before the move, so the cut comes before the jump.
        if (flags & 0x20) out.add_stitch_absolute(Command::TRIM, x, y);
        x += dx;
        y += dy;
        out.add_stitch_absolute(flags ? Command::JUMP : Command::STITCH, x, y);
    }
    // The data ran out before 0xFF: finish is called on what was read, and the return value
    // reports it.
    finish(out);
    return false;
}

// Reads the PEC block starting at the reader's current position.
void read_pec_block(ByteReader& in, Pattern& out) {
    const std::size_t start = in.pos();
    // The 512 header bytes plus the 16-byte stitch header must be present before anything is read.
    if (in.remaining() < 528) throw FormatError("PEC block truncated");
    in.skip(3);
    // After the "LA:" prefix come 16 label bytes; trailing spaces and NULs are trimmed before
    // cleaning.
    std::string label = in.str(16);
    while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
    label = clean_text(label);
    if (!label.empty()) out.metadata["name"] = label;
    in.seek(start + 48);
    const int n = in.u8() + 1;
    // A count byte of 0xFF makes n equal 256, which stands for no colours.
    const int blocks = n == 256 ? 0 : n;
    // Each index is reduced modulo 65 so that every byte picks an entry of the 65-entry PEC
    // palette.
    for (int i = 0; i < blocks; ++i)
        out.add_thread(thread_from_palette(pec_palette(), in.u8() % 65, "Brother"));
    // the stream's length: the thumbnails follow it, at an offset counted
    // from 16 bytes before the stream
    in.seek(start + 514);
    const std::size_t t0 = in.u8(), t1 = in.u8(), t2 = in.u8();
    // Three-byte little-endian offset, counted from block offset 512, to the thumbnails.
    const std::size_t thumbnails = t0 | (t1 << 8) | (t2 << 16);
    in.seek(start + 528);
    const bool ended = read_pec_stream(in, out);
    // When the stream is unterminated and the thumbnail offset points past the file, the message
    // gives the number of missing bytes.
    if (!ended && thumbnails > 16 && start + 512 + thumbnails > in.size())
        throw FormatError("the file is cut off: " + std::to_string(start + 512 + thumbnails - in.size()) +
                          " bytes of its stitches are missing, and its preview images");
    check_complete(ended, 0, 0);
    // The design's own preview image follows the stitches in every file
    // (the per-colour ones are left out by some writers).
    const std::size_t preview_end = start + 512 + thumbnails + static_cast<std::size_t>(THUMB_BYTES);
    // The first 228-byte image must fit after the stream; only offsets above 16 are checked.
    if (thumbnails > 16 && preview_end > in.size())
        throw FormatError("the file is cut off: " + std::to_string(preview_end - in.size()) +
                          " bytes of its preview image are missing");
    // The stream starts at the design's top-left corner; put the first
    // needle position's origin there as the file does.
}

// A length byte followed by that many characters.
std::string pascal(ByteReader& in) { return clean_text(in.str(in.u8())); }

void put_pascal(ByteWriter& out, const std::string& s) {
    // Truncated to 255 characters so the length fits its single byte.
    const std::string t = s.substr(0, 255);
    out.u8(static_cast<int>(t.size()));
    out.str(t);
}

// One CEmbOne/CSewSeg object holding the whole design.
void write_pes_object(const Pattern& p, const PecGeometry& g, bool palette_colours, ByteWriter& out) {
    const Bounds& b = g.bounds;
    const int w = static_cast<int>(std::lround(b.width())), h = static_cast<int>(std::lround(b.height()));
    // The object is centred on (1000, 1000). For example, a 300 × 200 design gets left 850 and top
    // 900, so the box runs from (850, 900) to (1150, 1100).
    const int left = 1000 - w / 2, top = 1000 - h / 2;

    struct Segment {
        int flag;
        int color;
        std::vector<std::pair<int, int>> points;
    };
    std::vector<Segment> segs;
    std::vector<std::pair<int, int>> color_log;
    std::size_t block = 0;
    auto color_of = [&](std::size_t blk) {
        // v1 segments name PEC palette indices (0 past the end of the list). v6 segments name the
        // block number, an index into the header's thread list.
        if (palette_colours) return blk < g.indices.size() ? g.indices[blk] : 0;
        return static_cast<int>(blk);
    };
    auto local = [&](const Stitch& s) {
        return std::pair<int, int>{static_cast<int>(std::lround(s.x - b.min_x)), static_cast<int>(std::lround(s.y - b.min_y))};
    };
    // The design's origin in local coordinates, the point the first segment starts from.
    std::pair<int, int> last = {static_cast<int>(std::lround(-b.min_x)), static_cast<int>(std::lround(-b.min_y))};
    bool new_color = true;
    for (const auto& s : p.stitches) {
        if (s.command == Command::COLOR_CHANGE || s.command == Command::STOP) {
            ++block;
            new_color = true;
            continue;
        }
        if (s.command != Command::STITCH && s.command != Command::JUMP) continue;
        const int flag = s.command == Command::JUMP ? 1 : 0;
        const auto pt = local(s);
        // A new segment opens on a colour change, on a switch between stitch and jump, or when a
        // stitch segment reaches 1000 points.
        const bool start_new = new_color || segs.empty() || segs.back().flag != flag ||
                               (flag == 0 && segs.back().points.size() >= 1000);
        if (start_new) {
            // The colour log records, for each colour, the index of its first segment and its
            // colour.
            if (new_color) color_log.push_back({static_cast<int>(segs.size()), color_of(block)});
            // Each segment begins at the previous segment's last point so the path stays
            // connected.
            segs.push_back({flag, color_of(block), {last}});
            new_color = false;
        }
        // Jump segments hold only a start and an end; consecutive jumps replace the end point
        // instead of adding points.
        if (flag == 1 && segs.back().points.size() >= 2) segs.back().points.back() = pt;
        else segs.back().points.push_back(pt);
        last = pt;
    }

    out.u16le(0xFFFF);
    out.u16le(0);
    out.u16le(7);
    out.str("CEmbOne");
    for (int i = 0; i < 2; ++i) {
        out.u16le(left);
        out.u16le(top);
        out.u16le(left + w);
        out.u16le(top + h);
    }
    // Identity transform with its translation set to the box's top-left corner.
    for (float f : {1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(left), static_cast<float>(top)}) out.f32le(f);
    out.u16le(1);
    out.u16le(0);
    out.u16le(0);
    out.u16le(w);
    out.u16le(h);
    out.fill(0, 8);
    // The segment count, then the CSewSeg object's header.
    out.u16le(static_cast<int>(segs.size()));
    out.u16le(0xFFFF);
    out.u16le(0);
    out.u16le(7);
    out.str("CSewSeg");
    for (std::size_t i = 0; i < segs.size(); ++i) {
        // Segments after the first are each preceded by 0x8003.
        if (i) out.u16le(0x8003);
        out.u16le(segs[i].flag);
        out.u16le(segs[i].color);
        out.u16le(static_cast<int>(segs[i].points.size()));
        for (auto [x, y] : segs[i].points) {
            out.u16le(x);
            out.u16le(y);
        }
    }
    out.u16le(static_cast<int>(color_log.size()));
    for (auto [seg, color] : color_log) {
        out.u16le(seg);
        out.u16le(color);
    }
    if (palette_colours) {
        out.u32le(0);
    } else {
        // trailer of v6 objects as PE-Design writes it
        out.u32le(0);
        out.u32le(0);
        // Writes each colour-log entry's index, with a zero word between consecutive entries.
        for (std::size_t i = 0; i < color_log.size(); ++i) {
            if (i) out.u32le(0);
            out.u32le(static_cast<std::int64_t>(i));
        }
    }
}

bool has_sewing(const Pattern& p) {
    return std::any_of(p.stitches.begin(), p.stitches.end(), [](const Stitch& s) { return s.command == Command::STITCH; });
}

void write_pes_v1(const Pattern& p, const PecGeometry& g, ByteWriter& out) {
    // Offset 8 holds a placeholder that write_pes patches with the PEC block's offset.
    out.str("#PES0001");
    out.u32le(0);
    out.u16le(1);
    out.u16le(1);
    // Without any STITCH record no object is written, only an object count of zero and a zero
    // word.
    if (has_sewing(p)) {
        out.u16le(1);
        write_pes_object(p, g, true, out);
    } else {
        out.u16le(0);
        out.u32le(0);
    }
}

void write_pes_v6(const Pattern& p, const PecGeometry& g, ByteWriter& out) {
    out.str("#PES0060");
    out.u32le(0);
    out.u16le(1);
    out.str("01");
    put_pascal(out, machine_label(p, 255));
    for (const char* key : {"category", "author", "keywords", "comments"}) put_pascal(out, p.get_metadata(key).value_or(""));
    // Fixed header values; read_pes_threads skips these 36 bytes for version 6.
    for (int v : {0, 0, 130, 180, 0, 200, 200, 100, 100, 100, 7, 19, 1, 1, 0, 100, 1, 0}) out.u16le(v);
    put_pascal(out, "");
    for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) out.f32le(f);
    out.u16le(0);
    out.u16le(0);
    out.u16le(0);
    // The thread list in file order, laid out as read_pes_threads reads it.
    out.u16le(static_cast<int>(p.threads.size()));
    for (std::size_t i = 0; i < p.threads.size(); ++i) {
        const Thread& t = p.threads[i];
        char code[8];
        // Without a catalogue number, the code is the thread's PEC index as three digits, such as
        // "007".
        std::snprintf(code, sizeof code, "%03d", i < g.indices.size() ? g.indices[i] : 0);
        put_pascal(out, t.catalog_number.empty() ? std::string(code) : t.catalog_number);
        out.u8(t.red());
        out.u8(t.green());
        out.u8(t.blue());
        out.u8(0);
        out.u32le(0x0A);
        put_pascal(out, t.label());
        put_pascal(out, t.brand);
        put_pascal(out, t.chart);
    }
    if (has_sewing(p)) {
        out.u16le(1);
        write_pes_object(p, g, false, out);
    } else {
        out.u16le(0);
        out.u32le(0);
    }
}

// Thread list of a v5+ header; empty when the header is not understood.
std::vector<Thread> read_pes_threads(ByteReader& in, int version) {
    std::vector<Thread> threads;
    // Only versions 5 to 10 are parsed. Any other value, including the negative one read_pes
    // produces for non-digits, yields an empty list.
    if (version < 5 || version > 10) return threads;
    // Bytes 0–11 hold the signature, the version digits and the PEC offset.
    in.seek(12);
    in.skip(2 + 2);  // hoop indicator, subversion digits
    // Five strings, matching the label, category, author, keywords and comments that write_pes_v6
    // writes.
    for (int i = 0; i < 5; ++i) pascal(in);
    in.skip(version == 5 ? 24 : version >= 8 ? 38 : 36);
    pascal(in);  // background image
    in.skip(24);
    const int fills = in.u16le(), motifs = in.u16le(), feathers = in.u16le();
    // Fill, motif and feather sections are not parsed, so the thread list behind them cannot be
    // located, and the PEC palette is used instead.
    if (fills || motifs || feathers) return threads;
    const int count = in.u16le();
    for (int i = 0; i < count; ++i) {
        Thread t;
        t.catalog_number = pascal(in);
        const int r = in.u8(), gr = in.u8(), bl = in.u8();
        t.color = static_cast<std::uint32_t>((r << 16) | (gr << 8) | bl);
        in.skip(1 + 4);
        t.description = pascal(in);
        t.brand = pascal(in);
        t.chart = pascal(in);
        threads.push_back(std::move(t));
    }
    return threads;
}

}  // namespace

VELUNDA_EMB_WRITER(write_pec) {
    (void)settings;
    const PecGeometry g = pec_geometry(pattern);
    // The signature is eight bytes, so the block starts at offset 8, where read_pec seeks.
    out.str("#PEC0001");
    write_pec_block(pattern, g, out);
}

VELUNDA_EMB_READER(read_pec) {
    (void)settings;
    // Only the first five signature characters are compared, so any "#PEC0" variant is read.
    if (in.size() < 8 || in.str(5) != "#PEC0") throw FormatError("not a PEC file");
    in.seek(8);
    read_pec_block(in, out);
    infer_stops(out);
}

VELUNDA_EMB_WRITER(write_pes) {
    const PecGeometry g = pec_geometry(pattern);
    if (settings.pes_version == 1) write_pes_v1(pattern, g, out);
    else write_pes_v6(pattern, g, out);
    // The file size before the PEC block is that block's offset, stored at offset 8.
    out.patch_u32le(8, static_cast<std::int64_t>(out.size()));
    const std::size_t pec_start = out.size();
    write_pec_block(pattern, g, out);
    if (settings.pes_version != 1) {
        // addendum for machines that show RGB colours
        const std::size_t n = g.indices.size();
        const std::size_t before = out.size();
        // The count byte and indices as in the PEC header, padded to 128 bytes, then 144 zero
        // bytes per colour, then one RGB triple per entry of the thread list, and two closing zero
        // bytes.
        out.u8(n == 0 ? 0xFF : static_cast<int>(n - 1));
        for (int idx : g.indices) out.u8(idx);
        out.pad_to(before + 128, ' ');
        out.fill(0, n * 144);
        for (const auto& t : pattern.threads) {
            out.u8(t.red());
            out.u8(t.green());
            out.u8(t.blue());
        }
        out.u8(0);
        out.u8(0);
    }
    (void)pec_start;
}

VELUNDA_EMB_READER(read_pes) {
    (void)settings;
    if (in.size() < 12 || in.str(4) != "#PES") throw FormatError("not a PES file");
    const std::string digits = in.str(4);
    int version = 0;
    // Any non-digit makes the value negative for the rest of the loop, so read_pes_threads rejects
    // it.
    for (char c : digits) version = c >= '0' && c <= '9' ? version * 10 + (c - '0') : -1000;
    // "0060" gives 60 and then 6; "0001" gives 0.
    version /= 10;  // "0060" -> 6
    const std::uint32_t pec = in.u32le();
    // The offset must lie past the 12-byte header and inside the file.
    if (pec < 12 || pec >= in.size()) throw FormatError("PES: PEC offset out of range");
    std::vector<Thread> header_threads;
    try {
        header_threads = read_pes_threads(in, version);
    } catch (const FormatError&) {
        header_threads.clear();  // odd header: the PEC palette still applies
    }
    in.seek(pec);
    read_pec_block(in, out);
    // Header threads carry RGB, names and brands. They replace the palette threads only when both
    // lists have the same length.
    if (!header_threads.empty() && header_threads.size() == out.threads.size()) out.threads = std::move(header_threads);
    infer_stops(out);
}

}  // namespace velunda::embroidery::codec
