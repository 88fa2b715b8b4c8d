// VSM VP3 (Husqvarna Viking / Pfaff): tagged, length-prefixed blocks;
// header positions in 0.001 mm y-up, stitch deltas in 0.1 mm y-down.
#include <algorithm>

#include "embroidery/codecs.hpp"

namespace velunda::embroidery::codec {

namespace {

// Written twice by write_vp3. read_vp3 skips both copies by their length prefix.
const std::string PRODUCER = "Produced by     Software Ltd";

// The prefix counts bytes, two per character, and each byte becomes one big-endian 16-bit unit.
// "AB" is written as 00 04 00 41 00 42.
void put_utf16(ByteWriter& out, const std::string& s) {
    out.u16be(static_cast<int>(s.size() * 2));
    for (unsigned char c : s) out.u16be(c);
}

void put_string8(ByteWriter& out, const std::string& s) {
    // Truncated so that the length fits the 16-bit prefix.
    const std::string t = s.substr(0, 65535);
    out.u16be(static_cast<int>(t.size()));
    out.str(t);
}

// Starts a tagged block; returns where its length must be patched.
std::size_t open_block(ByteWriter& out, int tag) {
    // The tag byte sits between two zeros, then a 4-byte length placeholder follows. The returned
    // offset points at that placeholder.
    out.u8(0);
    out.u8(tag);
    out.u8(0);
    const std::size_t at = out.size();
    out.u32be(0);
    return at;
}
// The length counts bytes after the length field up to the current end, so inner blocks must be
// closed before outer ones. If opened with the field at 13 and 20 body bytes follow, size is 37
// and the length is 37-13-4 = 20.
void close_block(ByteWriter& out, std::size_t at) { out.patch_u32be(at, static_cast<std::int64_t>(out.size() - at - 4)); }

// Scales by 100 and rounds half away from zero: 2.5 becomes 250, and -0.125 becomes -13.
std::int32_t milli(double units) { return static_cast<std::int32_t>(std::lround(units * 100)); }

struct Block {
    // The COLOR_CHANGE or STOP record that ends a block belongs to neither neighbour.
    std::size_t first = 0, last = 0;  // record range [first, last)
};

// Splits at each colour change or stop, then keeps only blocks holding a STITCH. For S, CC, J, CC,
// S the blocks are [0,1), [2,3) and [4,5), and the middle one is dropped. The result can be empty.
std::vector<Block> split_blocks(const Pattern& p) {
    std::vector<Block> blocks;
    Block b;
    for (std::size_t i = 0; i < p.stitches.size(); ++i) {
        const Command c = p.stitches[i].command;
        if (c == Command::COLOR_CHANGE || c == Command::STOP) {
            b.last = i;
            blocks.push_back(b);
            b.first = i + 1;
        }
    }
    b.last = p.stitches.size();
    blocks.push_back(b);
    // keep only blocks that sew something
    std::vector<Block> sewn;
    for (const auto& blk : blocks) {
        for (std::size_t i = blk.first; i < blk.last; ++i)
            if (p.stitches[i].command == Command::STITCH) {
                sewn.push_back(blk);
                break;
            }
    }
    return sewn;
}

}  // namespace

VELUNDA_EMB_WRITER(write_vp3) {
    (void)settings;
    // Stitches are encoded first because the header needs the total record count before any block
    // is written.
    const auto blocks = split_blocks(pattern);
    const Bounds b = pattern.bounds();
    // Header and block positions are stored relative to the centre of the bounds.
    const double cx = (b.min_x + b.max_x) / 2, cy = (b.min_y + b.max_y) / 2;
    const auto w = milli(b.width()), h = milli(b.height());

    // stitch data per block first, to count records
    struct Encoded {
        std::vector<std::uint8_t> bytes;
        double start_x = 0, start_y = 0, end_x = 0, end_y = 0;
    };
    std::vector<Encoded> encoded;
    std::size_t records = 0;
    for (std::size_t bi = 0; bi < blocks.size(); ++bi) {
        const Block& blk = blocks[bi];
        Encoded e;
        ByteWriter rec;
        std::size_t i = blk.first;
        while (pattern.stitches[i].command != Command::STITCH) ++i;  // the move there is implicit
        e.start_x = pattern.stitches[i].x;
        e.start_y = pattern.stitches[i].y;
        // Deltas start from the block's first stitch, so that stitch is written as (0,0).
        double px = e.start_x, py = e.start_y;
        for (; i < blk.last; ++i) {
            const Stitch& s = pattern.stitches[i];
            // y is not negated, because stitch deltas are y-down like the pattern.
            const int dx = delta(s.x, px), dy = delta(s.y, py);
            if (s.command == Command::STITCH) {
                // The limit of ±127 keeps a delta byte from being 0x80, which the reader takes as
                // an escape.
                check_range(dx, 127);
                check_range(dy, 127);
                rec.u8(dx);
                rec.u8(dy);
                ++records;
            } else if (s.command == Command::JUMP) {
                check_range(dx, 32767);
                check_range(dy, 32767);
                // A jump is written as escape 80 01, two big-endian 16-bit deltas, then an 80 02
                // trailer that the reader consumes.
                rec.u8(0x80);
                rec.u8(0x01);
                rec.u16be(dx);
                rec.u16be(dy);
                rec.u8(0x80);
                rec.u8(0x02);
                ++records;
            } else if (s.command == Command::TRIM) {
                rec.u8(0x80);
                rec.u8(0x03);
                ++records;
            } else {
                // Colour changes, stops and END write nothing and leave px and py unchanged. The
                // next delta is then measured from the last written position.
                continue;
            }
            px = s.x;
            py = s.y;
        }
        // The last block gets one more 80 03 pair, which is not counted in records.
        if (bi + 1 == blocks.size()) {
            rec.u8(0x80);
            rec.u8(0x03);
        }
        e.end_x = px;
        e.end_y = py;
        e.bytes = std::move(rec.buf);
        encoded.push_back(std::move(e));
    }

    out.str("%vsm%");
    out.u8(0);
    put_utf16(out, PRODUCER);
    // The outermost block, tag 2, is closed last, after all colour blocks.
    const std::size_t file_len = open_block(out, 2);
    put_utf16(out, "");
    // Extents are written y-up: max_x, -min_y, min_x, -max_y.
    out.u32be(milli(b.max_x));
    out.u32be(milli(-b.min_y));
    out.u32be(milli(b.min_x));
    out.u32be(milli(-b.max_y));
    out.u32be(static_cast<std::int64_t>(records));
    out.u8(0);
    out.u8(static_cast<int>(blocks.size()));
    out.u8(0x0C);
    out.u8(0);
    // read_vp3 reads this byte as the design count and requires at least 1. The block count at 272
    // is skipped.
    out.u8(1);
    const std::size_t design_len = open_block(out, 3);
    // The design centre, y negated, which read_vp3 adds back to every block start.
    out.u32be(milli(cx));
    out.u32be(milli(-cy));
    out.fill(0, 3);
    out.u32be(-w / 2);
    out.u32be(w / 2);
    out.u32be(-h / 2);
    out.u32be(h / 2);
    out.u32be(w);
    out.u32be(h);
    put_utf16(out, "");
    out.u8(0x64);
    out.u8(0x64);
    out.u32be(4096);
    out.u32be(0);
    out.u32be(0);
    out.u32be(4096);
    out.str("xxPP");
    out.u8(1);
    out.u8(0);
    put_utf16(out, PRODUCER);
    // The 16-bit count that read_vp3 loops over.
    out.u16be(static_cast<int>(blocks.size()));
    std::size_t thread_index = 0;
    for (std::size_t bi = 0; bi < blocks.size(); ++bi) {
        // thread of this block: count colour changes before it
        std::size_t changes = 0;
        // The thread follows the count of colour changes and stops before the block, so dropped
        // empty blocks still advance it. For S, CC, CC, S the second kept block starts at 3, sees
        // 2 changes and uses thread 2.
        for (std::size_t i = 0; i < blocks[bi].first; ++i) {
            const Command c = pattern.stitches[i].command;
            if (c == Command::COLOR_CHANGE || c == Command::STOP) ++changes;
        }
        thread_index = changes;
        const Thread t = thread_index < pattern.threads.size() ? pattern.threads[thread_index] : default_thread(thread_index);
        const Encoded& e = encoded[bi];
        const std::size_t block_len = open_block(out, 5);
        // The start is relative to the centre with y negated. The reader computes -(-cy +
        // -(start_y - cy)), which equals start_y.
        out.u32be(milli(e.start_x - cx));
        out.u32be(milli(-(e.start_y - cy)));
        // One colour entry. The reader reads this count, skips the next byte, then reads RGB plus
        // 3 padding bytes.
        out.u8(1);
        out.u8(0);
        out.u8(t.red());
        out.u8(t.green());
        out.u8(t.blue());
        out.u8(0);
        out.u16be(0);
        out.u8(5);
        // Weights outside 1 to 255 are replaced by 40.
        out.u8(t.weight > 0 && t.weight < 256 ? t.weight : 40);
        put_string8(out, t.catalog_number);
        put_string8(out, t.label());
        put_string8(out, t.brand);
        // Displacement from start to end, which read_vp3 skips as 8 bytes.
        out.u32be(milli(e.end_x - e.start_x));
        out.u32be(milli(-(e.end_y - e.start_y)));
        const std::size_t stitch_len = open_block(out, 1);
        // Three lead bytes before the records, skipped by read_vp3.
        out.u8(0x0A);
        out.u8(0xF6);
        out.u8(0x00);
        out.append(e.bytes);
        close_block(out, stitch_len);
        // The trailing byte inside the colour block is ignored, because the reader seeks to
        // block_end.
        out.u8(0);
        close_block(out, block_len);
    }
    close_block(out, design_len);
    close_block(out, file_len);
}

VELUNDA_EMB_READER(read_vp3) {
    (void)settings;
    if (in.size() < 6 || in.str(5) != "%vsm%") throw FormatError("not a VP3 file");
    in.skip(1);
    // The skips mirror write_vp3's layout field by field, reading only the design count, the
    // centre and the block count.
    in.skip(in.u16be());  // producer
    in.skip(3 + 4);
    in.skip(in.u16be());  // settings text
    in.skip(16 + 4 + 4);
    const int designs = in.u8();
    if (designs < 1) throw FormatError("VP3 without a design");
    in.skip(3 + 4);
    // Reverses milli by dividing by 100. y stays y-up here and is negated when sy is formed.
    const double centre_x = in.s32be() / 100.0, centre_y = in.s32be() / 100.0;
    in.skip(3 + 16 + 8);
    in.skip(in.u16be());  // notes
    in.skip(2 + 16 + 6);
    in.skip(in.u16be());  // producer again
    const int blocks = in.u16be();
    double x = 0, y = 0;
    for (int bi = 0; bi < blocks; ++bi) {
        in.skip(3);
        const std::uint32_t len = in.u32be();
        // The length is checked against the remaining bytes before block_end is computed, so the
        // final seek stays inside the data.
        if (len > in.remaining()) throw FormatError("VP3 colour block overruns the file");
        const std::size_t block_end = in.pos() + len;
        const double sx = centre_x + in.s32be() / 100.0, sy = -(centre_y + in.s32be() / 100.0);
        Thread t;
        // Each colour entry is 6 bytes, and only the first entry's RGB is kept.
        const int colors = in.u8();
        in.skip(1);
        for (int c = 0; c < colors; ++c) {
            const int r = in.u8(), g = in.u8(), bl = in.u8();
            if (c == 0) t.color = static_cast<std::uint32_t>((r << 16) | (g << 8) | bl);
            in.skip(3);
        }
        in.skip(1);
        t.weight = in.u8();
        t.catalog_number = clean_text(in.str(in.u16be()));
        t.description = clean_text(in.str(in.u16be()));
        t.brand = clean_text(in.str(in.u16be()));
        out.add_thread(std::move(t));
        in.skip(8);
        in.skip(3);
        const std::uint32_t slen = in.u32be();
        if (slen > in.remaining()) throw FormatError("VP3 stitch block overruns the file");
        const std::size_t stitch_end = in.pos() + slen;
        in.skip(3);
        // Every block after the first starts with a colour change at the previous block's end.
        if (bi > 0) out.add_stitch_absolute(Command::COLOR_CHANGE, x, y);
        // A jump is added only when the start differs after rounding, so a first block starting at
        // the origin gets none.
        if (std::lround(sx) != std::lround(x) || std::lround(sy) != std::lround(y)) {
            x = sx;
            y = sy;
            out.add_stitch_absolute(Command::JUMP, x, y);
        }
        // Assigned even without a jump, absorbing differences under one unit.
        x = sx;
        y = sy;
        // Pairs are read only while two bytes remain inside the stitch block.
        while (in.pos() + 2 <= stitch_end) {
            const std::uint8_t b0 = in.u8(), b1 = in.u8();
            if (b0 != 0x80) {
                x += static_cast<std::int8_t>(b0);
                y += static_cast<std::int8_t>(b1);
                out.add_stitch_absolute(Command::STITCH, x, y);
            } else if (b1 == 0x01) {
                // A jump cut short by the block end stops this block's records.
                if (in.pos() + 4 > stitch_end) break;
                x += in.s16be();
                y += in.s16be();
                out.add_stitch_absolute(Command::JUMP, x, y);
                if (in.pos() + 2 <= stitch_end && in.peek() == 0x80 && in.peek(1) == 0x02) in.skip(2);
            } else if (b1 == 0x03) {
                // Any other escape pair is consumed without output.
                out.add_stitch_absolute(Command::TRIM, x, y);
            }
        }
        // Skips whatever follows the stitch block inside the colour block.
        in.seek(block_end);
    }
    finish(out);
    infer_stops(out);
}

}  // namespace velunda::embroidery::codec
