// Colour-only companion files: COL (text), EDR (Embird, RGB0 quads) and
// INF (Melco/Bernina, big-endian records).
#include <charconv>

#include "embroidery/codecs.hpp"

namespace velunda::embroidery::codec {

// Writes the thread count on the first line, then "index,r,g,b" per thread with a zero-based
// index, all CRLF-terminated. A red first thread gives "0,255,0,0".
VELUNDA_EMB_WRITER(write_col) {
    (void)settings;
    out.str(std::to_string(pattern.threads.size()) + "\r\n");
    for (std::size_t i = 0; i < pattern.threads.size(); ++i) {
        const Thread& t = pattern.threads[i];
        out.str(std::to_string(i) + "," + std::to_string(t.red()) + "," + std::to_string(t.green()) + "," +
                std::to_string(t.blue()) + "\r\n");
    }
}

VELUNDA_EMB_READER(read_col) {
    (void)settings;
    // The whole input is one string split on LF, and a CR before each LF is removed.
    std::string text = in.str(in.size());
    std::vector<std::string> lines;
    std::size_t p = 0;
    while (p < text.size()) {
        auto e = text.find('\n', p);
        std::string line = text.substr(p, e == std::string::npos ? std::string::npos : e - p);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (e == std::string::npos) break;
        p = e + 1;
    }
    // Skips leading spaces and reads the leading integer; text after the number is ignored, so "
    // 12abc" gives 12.
    auto to_int = [](const std::string& s) -> std::optional<int> {
        int v = 0;
        std::size_t b = s.find_first_not_of(' ');
        if (b == std::string::npos) return std::nullopt;
        auto [ptr, ec] = std::from_chars(s.data() + b, s.data() + s.size(), v);
        if (ec != std::errc()) return std::nullopt;
        (void)ptr;
        return v;
    };
    if (lines.empty() || !to_int(lines[0])) throw FormatError("COL: missing colour count");
    const int count = *to_int(lines[0]);
    // The count from the first line caps the threads read: blank lines are skipped, lines past the
    // count are ignored, and a count of zero or below reads none.
    for (std::size_t i = 1; i < lines.size() && static_cast<int>(out.threads.size()) < count; ++i) {
        if (lines[i].empty()) continue;
        std::vector<std::string> f;
        std::size_t q = 0;
        while (true) {
            auto c = lines[i].find(',', q);
            f.push_back(lines[i].substr(q, c == std::string::npos ? std::string::npos : c - q));
            if (c == std::string::npos) break;
            q = c + 1;
        }
        if (f.size() < 4) throw FormatError("COL: bad colour line");
        auto r = to_int(f[1]), g = to_int(f[2]), b = to_int(f[3]);
        if (!r || !g || !b) throw FormatError("COL: bad colour line");
        Thread t;
        // Components are clamped to 0..255, so "3,300,-5,128" gives colour 0xFF0080 with catalog
        // number "3".
        t.color = static_cast<std::uint32_t>((std::clamp(*r, 0, 255) << 16) | (std::clamp(*g, 0, 255) << 8) | std::clamp(*b, 0, 255));
        t.catalog_number = f[0];
        out.add_thread(std::move(t));
    }
}

// Writes four bytes per thread, red, green and blue followed by a zero.
VELUNDA_EMB_WRITER(write_edr) {
    (void)settings;
    for (const auto& t : pattern.threads) {
        out.u8(t.red());
        out.u8(t.green());
        out.u8(t.blue());
        out.u8(0);
    }
}

VELUNDA_EMB_READER(read_edr) {
    (void)settings;
    // A size that is not a multiple of four is refused; an empty file gives no threads.
    if (in.size() % 4 != 0) throw FormatError("EDR size is not a multiple of 4");
    while (in.remaining() >= 4) {
        Thread t;
        const int r = in.u8(), g = in.u8(), b = in.u8();
        // The fourth byte of each quad is not read.
        in.skip(1);
        t.color = static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
        out.add_thread(t);
    }
}

VELUNDA_EMB_WRITER(write_inf) {
    (void)settings;
    // A 16-byte header of four big-endian words, with the thread count at offset 12. The word at
    // offset 8 is patched once the records are written.
    out.u32be(1);
    out.u32be(8);
    out.u32be(0);
    out.u32be(static_cast<std::int64_t>(pattern.threads.size()));
    for (std::size_t i = 0; i < pattern.threads.size(); ++i) {
        const Thread& t = pattern.threads[i];
        // The chart name is the brand, else the chart, else "Default".
        const std::string chart = clean_text(t.brand.empty() ? (t.chart.empty() ? "Default" : t.chart) : t.brand);
        std::string name = clean_text(t.label());
        if (name.empty()) name = t.hex_color();
        // The record length counts its own two bytes: 2 length, 2 index, 3 RGB, 2 index again,
        // then two NUL-terminated strings. A 7-byte chart and a 5-byte name give 23.
        out.u16be(static_cast<int>(2 + 2 + 3 + 2 + chart.size() + 1 + name.size() + 1));
        out.u16be(static_cast<int>(i + 1));
        out.u8(t.red());
        out.u8(t.green());
        out.u8(t.blue());
        out.u16be(static_cast<int>(i + 1));
        out.str(chart);
        out.u8(0);
        out.str(name);
        out.u8(0);
    }
    // Puts the total length minus 8 at offset 8, which is only known now.
    out.patch_u32be(8, static_cast<std::int64_t>(out.size() - 8));
}

VELUNDA_EMB_READER(read_inf) {
    (void)settings;
    if (in.size() < 16) throw FormatError("INF file too short");
    in.seek(12);
    const std::uint32_t count = in.u32be();
    // Each record takes at least 9 bytes, so a count above size/9 cannot fit in the file.
    if (count > in.size() / 9) throw FormatError("INF colour count out of range");
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t start = in.pos();
        const int len = in.u16be();
        // The length must cover the 9 fixed bytes and stay inside the file from the record's
        // start, so the string read below cannot run past the end.
        if (len < 9 || static_cast<std::size_t>(len) > in.size() - start) throw FormatError("INF record length out of range");
        in.skip(2);
        Thread t;
        const int r = in.u8(), g = in.u8(), b = in.u8();
        t.color = static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
        in.skip(2);
        // The text after the fixed bytes is the chart up to the first NUL, then the description up
        // to the next one. A record written by write_inf brings its name back as the description.
        std::string rest = in.str(static_cast<std::size_t>(len) - 9);
        auto nul = rest.find('\0');
        t.chart = rest.substr(0, nul);
        if (nul != std::string::npos) {
            std::string second = rest.substr(nul + 1);
            t.description = second.substr(0, second.find('\0'));
        }
        t.brand = t.chart;
        out.add_thread(std::move(t));
        // Seeking by the declared length skips any bytes the record has beyond its two strings.
        in.seek(start + static_cast<std::size_t>(len));
    }
}

}  // namespace velunda::embroidery::codec
