// Block format: 16-bit symbol count, then three canonical Huffman tables
// (T: code lengths of C; C: literals, match lengths and end; P: distance
// classes), then the symbols. Bits are read most significant first.
#include "embroidery/hus_compression.hpp"

#include <array>

#include "embroidery/pattern.hpp"

namespace velunda::embroidery {

namespace {

// NT, NC and NP are the symbol counts of the T, C and P tables. MAX_LEN bounds how many bits
// decode() tries, while read_len never produces more than 7 + 13 = 20.
constexpr int NT = 19, NC = 511, NP = 15, MAX_LEN = 24;

// Bits are read most significant first from byte pos_ / 8. Reading past the end yields zero bits
// instead of failing, so a truncated block keeps decoding on zeros until a table check throws or
// the caller's size cap is reached.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> d) : d_(d) {}
    int bit() {
        std::size_t byte = pos_ >> 3;
        // The bit offset counts from the top of the byte. For example, pos_ = 10 reads byte 1
        // shifted right by 7 - 2 = 5.
        int b = byte < d_.size() ? (d_[byte] >> (7 - (pos_ & 7))) & 1 : 0;
        ++pos_;
        return b;
    }
    int bits(int n) {
        int v = 0;
        // Bits accumulate into v most significant first. For example, reading 1, 0, 1 with n = 3
        // gives 5.
        for (int i = 0; i < n; ++i) v = (v << 1) | bit();
        return v;
    }
    // This turns true only once pos_ reaches a byte index at or past the end, so a partly consumed
    // final byte still counts as input left.
    bool exhausted() const { return (pos_ >> 3) >= d_.size(); }

private:
    std::span<const std::uint8_t> d_;
    std::size_t pos_ = 0;
};

// This is a canonical Huffman decoder. It keeps only the number of codes of each length and the
// symbols sorted by length, or a single constant symbol that consumes no bits.
class Huffman {
public:
    void set_constant(int symbol) {
        constant_ = symbol;
        symbols_.clear();
    }
    void set_lengths(const std::vector<int>& lengths) {
        constant_ = -1;
        counts_.fill(0);
        symbols_.clear();
        // Length 0 marks an unused symbol. Symbols of equal length keep index order, which is what
        // makes the code canonical. For example, lengths {2, 1, 2} give counts_[1] = 1, counts_[2]
        // = 2 and symbols_ = {1, 0, 2}.
        for (int len = 1; len <= MAX_LEN; ++len)
            for (std::size_t s = 0; s < lengths.size(); ++s)
                if (lengths[s] == len) {
                    ++counts_[static_cast<std::size_t>(len)];
                    symbols_.push_back(static_cast<int>(s));
                }
        // A table whose lengths are all zero has no codes and is rejected.
        if (symbols_.empty()) throw FormatError("HUS stream: empty code table");
    }
    int decode(BitReader& in) const {
        if (constant_ >= 0) return constant_;
        int code = 0, first = 0, index = 0;
        // code holds the bits read so far, first is the smallest code of the current length, and
        // index is where that length's symbols start in symbols_. With symbols_ {1, 0, 2}, the
        // bits 1 then 0 fail at length 1 (1 - 0 is not < 1), then at length 2 code = 2 and first =
        // 2, returning symbols_[1 + 0] = 0.
        for (int len = 1; len <= MAX_LEN; ++len) {
            code |= in.bit();
            const int count = counts_[static_cast<std::size_t>(len)];
            if (code - first < count) return symbols_[static_cast<std::size_t>(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        // This is reached only after MAX_LEN bits match no code, which happens when the lengths
        // leave part of the code space unused.
        throw FormatError("HUS stream: invalid code");
    }

private:
    int constant_ = -1;
    std::array<int, MAX_LEN + 1> counts_{};
    std::vector<int> symbols_;
};

// A length is a 3-bit value, and 7 is extended by a run of 1 bits ended by a 0, each adding one.
// For example, 111 then 1 1 0 gives 9. A 14th extra bit throws.
int read_len(BitReader& in) {
    int v = in.bits(3);
    if (v == 7) {
        int extra = 0;
        while (in.bit() == 1) {
            if (++extra > 13) throw FormatError("HUS stream: code length too long");
            ++v;
        }
    }
    return v;
}

// A 5-bit count n of 0 means every decode returns the next 5-bit value. Otherwise n lengths
// follow. When special is reached (after three lengths for T), a 2-bit count of zero-length
// entries is skipped. A special of -1, as used for P, never matches.
void read_small_table(BitReader& in, Huffman& table, int alphabet, int special) {
    const int n = in.bits(5);
    if (n == 0) {
        table.set_constant(in.bits(5));
        return;
    }
    if (n > alphabet) throw FormatError("HUS stream: table too large");
    std::vector<int> lengths(static_cast<std::size_t>(alphabet), 0);
    int i = 0;
    while (i < n) {
        lengths[static_cast<std::size_t>(i++)] = read_len(in);
        if (i == special) i += in.bits(2);
    }
    table.set_lengths(lengths);
}

// C lengths are themselves Huffman-coded through T. Value 0 skips one symbol, 1 skips 3 to 18, and
// 2 skips 20 to 531. Any other v sets length v - 2. Skips that run past n simply end the loop, and
// the untouched entries stay 0.
void read_c_table(BitReader& in, const Huffman& t, Huffman& c) {
    const int n = in.bits(9);
    if (n == 0) {
        c.set_constant(in.bits(9));
        return;
    }
    if (n > NC) throw FormatError("HUS stream: table too large");
    std::vector<int> lengths(NC, 0);
    int i = 0;
    while (i < n) {
        const int v = t.decode(in);
        if (v == 0) i += 1;
        else if (v == 1) i += 3 + in.bits(4);
        else if (v == 2) i += 20 + in.bits(9);
        else lengths[static_cast<std::size_t>(i++)] = v - 2;
    }
    c.set_lengths(lengths);
}

}  // namespace

std::vector<std::uint8_t> hus_decompress(std::span<const std::uint8_t> input, std::size_t expected) {
    std::vector<std::uint8_t> out;
    // The reservation is capped by eight times the input size plus 64, so a large expected from a
    // file header does not allocate memory up front.
    out.reserve(std::min<std::size_t>(expected, input.size() * 8 + 64));
    BitReader in(input);
    Huffman t, c, p;
    int left = 0;
    while (out.size() < expected) {
        // Each block starts with a 16-bit symbol count followed by fresh T, C and P tables. A
        // block with a count of 0 goes straight on to the next header.
        if (left == 0) {
            if (in.exhausted()) break;
            left = in.bits(16);
            read_small_table(in, t, NT, 3);
            read_c_table(in, t, c);
            read_small_table(in, p, NP, -1);
            if (left == 0) continue;
        }
        const int sym = c.decode(in);
        --left;
        // Symbols 0 to 255 are literal bytes and 510 ends the stream. Symbols 256 to 509 are
        // matches of length sym - 253, that is 3 to 256.
        if (sym < 256) {
            out.push_back(static_cast<std::uint8_t>(sym));
        } else if (sym == 510) {
            break;
        } else {
            const int len = sym - 253;
            const int pc = p.decode(in);
            // Distance class 0 means dist 0. Class pc from 1 upward gives 2^(pc-1) plus pc - 1
            // extra bits; for example, pc = 4 with extra bits 101 gives 8 + 5 = 13. dist counts
            // back from the last byte, so dist 0 copies the previous byte.
            const std::size_t dist = pc == 0 ? 0 : (std::size_t{1} << (pc - 1)) + static_cast<std::size_t>(in.bits(pc - 1));
            if (dist + 1 > out.size()) throw FormatError("HUS stream: copy before start");
            // Copying one byte at a time lets a match overlap its own output. For example, dist 0
            // with len 5 repeats the last byte five times. The copy also stops at expected.
            for (int k = 0; k < len && out.size() < expected; ++k) out.push_back(out[out.size() - 1 - dist]);
        }
    }
    return out;
}

// Data is split into chunks of up to 65535 bytes. Each chunk is written as a big-endian count,
// four constant bytes for the table headers, and then the raw bytes as 8-bit codes. The do-while
// always writes at least one block, so empty input gives a single block with count 0.
std::vector<std::uint8_t> hus_store(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(data.size() - pos, 65535);
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(n & 0xFF));
        for (std::uint8_t b : {0x02, 0xA0, 0x01, 0xFE}) out.push_back(b);
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos), data.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < data.size());
    return out;
}

}  // namespace velunda::embroidery
