// Text stitch lists: CSV (quoted, marker in the first column; reads both
// the common "indexed" dialect and the 4-column millimetre dialect), TXT
// (one "x y COMMAND" line per record, "thread #rrggbb description" lines
// first) and JSON ({"metadata", "threads", "stitches": [[x, y, "CMD"]...]}).
#include <charconv>
#include <nlohmann/json.hpp>

#include "embroidery/codecs.hpp"

namespace velunda::embroidery::codec {

namespace {

// Shortest round-trip text via to_chars. ".0" is added when there is no '.', exponent or 'n', so 3
// becomes "3.0", 1e21 stays "1e+21", and inf and nan stay unchanged.
std::string number(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, end);
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// Doubles embedded quotes and turns CR and LF into spaces, so a record stays on one line: a"b
// becomes "a""b".
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        if (c == '\n' || c == '\r') c = ' ';
        out += c;
    }
    return out + "\"";
}

// Every field is quoted, numbers included, and the line ends with '\n'.
void csv_line(std::string& out, std::initializer_list<std::string> fields) {
    bool first = true;
    for (const auto& f : fields) {
        if (!first) out += ',';
        out += quoted(f);
        first = false;
    }
    out += '\n';
}

// Trims spaces and tabs, then requires from_chars to consume the rest and give a finite value. "
// 2.5 " gives 2.5, while "2.5x", "", "+1" (from_chars takes no plus sign) and "inf" give nullopt.
std::optional<double> parse_double(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    if (b == std::string::npos) return std::nullopt;
    std::string t = s.substr(b, e - b + 1);
    double v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Splits one CSV line; quotes may be surrounded by spaces.
std::vector<std::string> csv_fields(const std::string& line) {
    // Text before an opening quote is dropped, and text after the closing quote is ignored up to
    // the next comma. For example, the line  "a" ,b  gives ["a", "b"].
    std::vector<std::string> fields;
    std::string cur;
    bool in_quotes = false, was_quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (in_quotes) {
            if (c == '"') {
                // Inside quotes, a doubled quote is a literal quote.
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    cur += '"';
                    ++i;
                } else {
                    in_quotes = false;
                }
            } else {
                cur += c;
            }
        } else if (c == '"') {
            // A second quoted section in the same field is appended rather than clearing it, so
            // "a" "b" gives ab.
            if (!was_quoted) cur.clear();
            in_quotes = was_quoted = true;
        } else if (c == ',') {
            fields.push_back(cur);
            cur.clear();
            was_quoted = false;
        } else if (!was_quoted && c != '\r') {
            cur += c;
        }
    }
    // The last field is always pushed. An empty line gives one empty field, and a trailing comma
    // gives an empty last field.
    fields.push_back(cur);
    return fields;
}

std::vector<std::string> lines_of(ByteReader& in) {
    // Splits the whole buffer, not from the reader's position. Every CR is removed, blank lines in
    // the middle stay as empty strings, and a last line without '\n' is kept only if it is not
    // empty.
    auto data = in.data();
    std::vector<std::string> lines;
    std::string cur;
    for (std::uint8_t b : data) {
        if (b == '\n') {
            lines.push_back(std::move(cur));
            cur.clear();
        } else if (b != '\r') {
            cur.push_back(static_cast<char>(b));
        }
    }
    if (!cur.empty()) lines.push_back(std::move(cur));
    return lines;
}

// "NEEDLE_SET n2" -> NEEDLE_SET with needle 3.
std::optional<Stitch> command_record(const std::string& type, double x, double y) {
    // The command name is the text before the first space. An unknown name returns nullopt, and
    // callers skip that record.
    const std::string name = type.substr(0, type.find(' '));
    auto c = command_from_name(name);
    if (!c) return std::nullopt;
    Stitch s{x, y, *c, 0};
    // The " n" number is zero-based and stored plus one. An unparsable value or one outside
    // 0..999, such as "n1000", leaves needle 0.
    auto n = type.find(" n");
    if (*c == Command::NEEDLE_SET && n != std::string::npos) {
        int v = 0;
        auto [p, ec] = std::from_chars(type.data() + n + 2, type.data() + type.size(), v);
        (void)p;
        if (ec == std::errc() && v >= 0 && v < 1000) s.needle = v + 1;
    }
    return s;
}

