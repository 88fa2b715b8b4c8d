// Helpers shared by several format codecs.
#include "embroidery/codecs.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace velunda::embroidery::codec {

void check_range(int v, int limit) {
    // The limit is inclusive: with a limit of 121, both 121 and -121 pass and 122 throws.
    if (v > limit || v < -limit)
        throw FormatError("move of " + std::to_string(v) + " units exceeds the format's limit of " +
                          std::to_string(limit) + " (write with encoding enabled)");
}

void finish(Pattern& p) {
    // An empty pattern also gets an END, so every pattern leaves here with END last.
    if (p.stitches.empty() || p.stitches.back().command != Command::END) p.add_command(Command::END);
}

// Copies the records into `out` and inserts a TRIM before each qualifying run of jumps. With n =
// 3, STITCH J J J STITCH becomes STITCH TRIM J J J STITCH, while a run of two jumps is left alone.
void infer_trims(Pattern& p, int n) {
    if (n <= 0) return;
    std::vector<Stitch> out;
    // The extra sixteenth is headroom for inserted trims.
    out.reserve(p.stitches.size() + p.stitches.size() / 16);
    const auto& s = p.stitches;
    bool sewn = false;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i].command != Command::JUMP) {
            if (s[i].command == Command::STITCH) sewn = true;
            // A colour change or trim already cuts the thread, so jumps after one need no TRIM
            // until something is sewn again.
            if (s[i].command == Command::COLOR_CHANGE || s[i].command == Command::TRIM) sewn = false;
            out.push_back(s[i++]);
            continue;
        }
        std::size_t j = i;
        while (j < s.size() && s[j].command == Command::JUMP) ++j;
        if (sewn && static_cast<int>(j - i) >= n) {
            // The TRIM sits where the last copied record is, or at the origin when nothing
            // precedes it.
            double x = out.empty() ? 0 : out.back().x, y = out.empty() ? 0 : out.back().y;
            out.push_back({x, y, Command::TRIM, 0});
            // Clearing sewn stops a second TRIM from being inserted before the next run unless
            // stitches come between.
            sewn = false;
        }
        out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(j));
        i = j;
    }
    p.stitches = std::move(out);
}

// Thread k belongs to the block after the k-th colour change. A change whose thread equals the
// previous one becomes STOP, and that thread is dropped. For threads [red, red, blue] and two
// changes, the first change becomes STOP, the second stays, and threads become [red, blue].
void infer_stops(Pattern& p) {
    std::vector<Thread> threads;
    std::size_t block = 0;
    if (!p.threads.empty()) threads.push_back(p.threads[0]);
    for (auto& s : p.stitches) {
        if (s.command != Command::COLOR_CHANGE) continue;
        ++block;
        // When there are more changes than threads, the rest stay colour changes, and the tail
        // loop below then adds nothing.
        if (block >= p.threads.size()) break;
        if (p.threads[block] == p.threads[block - 1]) s.command = Command::STOP;
        else threads.push_back(p.threads[block]);
    }
    // Threads beyond the last change have no change to test and are kept as they are.
    for (std::size_t i = block + 1; i < p.threads.size(); ++i) threads.push_back(p.threads[i]);
    p.threads = std::move(threads);
}

// When the end record is missing and the header declared 1000 records but 940 were read, the
// message says 60 of the 1000 are missing. Otherwise only the cut-off is reported.
void check_complete(bool ended, std::size_t records_read, std::size_t declared) {
    if (ended) return;
    if (declared > records_read)
        throw FormatError("the file is cut off: " + std::to_string(declared - records_read) + " of the " +
                          std::to_string(declared) + " records its header declares are missing");
    throw FormatError("the file is cut off before its end record");
}

