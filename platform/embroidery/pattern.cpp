// Pattern helpers: building, bounds, colour blocks and command names.
#include "embroidery/pattern.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace velunda::embroidery {

namespace {
// Lookup table shared by command_name and command_from_name. NEEDLE_AT has the same value as
// STITCH, so it needs no row of its own, and command_name(Command::NEEDLE_AT) yields "STITCH".
constexpr std::array<std::pair<Command, std::string_view>, 12> NAMES{{
    {Command::STITCH, "STITCH"},
    {Command::JUMP, "JUMP"},
    {Command::TRIM, "TRIM"},
    {Command::STOP, "STOP"},
    {Command::COLOR_CHANGE, "COLOR_CHANGE"},
    {Command::NEEDLE_SET, "NEEDLE_SET"},
    {Command::COLOR_BREAK, "COLOR_BREAK"},
    {Command::SEQUIN_MODE, "SEQUIN_MODE"},
    {Command::SEQUIN_EJECT, "SEQUIN_EJECT"},
    {Command::SLOW, "SLOW"},
    {Command::FAST, "FAST"},
    {Command::END, "END"},
}};

// Fifteen, so that each needle of a fifteen-needle machine has its own.
constexpr std::array<std::uint32_t, 15> DEFAULT_COLORS{
    0x0A55A3, 0xED171F, 0x008777, 0xFEBA35, 0x913697, 0x000000, 0x66BA49, 0xF64A8A,
    0x7D6F00, 0x2584BB, 0xD15C00, 0xA8A8A8, 0x6B3E26, 0x00B3B3, 0xC8A2C8};
}  // namespace

std::string_view command_name(Command c) {
    for (const auto& [cmd, name] : NAMES)
        if (cmd == c) return name;
    // Reached only for a value that has no row in NAMES.
    return "UNKNOWN";
}

std::optional<Command> command_from_name(std::string_view name) {
    for (const auto& [cmd, n] : NAMES)
        if (n == name) return cmd;
    // The aliases are tried after the table, so exact names match first. "NEEDLE_AT" maps to
    // STITCH because the two enumerators share a value.
    if (name == "COLOR") return Command::COLOR_CHANGE;
    if (name == "NEEDLE_AT") return Command::STITCH;
    return std::nullopt;
}

std::string Thread::hex_color() const {
    char buf[8];
    // Masking to 24 bits keeps the output at six hex digits, so '#', six digits and the terminator
    // fit the eight-byte buffer.
    std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(color & 0xFFFFFF));
    return buf;
}

std::optional<std::uint32_t> Thread::parse_hex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // After one optional '#', only exactly three or six characters are accepted; an empty text is
    // rejected here.
    if (text.size() != 6 && text.size() != 3) return std::nullopt;
    std::uint32_t v = 0;
    for (char ch : text) {
        int d;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        else return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
        // The three-digit form repeats each digit: "#f0a" builds ff, 00 and aa in turn and returns
        // 0xFF00AA.
        if (text.size() == 3) v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
}

const std::string& Thread::label() const {
    // Returns a reference into this thread; when all three fields are empty it is the empty
    // catalog_number.
    if (!description.empty()) return description;
    if (!name.empty()) return name;
    return catalog_number;
}

Thread default_thread(std::size_t index) {
    Thread t;
    // The index wraps around the fifteen colours, so index 17 gets the same colour as index 2.
    t.color = DEFAULT_COLORS[index % DEFAULT_COLORS.size()];
    return t;
}

void Pattern::add_stitch_absolute(Command c, double x, double y) {
    stitches.push_back({x, y, c, 0});
}

void Pattern::add_stitch_relative(Command c, double dx, double dy) {
    // The base is the last record of any command, not only the last stitch; an empty pattern
    // starts from (0, 0).
    stitches.push_back({last_x() + dx, last_y() + dy, c, 0});
}

void Pattern::add_command(Command c) { stitches.push_back({last_x(), last_y(), c, 0}); }

void Pattern::add_needle_set(int needle) {
    stitches.push_back({last_x(), last_y(), Command::NEEDLE_SET, needle});
}

Bounds Pattern::bounds() const {
    Bounds b;
    bool first = true;
    for (const auto& s : stitches) {
        // END records never affect the box. The first other record seeds it, so an empty pattern,
        // or one holding only END, returns the all-zero Bounds.
        if (s.command == Command::END) continue;
        if (first) {
            b = {s.x, s.y, s.x, s.y};
            first = false;
            continue;
        }
        b.min_x = std::min(b.min_x, s.x);
        b.min_y = std::min(b.min_y, s.y);
        b.max_x = std::max(b.max_x, s.x);
        b.max_y = std::max(b.max_y, s.y);
    }
    return b;
}

int Pattern::count_color_changes() const {
    return static_cast<int>(count(Command::COLOR_CHANGE));
}

std::size_t Pattern::count(Command c) const {
    return static_cast<std::size_t>(
        std::count_if(stitches.begin(), stitches.end(), [c](const Stitch& s) { return s.command == c; }));
}

std::optional<std::string> Pattern::get_metadata(const std::string& key) const {
    auto it = metadata.find(key);
    if (it == metadata.end()) return std::nullopt;
    return it->second;
}

std::vector<ColorBlock> Pattern::color_blocks() const {
    std::vector<ColorBlock> blocks;
    std::size_t thread_index = 0;
    // Blocks are numbered in order of appearance. Block i takes threads[i], or a default colour
    // once the thread list runs out.
    auto thread_for = [&](std::size_t i) { return i < threads.size() ? threads[i] : default_thread(i); };
    ColorBlock current;
    bool sewn = false;
    auto flush = [&]() {
        current.thread = thread_for(thread_index);
        blocks.push_back(std::move(current));
        current = ColorBlock{};
        ++thread_index;
        sewn = false;
    };
    for (const auto& s : stitches) {
        // The change record ends the current block as its last record. For example, STITCH,
        // COLOR_CHANGE, STITCH, END gives the blocks [STITCH, COLOR_CHANGE] and [STITCH, END].
        if (s.command == Command::COLOR_CHANGE || s.command == Command::COLOR_BREAK) {
            current.stitches.push_back(s);
            flush();
            continue;
        }
        // A NEEDLE_SET that comes before any STITCH in the block, such as one at the very start,
        // stays in the current block instead of opening an empty one.
        if (s.command == Command::NEEDLE_SET && sewn) flush();
        if (s.command == Command::STITCH) sewn = true;
        current.stitches.push_back(s);
    }
    // Skipped when the records end right after a change, so no empty trailing block is produced.
    if (!current.stitches.empty()) flush();
    return blocks;
}

// For example, (12, 10) gives the message "12 color changes; this format holds at most 10".
TooManyColorChangesError::TooManyColorChangesError(int changes, int max)
    : EmbroideryError(std::to_string(changes) + " color changes; this format holds at most " +
                      std::to_string(max)),
      color_changes(changes),
      limit(max) {}

}  // namespace velunda::embroidery