struct Counts {
    std::map<Command, std::size_t> by_command;
};

}  // namespace

// Writes four sections in order: variables, metadata (only if any), threads (only if any), then
// stitches. Each section except the last ends with a blank line.
VELUNDA_EMB_WRITER(write_csv) {
    (void)settings;
    std::string o;
    o.reserve(pattern.stitches.size() * 40 + 1024);
    const Bounds b = pattern.bounds();
    csv_line(o, {"#", "[VAR_NAME]", "[VAR_VALUE]"});
    csv_line(o, {">", "STITCH_COUNT:", std::to_string(pattern.stitches.size())});
    // This line carries count_color_changes(), not the size of the thread list.
    csv_line(o, {">", "THREAD_COUNT:", std::to_string(pattern.count_color_changes())});
    csv_line(o, {">", "NEEDLE_COUNT:", std::to_string(pattern.count(Command::NEEDLE_SET))});
    csv_line(o, {">", "EXTENTS_LEFT:", number(b.min_x)});
    csv_line(o, {">", "EXTENTS_TOP:", number(b.min_y)});
    csv_line(o, {">", "EXTENTS_RIGHT:", number(b.max_x)});
    csv_line(o, {">", "EXTENTS_BOTTOM:", number(b.max_y)});
    csv_line(o, {">", "EXTENTS_WIDTH:", number(b.width())});
    csv_line(o, {">", "EXTENTS_HEIGHT:", number(b.height())});
    // std::map orders the COMMAND_ lines by Command, and only commands that occur get a line.
    std::map<Command, std::size_t> counts;
    for (const auto& s : pattern.stitches) ++counts[s.command];
    for (const auto& [c, n] : counts) csv_line(o, {">", "COMMAND_" + std::string(command_name(c)), std::to_string(n)});
    o += '\n';
    if (!pattern.metadata.empty()) {
        csv_line(o, {"#", "[METADATA_NAME]", "[METADATA]"});
        for (const auto& [k, v] : pattern.metadata) csv_line(o, {"@", k, v});
        o += '\n';
    }
    if (!pattern.threads.empty()) {
        csv_line(o, {"#", "[THREAD_NUMBER]", "[HEX_COLOR]", "[DESCRIPTION]", "[BRAND]", "[CATALOG_NUMBER]", "[DETAILS]", "[WEIGHT]"});
        for (std::size_t i = 0; i < pattern.threads.size(); ++i) {
            const Thread& t = pattern.threads[i];
            csv_line(o, {"$", std::to_string(i), t.hex_color(), t.label(), t.brand, t.catalog_number, t.chart,
                         t.weight ? std::to_string(t.weight) : ""});
        }
        o += '\n';
    }
    csv_line(o, {"#", "[STITCH_INDEX]", "[STITCH_TYPE]", "[X]", "[Y]"});
    for (std::size_t i = 0; i < pattern.stitches.size(); ++i) {
        const Stitch& s = pattern.stitches[i];
        std::string type(command_name(s.command));
        // Written zero-based to match command_record. A needle of 0 gets no suffix, so it reads
        // back as 0.
        if (s.command == Command::NEEDLE_SET && s.needle > 0) type += " n" + std::to_string(s.needle - 1);
        csv_line(o, {"*", std::to_string(i), type, number(s.x), number(s.y)});
    }
    out.str(o);
}