void refuse_text(std::span<const std::uint8_t> records) {
    // Only the first 256 bytes are examined, and fewer than 16 bytes are never refused.
    const std::size_t n = std::min<std::size_t>(records.size(), 256);
    if (n < 16) return;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = records[i];
        // A single byte outside printable ASCII, tab, CR and LF means the data is taken as binary.
        if (!((b >= 0x20 && b < 0x7F) || b == '\t' || b == '\r' || b == '\n')) return;
    }
    throw FormatError("the file holds text where stitch records belong");
}

// Counts STITCH records against the first one. It refuses only when there are at least two and
// none leaves the first position; zero or one stitch passes.
void refuse_motionless(const Pattern& p) {
    std::size_t stitches = 0;
    bool moved = false;
    double x0 = 0, y0 = 0;
    for (const auto& s : p.stitches) {
        if (s.command != Command::STITCH) continue;
        if (stitches++ == 0) {
            x0 = s.x;
            y0 = s.y;
        } else if (s.x != x0 || s.y != y0) {
            moved = true;
            break;
        }
    }
    if (stitches >= 2 && !moved) throw FormatError("no record of the file moves the needle");
}

void unknown_code(int code, std::size_t offset) {
    char buf[96];
    // Only the low byte is shown, so a code of -1 prints as 0xFF.
    std::snprintf(buf, sizeof buf, "unknown control code 0x%02X at byte %zu", code & 0xFF, offset);
    throw FormatError(buf);
}

Extents extents_y_up(const Pattern& p) {
    // The bounds start at 0, so the origin always lies inside the extents.
    double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    for (const auto& s : p.stitches) {
        min_x = std::min(min_x, s.x);
        max_x = std::max(max_x, s.x);
        min_y = std::min(min_y, s.y);
        max_y = std::max(max_y, s.y);
    }
    Extents e;
    e.plus_x = static_cast<int>(std::lround(max_x));
    e.minus_x = static_cast<int>(std::lround(-min_x));
    // The records are y-down. For y from -50 to 30, plus_y is 50 and minus_y is 30.
    e.plus_y = static_cast<int>(std::lround(-min_y));  // y-down top is y-up +Y
    e.minus_y = static_cast<int>(std::lround(max_y));
    return e;
}

// Counts every record in stitches, whatever its command.
std::size_t count_records(const Pattern& p) { return p.stitches.size(); }

namespace {
std::string signed_field(int v) {
    char buf[16];
    // Sign first, then the magnitude right-aligned in five places; modulo 100000 keeps it to five
    // digits, so -42 gives "-   42".
    std::snprintf(buf, sizeof buf, "%c%5d", v < 0 ? '-' : '+', std::abs(v) % 100000);
    return buf;
}
std::string clamp5(int v) {
    char buf[16];
    // Clamps to 0..99999 and right-aligns in five places, so 7 gives "    7".
    std::snprintf(buf, sizeof buf, "%5d", std::clamp(v, 0, 99999));
    return buf;
}
}  // namespace

std::string dst_header_fields(const DstHeaderInfo& info) {
    char buf[64];
    std::string h;
    // The label is cut or space-padded to exactly 16 characters so that the fields after it keep
    // their positions.
    std::string label = info.label.substr(0, 16);
    label.resize(16, ' ');
    h += "LA:" + label + "\r";
    std::snprintf(buf, sizeof buf, "ST:%7d\r", std::clamp(info.records, 0, 9999999));
    h += buf;
    std::snprintf(buf, sizeof buf, "CO:%3d\r", std::clamp(info.color_changes, 0, 999));
    h += buf;
    h += "+X:" + clamp5(info.extents.plus_x) + "\r";
    h += "-X:" + clamp5(info.extents.minus_x) + "\r";
    h += "+Y:" + clamp5(info.extents.plus_y) + "\r";
    h += "-Y:" + clamp5(info.extents.minus_y) + "\r";
    h += "AX:" + signed_field(info.last_x) + "\r";
    h += "AY:" + signed_field(info.last_y) + "\r";
    // The MX and MY fields are always written as zero.
    h += "MX:" + signed_field(0) + "\r";
    h += "MY:" + signed_field(0) + "\r";
    h += "PD:******\r";
    return h;
}

