// The format table and dispatch of read/write by extension.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <ostream>

#include "embroidery/codecs.hpp"
#include "embroidery/embroidery.hpp"
#include "embroidery/encoder.hpp"

namespace velunda::embroidery {

namespace {

using namespace codec;

// Gives TEXT_PROFILE no per-record distance limit.
constexpr double INF = std::numeric_limits<double>::infinity();

// A null reader or writer means that direction is not supported; supported_formats reports each as
// a flag.
struct FormatEntry {
    const char* extension;
    const char* description;
    const char* category;
    ReaderFn reader;
    WriterFn writer;
    // Used by encode_for and write_bytes whenever settings.encode is true.
    EncoderProfile profile;
};

// Fields in order: max stitch, max jump, trim style, thread change, has stop, max colour blocks,
// then trim_before_travel, which is false when left out. Trims here become jump runs.
constexpr EncoderProfile TAJIMA{121, 121, TrimStyle::JUMP_RUN, ThreadChange::COLOR_CHANGE, false, 0};
constexpr EncoderProfile EXP_PROFILE{127, 127, TrimStyle::COMMAND, ThreadChange::COLOR_CHANGE, false, 0};
constexpr EncoderProfile JEF_PROFILE{127, 127, TrimStyle::COMMAND, ThreadChange::COLOR_CHANGE, false, 0};
// At most 255 colour blocks; past that the encoder throws TooManyColorChangesError.
constexpr EncoderProfile PEC_PROFILE{2047, 2047, TrimStyle::COMMAND, ThreadChange::COLOR_CHANGE, false, 255};
// VP3 alone sets trim_before_travel, and it allows jumps far longer than stitches (32767 against
// 127).
constexpr EncoderProfile VP3_PROFILE{127, 32767, TrimStyle::COMMAND, ThreadChange::COLOR_CHANGE, false, 255, true};
constexpr EncoderProfile XXX_PROFILE{124, 124, TrimStyle::COMMAND, ThreadChange::COLOR_CHANGE, false, 0};
// Thread changes become NEEDLE_SET records and STOP is kept, so the encoder assigns needles for
// these formats.
constexpr EncoderProfile U01_PROFILE{127, 127, TrimStyle::COMMAND, ThreadChange::NEEDLE_SET, true, 0};
constexpr EncoderProfile TBF_PROFILE{127, 127, TrimStyle::COMMAND, ThreadChange::NEEDLE_SET, true, 255};
// Text, colour and utility formats take any distance in one record.
constexpr EncoderProfile TEXT_PROFILE{INF, INF, TrimStyle::COMMAND, ThreadChange::COLOR_CHANGE, true, 0};
// Default profile, given to most read-only entries; encode_for still uses it for them.
constexpr EncoderProfile NONE_PROFILE{};

// Built once on first call; this order is the order supported_formats returns. Some extensions
// share a reader: u00 and u02 use read_u01, and pcd and pcq use read_pcs.
const std::vector<FormatEntry>& table() {
    static const std::vector<FormatEntry> t{
        {"pes", "Brother Embroidery Format", "embroidery", read_pes, write_pes, PEC_PROFILE},
        {"pec", "Brother Embroidery Format", "embroidery", read_pec, write_pec, PEC_PROFILE},
        {"exp", "Melco Expanded Embroidery Format", "embroidery", read_exp, write_exp, EXP_PROFILE},
        {"dst", "Tajima Embroidery Format", "embroidery", read_dst, write_dst, TAJIMA},
        {"jef", "Janome Embroidery Format", "embroidery", read_jef, write_jef, JEF_PROFILE},
        {"vp3", "Pfaff Embroidery Format", "embroidery", read_vp3, write_vp3, VP3_PROFILE},
        {"xxx", "Singer Embroidery Format", "embroidery", read_xxx, write_xxx, XXX_PROFILE},
        {"u01", "Barudan Embroidery Format", "embroidery", read_u01, write_u01, U01_PROFILE},
        {"u00", "Barudan Embroidery Format", "embroidery", read_u01, nullptr, U01_PROFILE},
        {"u02", "Barudan Embroidery Format", "embroidery", read_u01, nullptr, U01_PROFILE},
        {"tbf", "Tajima Embroidery Format", "embroidery", read_tbf, write_tbf, TBF_PROFILE},
        {"tap", "Happy Embroidery Format", "embroidery", read_tap, write_tap, TAJIMA},
        {"dsb", "Barudan Tajima Embroidery Format", "embroidery", read_dsb, nullptr, NONE_PROFILE},
        {"dsz", "ZSK USA Embroidery Format", "embroidery", read_dsz, nullptr, NONE_PROFILE},
        {"hus", "Husqvarna Viking Embroidery Format", "embroidery", read_hus, nullptr, NONE_PROFILE},
        {"vip", "Pfaff Embroidery Format", "embroidery", read_vip, nullptr, NONE_PROFILE},
        {"shv", "Husqvarna Viking Embroidery Format", "embroidery", read_shv, nullptr, NONE_PROFILE},
        {"sew", "Janome Embroidery Format", "embroidery", read_sew, nullptr, NONE_PROFILE},
        {"10o", "Toyota Embroidery Format", "embroidery", read_10o, nullptr, NONE_PROFILE},
        {"100", "Toyota Embroidery Format", "embroidery", read_100, nullptr, NONE_PROFILE},
        {"ksm", "Pfaff Professional Design Format", "embroidery", read_ksm, nullptr, NONE_PROFILE},
        {"pcs", "Pfaff Embroidery Format", "embroidery", read_pcs, nullptr, NONE_PROFILE},
        {"pcd", "Pfaff Embroidery Format", "embroidery", read_pcs, nullptr, NONE_PROFILE},
        {"pcq", "Pfaff Embroidery Format", "embroidery", read_pcs, nullptr, NONE_PROFILE},
        {"stx", "Data Stitch Embroidery Format", "embroidery", read_stx, nullptr, NONE_PROFILE},
        {"mit", "Mitsubishi Embroidery Format", "embroidery", read_mit, nullptr, NONE_PROFILE},
        {"col", "Embroidery Thread Color Format", "color", read_col, write_col, TEXT_PROFILE},
        {"edr", "Embird Embroidery Format", "color", read_edr, write_edr, TEXT_PROFILE},
        {"inf", "Embroidery Color Format", "color", read_inf, write_inf, TEXT_PROFILE},
        {"csv", "Comma-separated values", "utility", read_csv, write_csv, TEXT_PROFILE},
        {"txt", "Text stitch list", "utility", read_txt, write_txt, TEXT_PROFILE},
        {"json", "JSON stitch list", "utility", read_json, write_json, TEXT_PROFILE},
    };
    return t;
}

// Example: ".DST" loses its single leading dot and becomes "dst". Lookup is a linear scan of the
// table; an unknown or empty name throws, with "(none)" shown for empty.
const FormatEntry& entry_for(const std::string& format) {
    std::string ext = format;
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    // tolower gets an unsigned char value, because passing a negative char to it is undefined.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& e : table())
        if (ext == e.extension) return e;
    throw UnsupportedFormatError("unsupported embroidery format: " + (ext.empty() ? std::string("(none)") : ext));
}

}  // namespace

// One FormatInfo per table entry, in table order.
std::vector<FormatInfo> supported_formats() {
    std::vector<FormatInfo> out;
    for (const auto& e : table()) out.push_back({e.extension, e.description, e.category, e.reader != nullptr, e.writer != nullptr});
    return out;
}

// Same lookup as entry_for, but the not-found exception becomes an empty result; other exceptions
// pass through.
std::optional<FormatInfo> find_format(const std::string& extension) {
    try {
        const auto& e = entry_for(extension);
        return FormatInfo{e.extension, e.description, e.category, e.reader != nullptr, e.writer != nullptr};
    } catch (const UnsupportedFormatError&) {
        return std::nullopt;
    }
}

// Examples: "a/b.Tar.GZ" gives "gz"; "dir.v2/file" gives "" because the last dot comes before the
// last slash; "file." gives "". Both slash kinds count as separators.
std::string extension_of(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The format goes through entry_for, so a leading dot and any letter case are accepted.
Pattern read(std::span<const std::uint8_t> data, const std::string& format, const ReadSettings& settings) {
    const auto& e = entry_for(format);
    if (!e.reader) throw UnsupportedFormatError(std::string("no reader for format ") + e.extension);
    ByteReader in(data);
    Pattern p;
    e.reader(in, p, settings);
    // Formats without a signature read almost any bytes as records; a
    // needle that never moves is what zero bytes and most other files
    // that are not designs come to.
    static const std::vector<std::string> unsigned_formats{"exp", "10o", "100", "ksm", "tap", "pcs", "pcd", "pcq",
                                                           "u01", "u00", "u02", "tbf", "dst", "dsb", "dsz", "xxx"};
    // e.extension is a C string, and std::find compares it with each std::string by content.
    if (std::find(unsigned_formats.begin(), unsigned_formats.end(), e.extension) != unsigned_formats.end())
        refuse_motionless(p);
    return p;
}

// An explicit format replaces the path's extension. The reader check runs before the file is
// opened, so an unreadable format never touches the file.
Pattern read(const std::string& path, std::optional<std::string> format, const ReadSettings& settings) {
    const std::string fmt = format ? *format : extension_of(path);
    const auto& e = entry_for(fmt);
    if (!e.reader) throw UnsupportedFormatError(std::string("no reader for format ") + e.extension);
    std::ifstream f(path, std::ios::binary);
    if (!f) throw IoError("cannot open " + path + ": " + std::strerror(errno));
    // The whole file is loaded into memory before decoding.
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Only bad() is checked, because reading to the end sets eof and fail, which are expected
    // here.
    if (f.bad()) throw IoError("cannot read " + path + ": " + std::strerror(errno));
    return read(data, fmt, settings);
}

// The format is validated even when encode is off, and no writer is required, so a read-only entry
// is encoded with its own table profile.
Pattern encode_for(const Pattern& pattern, const std::string& format, const WriteSettings& settings) {
    const auto& e = entry_for(format);
    if (!settings.encode) return transform_only(pattern, settings);
    return encode(pattern, settings, e.profile);
}

std::vector<std::uint8_t> write_bytes(const Pattern& pattern, const std::string& format, const WriteSettings& settings) {
    const auto& e = entry_for(format);
    // Checked before encoding, so a format that cannot be written fails without running the
    // encoder.
    if (!e.writer) throw UnsupportedFormatError(std::string("no writer for format ") + e.extension);
    Pattern encoded = settings.encode ? encode(pattern, settings, e.profile) : transform_only(pattern, settings);
    ByteWriter out;
    // The writer receives the encoded pattern together with the original settings.
    e.writer(encoded, out, settings);
    return std::move(out.buf);
}

void write(const Pattern& pattern, std::ostream& stream, const std::string& format, const WriteSettings& settings) {
    auto bytes = write_bytes(pattern, format, settings);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream state is checked after the single write; bytes already written stay written.
    if (!stream) throw IoError("error writing stream");
}

// The format always comes from the path's extension; this overload has no override.
void write(const Pattern& pattern, const std::string& path, const WriteSettings& settings) {
    // Encode fully before touching the file so a failure leaves nothing behind.
    auto bytes = write_bytes(pattern, extension_of(path), settings);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw IoError(std::strerror(errno));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check after it also catches errors that only appear at
    // flush time.
    f.close();
    // IoError carries only the system error text, not the path.
    if (!f) throw IoError(std::strerror(errno));
}

void write(const Pattern& pattern, const std::string& path, const SettingsMap& settings) {
    // The map is turned into WriteSettings by from_map and then written through the overload
    // above.
    write(pattern, path, WriteSettings::from_map(settings));
}

}  // namespace velunda::embroidery