VELUNDA_EMB_READER(read_csv) {
    (void)settings;
    for (const auto& line : lines_of(in)) {
        const auto f = csv_fields(line);
        if (f.size() < 2 || f[0].empty()) continue;
        // Leading spaces are stripped from the marker. A field of only spaces is kept whole. Lines
        // marked "#" or ">" match no branch and are ignored.
        const std::string marker = f[0].substr(f[0].find_first_not_of(' ') == std::string::npos ? 0 : f[0].find_first_not_of(' '));
        if (marker == "@" && f.size() >= 3) {
            out.metadata[f[1]] = f[2];
        } else if (marker == "$" && f.size() >= 3) {
            Thread t;
            // Two thread layouts are read. In the first, a "#rrggbb" colour is followed by
            // description, brand, catalogue number, chart and weight. In the second, three numeric
            // r, g, b columns are followed by description and catalogue number. Rows fitting
            // neither are skipped.
            if (auto hex = Thread::parse_hex(f[2]); hex && !f[2].empty() && f[2][0] == '#') {
                t.color = *hex;
                if (f.size() > 3) t.description = f[3];
                if (f.size() > 4) t.brand = f[4];
                if (f.size() > 5) t.catalog_number = f[5];
                if (f.size() > 6) t.chart = f[6];
                if (f.size() > 7) t.weight = clamp_int(parse_double(f[7]).value_or(0));
            } else if (f.size() >= 5) {
                auto r = parse_double(f[2]), g = parse_double(f[3]), b = parse_double(f[4]);
                if (!r || !g || !b) continue;
                // Clamps to 0..255 and truncates, so 300 gives 255 and 12.9 gives 12.
                auto c8 = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
                t.color = (c8(*r) << 16) | (c8(*g) << 8) | c8(*b);
                if (f.size() > 5) t.description = f[5];
                if (f.size() > 6) t.catalog_number = f[6];
            } else {
                continue;
            }
            out.add_thread(std::move(t));
        } else if (marker == "*") {
            // The indexed dialect is chosen when there are at least five fields and the second is
            // a number. The index is not used, and stitches keep file order. Unknown command names
            // are skipped silently, while bad coordinates throw.
            if (f.size() >= 5 && parse_double(f[1])) {
                auto x = parse_double(f[3]), y = parse_double(f[4]);
                if (!x || !y) throw FormatError("CSV: bad coordinate in line: " + line.substr(0, 80));
                if (auto s = command_record(f[2], *x, *y)) out.stitches.push_back(*s);
            } else if (f.size() >= 4) {
                auto x = parse_double(f[2]), y = parse_double(f[3]);
                if (!x || !y) throw FormatError("CSV: bad coordinate in line: " + line.substr(0, 80));
                // millimetres, y up
                if (auto s = command_record(f[1], *x * 10, -*y * 10)) out.stitches.push_back(*s);
            }
        }
    }
    // Metadata alone is not enough; a file with neither stitches nor threads throws.
    if (out.stitches.empty() && out.threads.empty()) throw FormatError("CSV: no stitch or thread records");
    finish(out);
}

VELUNDA_EMB_WRITER(write_txt) {
    (void)settings;
    std::string o;
    o.reserve(pattern.stitches.size() * 24 + 256);
    for (const auto& t : pattern.threads) o += "thread " + t.hex_color() + " " + t.label() + "\n";
    for (const auto& s : pattern.stitches) {
        o += number(s.x);
        o += ' ';
        o += number(s.y);
        o += ' ';
        o += command_name(s.command);
        // The needle is written as stored, one-based, unlike the zero-based CSV suffix.
        if (s.command == Command::NEEDLE_SET) o += " " + std::to_string(s.needle);
        o += '\n';
    }
    out.str(o);
}

VELUNDA_EMB_READER(read_txt) {
    (void)settings;
    for (const auto& line : lines_of(in)) {
        // Empty lines and lines starting with '#' are skipped.
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("thread ", 0) == 0) {
            Thread t;
            const std::string rest = line.substr(7);
            const auto sp = rest.find(' ');
            // The colour is the text up to the first space, and a bad colour throws. Everything
            // after that space becomes the description.
            auto hex = Thread::parse_hex(rest.substr(0, sp));
            if (!hex) throw FormatError("TXT: bad thread colour");
            t.color = *hex;
            if (sp != std::string::npos) t.description = rest.substr(sp + 1);
            out.add_thread(std::move(t));
            continue;
        }
        std::vector<std::string> parts;
        std::size_t p = 0;
        // Splits at every single space. "1  2 STITCH" gives an empty second part, which fails
        // parse_double and throws.
        while (p < line.size()) {
            const auto e = line.find(' ', p);
            parts.push_back(line.substr(p, e == std::string::npos ? std::string::npos : e - p));
            if (e == std::string::npos) break;
            p = e + 1;
        }
        if (parts.size() < 3) throw FormatError("TXT: bad record");
        auto x = parse_double(parts[0]), y = parse_double(parts[1]);
        auto c = command_from_name(parts[2]);
        if (!x || !y || !c) throw FormatError("TXT: bad record");
        Stitch s{*x, *y, *c, 0};
        // The fourth part is the needle number. An unparsable value gives 0.
        if (parts.size() > 3) s.needle = clamp_int(parse_double(parts[3]).value_or(0));
        out.stitches.push_back(s);
    }
    finish(out);
}