void parse_dst_header(std::span<const std::uint8_t> header, Pattern& out) {
    std::string line;
    // Handles one collected line and then clears it. Lines with any other key are ignored.
    auto handle = [&]() {
        if (line.size() > 3 && line[2] == ':' && line[0] == 'L' && line[1] == 'A') {
            std::string name = line.substr(3);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
            name = clean_text(name);
            if (!name.empty()) out.metadata["name"] = name;
        } else if (line.size() > 10 && line.compare(0, 4, "TC:#") == 0) {
            // extended header: TC:#RRGGBB,description,catalog
            const std::string rest = line.substr(3);
            const auto c1 = rest.find(',');
            // The colour is the text before the first comma. A line whose colour does not parse
            // adds no thread, and the threads come in the order of their TC lines.
            if (auto rgb = Thread::parse_hex(rest.substr(0, c1))) {
                Thread t;
                t.color = *rgb;
                if (c1 != std::string::npos) {
                    const auto c2 = rest.find(',', c1 + 1);
                    // The description runs between the first and second commas; everything after
                    // the second comma is the catalog number.
                    t.description = clean_text(rest.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1));
                    if (c2 != std::string::npos) t.catalog_number = clean_text(rest.substr(c2 + 1));
                }
                out.add_thread(std::move(t));
            }
        }
        line.clear();
    };
    for (std::uint8_t b : header) {
        // CR, LF and 0x1A each end a line; 0x1A also ends the header, so any bytes after it are
        // ignored.
        if (b == '\r' || b == '\n' || b == 0x1A) {
            handle();
            if (b == 0x1A) break;
        } else {
            line.push_back(static_cast<char>(b));
        }
    }
    // Handles a last line that has no terminator; an empty line does nothing.
    handle();
}

bool is_dst_header(std::span<const std::uint8_t> header) {
    // Only the first 128 bytes are searched. LA must open the block, while ST or CO may follow any
    // CR.
    const std::string_view text(reinterpret_cast<const char*>(header.data()), std::min<std::size_t>(header.size(), 128));
    return text.starts_with("LA:") || text.find("\rST:") != std::string_view::npos ||
           text.find("\rCO:") != std::string_view::npos;
}

std::size_t dst_header_count(std::span<const std::uint8_t> header, const std::string& key) {
    const std::string_view text(reinterpret_cast<const char*>(header.data()), header.size());
    const std::string tag = key + ":";
    // The key counts only at the start or right after a CR, so "XST:" does not match "ST".
    std::size_t at = text.starts_with(tag) ? 0 : text.find("\r" + tag);
    if (at == std::string_view::npos) return 0;
    at += text[at] == '\r' ? tag.size() + 1 : tag.size();
    std::size_t value = 0;
    bool digits = false;
    for (; at < text.size() && at < header.size(); ++at) {
        const char c = text[at];
        // Spaces before the digits are skipped, and any other character ends the number, so "ST:
        // 1234\r" gives 1234.
        if (c == ' ' && !digits) continue;
        if (c < '0' || c > '9') break;
        // A value past about 10^8 returns 0 before the next digit could overflow.
        if (value > 100000000) return 0;
        value = value * 10 + static_cast<std::size_t>(c - '0');
        digits = true;
    }
    return digits ? value : 0;
}

// Replaces C0 control bytes and DEL with spaces, keeping the length. Bytes of 0x80 and above pass
// unchanged, so UTF-8 text survives.
std::string clean_text(std::string s) {
    for (char& c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    return s;
}

std::string machine_label(const Pattern& p, std::size_t max) {
    std::string name = p.get_metadata("name").value_or("Untitled");
    std::string out;
    // Works byte by byte, so a two-byte UTF-8 letter becomes "__". The cut comes after max bytes.
    for (unsigned char c : name) {
        if (out.size() >= max) break;
        out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '_');
    }
    return out;
}

}  // namespace velunda::embroidery::codec
