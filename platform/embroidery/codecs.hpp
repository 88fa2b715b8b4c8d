// Internal interface between the format table and the per-family codec
// files. A reader fills a Pattern (0.1 mm, y down) from bounds-checked
// bytes; a writer serialises an already encoded Pattern (whole units,
// y down, one thread per colour block).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "embroidery/bytes.hpp"
#include "embroidery/pattern.hpp"
#include "embroidery/settings.hpp"

namespace velunda::embroidery::codec {

using ReaderFn = void (*)(ByteReader&, Pattern&, const ReadSettings&);
using WriterFn = void (*)(const Pattern&, ByteWriter&, const WriteSettings&);

#define VELUNDA_EMB_READER(name) void name(ByteReader& in, Pattern& out, const ReadSettings& settings)
#define VELUNDA_EMB_WRITER(name) void name(const Pattern& pattern, ByteWriter& out, const WriteSettings& settings)

// dst.cpp
VELUNDA_EMB_READER(read_dst);
VELUNDA_EMB_WRITER(write_dst);
VELUNDA_EMB_READER(read_tap);
VELUNDA_EMB_WRITER(write_tap);
// exp.cpp
VELUNDA_EMB_READER(read_exp);
VELUNDA_EMB_WRITER(write_exp);
VELUNDA_EMB_READER(read_stx);
// jef.cpp
VELUNDA_EMB_READER(read_jef);
VELUNDA_EMB_WRITER(write_jef);
VELUNDA_EMB_READER(read_sew);
// pec_pes.cpp
VELUNDA_EMB_READER(read_pec);
VELUNDA_EMB_WRITER(write_pec);
VELUNDA_EMB_READER(read_pes);
VELUNDA_EMB_WRITER(write_pes);
// vp3.cpp
VELUNDA_EMB_READER(read_vp3);
VELUNDA_EMB_WRITER(write_vp3);
// xxx.cpp
VELUNDA_EMB_READER(read_xxx);
VELUNDA_EMB_WRITER(write_xxx);
// u01.cpp (U01 and DSB share the record encoding)
VELUNDA_EMB_READER(read_u01);
VELUNDA_EMB_WRITER(write_u01);
VELUNDA_EMB_READER(read_dsb);
// tbf.cpp
VELUNDA_EMB_READER(read_tbf);
VELUNDA_EMB_WRITER(write_tbf);
// hus_vip_shv.cpp
VELUNDA_EMB_READER(read_hus);
VELUNDA_EMB_READER(read_vip);
VELUNDA_EMB_READER(read_shv);
// text.cpp
VELUNDA_EMB_READER(read_csv);
VELUNDA_EMB_WRITER(write_csv);
VELUNDA_EMB_READER(read_txt);
VELUNDA_EMB_WRITER(write_txt);
VELUNDA_EMB_READER(read_json);
VELUNDA_EMB_WRITER(write_json);
// colour_files.cpp
VELUNDA_EMB_READER(read_col);
VELUNDA_EMB_WRITER(write_col);
VELUNDA_EMB_READER(read_edr);
VELUNDA_EMB_WRITER(write_edr);
VELUNDA_EMB_READER(read_inf);
VELUNDA_EMB_WRITER(write_inf);
// sign_magnitude.cpp (Toyota, Pfaff KSM, ZSK, Mitsubishi)
VELUNDA_EMB_READER(read_10o);
VELUNDA_EMB_READER(read_100);
VELUNDA_EMB_READER(read_ksm);
VELUNDA_EMB_READER(read_dsz);
VELUNDA_EMB_READER(read_mit);
// pcs.cpp
VELUNDA_EMB_READER(read_pcs);

// ---- helpers shared by the codecs (codec_util.cpp) ----

// Whole-unit delta between two encoded positions.
inline int delta(double to, double from) { return static_cast<int>(std::lround(to - from)); }

// Integer from untrusted numeric text, clamped (no undefined conversion).
inline int clamp_int(double v, int lo = -1000000, int hi = 1000000) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
}

// Throws FormatError when |v| > limit (the writer was given unencoded data).
void check_range(int v, int limit);

// Appends END at the last position if the pattern does not end with one.
void finish(Pattern& p);

// "N consecutive jumps mean trim": inserts TRIM before every run of at
// least n jumps that follows sewing. n <= 0 does nothing.
void infer_trims(Pattern& p, int n);

// Formats that store one thread per colour block write a stop as a change
// to the same thread: turn such changes back into STOP and drop the
// repeated thread.
void infer_stops(Pattern& p);

// A file whose record stream ran out before its end record was cut off.
// `declared` is the number of records its header announces (0 when it
// names none); the error says how many of them are missing. The count
// alone cannot tell a whole file: writers disagree on what it counts
// (some leave out the end record, some the first moves).
void check_complete(bool ended, std::size_t records_read, std::size_t declared);

// Formats without a signature: what cannot be one of their files.
// Text (the first bytes all printable) where records are expected.
void refuse_text(std::span<const std::uint8_t> records);
// Records that never move the needle (zero bytes, for instance).
void refuse_motionless(const Pattern& p);
// A control code the format does not have.
[[noreturn]] void unknown_code(int code, std::size_t offset);

// Extents of the encoded records with the origin included, in y-up terms:
// {+x, -x, +y, -y} as positive numbers.
struct Extents {
    int plus_x = 0, minus_x = 0, plus_y = 0, minus_y = 0;
};
Extents extents_y_up(const Pattern& p);

// Number of records without and with END.
std::size_t count_records(const Pattern& p);

// The 512-byte Tajima header used by DST (and DSB/DSZ/TBF variants).
struct DstHeaderInfo {
    std::string label;
    int records = 0;
    int color_changes = 0;
    Extents extents;
    int last_x = 0, last_y = 0;  // y-up
};
std::string dst_header_fields(const DstHeaderInfo& info);
// Parses KEY:value lines of a Tajima-style header (LA sets "name").
void parse_dst_header(std::span<const std::uint8_t> header, Pattern& out);

// The Tajima header's fields as the file has them: false when the block
// is not such a header (none of its usual fields where they belong).
bool is_dst_header(std::span<const std::uint8_t> header);
// Number after "KEY:" in a Tajima-style header; 0 when absent or unreadable.
std::size_t dst_header_count(std::span<const std::uint8_t> header, const std::string& key);

// ASCII label for machine displays: non-ASCII replaced, cut to `max`.
std::string machine_label(const Pattern& p, std::size_t max);

// Decodes `len` bytes of text; replaces control bytes.
std::string clean_text(std::string s);

}  // namespace velunda::embroidery::codec