VELUNDA_EMB_WRITER(write_json) {
    (void)settings;
    std::string o;
    o.reserve(pattern.stitches.size() * 28 + 512);
    o += "{\n  \"metadata\": ";
    // The document is assembled by hand so that each thread and stitch gets its own line. Only the
    // metadata object and each thread object go through nlohmann.
    o += nlohmann::json(pattern.metadata).dump();
    o += ",\n  \"threads\": [";
    for (std::size_t i = 0; i < pattern.threads.size(); ++i) {
        const Thread& t = pattern.threads[i];
        nlohmann::json j{{"color", t.hex_color()}, {"description", t.description}, {"catalog_number", t.catalog_number},
                         {"brand", t.brand}, {"chart", t.chart}, {"name", t.name}, {"weight", t.weight}};
        o += i ? ",\n    " : "\n    ";
        // The replace handler substitutes invalid UTF-8 in thread text instead of throwing from
        // dump.
        o += j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    // An empty thread list closes on the same line as "[]".
    o += pattern.threads.empty() ? "],\n  \"stitches\": [" : "\n  ],\n  \"stitches\": [";
    for (std::size_t i = 0; i < pattern.stitches.size(); ++i) {
        const Stitch& s = pattern.stitches[i];
        o += i ? ",\n    [" : "\n    [";
        o += number(s.x);
        o += ", ";
        o += number(s.y);
        o += ", \"";
        o += command_name(s.command);
        o += '"';
        if (s.command == Command::NEEDLE_SET) o += ", " + std::to_string(s.needle);
        o += ']';
    }
    o += pattern.stitches.empty() ? "]\n}\n" : "\n  ]\n}\n";
    out.str(o);
}

VELUNDA_EMB_READER(read_json) {
    (void)settings;
    auto data = in.data();
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(data.begin(), data.end());
        // Only string metadata values are kept, and other types are ignored.
        if (j.contains("metadata"))
            for (const auto& [k, v] : j.at("metadata").items())
                if (v.is_string()) out.metadata[k] = v.get<std::string>();
        if (j.contains("threads"))
            for (const auto& tj : j.at("threads")) {
                Thread t;
                // A missing colour defaults to "#000000", and a colour that does not parse throws.
                // The other text fields default to empty.
                auto hex = Thread::parse_hex(tj.value("color", std::string("#000000")));
                if (!hex) throw FormatError("JSON: bad thread colour");
                t.color = *hex;
                t.description = tj.value("description", std::string());
                t.catalog_number = tj.value("catalog_number", std::string());
                t.brand = tj.value("brand", std::string());
                t.chart = tj.value("chart", std::string());
                t.name = tj.value("name", std::string());
                t.weight = tj.contains("weight") ? clamp_int(tj.at("weight").get<double>()) : 0;
                out.add_thread(std::move(t));
            }
        // "stitches" is required. Each entry is [x, y, "CMD"], with an optional fourth value for
        // the needle.
        for (const auto& sj : j.at("stitches")) {
            auto c = command_from_name(sj.at(2).get<std::string>());
            if (!c) throw FormatError("JSON: unknown command");
            Stitch s{sj.at(0).get<double>(), sj.at(1).get<double>(), *c, 0};
            if (sj.size() > 3) s.needle = clamp_int(sj.at(3).get<double>());
            out.stitches.push_back(s);
        }
    } catch (const nlohmann::json::exception& e) {
        throw FormatError(std::string("JSON: ") + e.what());
    }
    finish(out);
}

}  // namespace velunda::embroidery::codec
