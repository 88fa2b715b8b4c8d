// The in-memory embroidery pattern: absolute needle records, threads and
// extra values. Coordinates are in 0.1 mm with y pointing down.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velunda::embroidery {

enum class Command : std::uint8_t {
    STITCH,
    JUMP,
    TRIM,
    STOP,
    COLOR_CHANGE,
    NEEDLE_SET,    // explicit needle; `Stitch::needle` holds the 1-based number
    COLOR_BREAK,   // thread boundary that the encoder turns into a change
    SEQUIN_MODE,
    SEQUIN_EJECT,
    SLOW,
    FAST,
    END,
    NEEDLE_AT = STITCH,  // a needle penetration placed by the design program
};

// Upper-case name as used in text formats ("STITCH", "COLOR_CHANGE"...).
std::string_view command_name(Command c);
// Inverse of command_name; also accepts "COLOR" and "NEEDLE_AT".
std::optional<Command> command_from_name(std::string_view name);

struct Stitch {
    double x = 0;
    double y = 0;
    Command command = Command::STITCH;
    int needle = 0;  // NEEDLE_SET only
};

// A thread. The design program's thread record maps onto it as
// name -> name, id -> catalog_number, manufacturer -> brand,
// description -> description, chart -> chart, rgb -> color.
struct Thread {
    std::uint32_t color = 0;  // 0xRRGGBB
    std::string description;
    std::string catalog_number;
    std::string brand;
    std::string chart;
    std::string name;
    int weight = 0;

    int red() const { return (color >> 16) & 0xFF; }
    int green() const { return (color >> 8) & 0xFF; }
    int blue() const { return color & 0xFF; }
    // "#rrggbb"
    std::string hex_color() const;
    // Parses "#rrggbb" / "rrggbb" (also "#rgb"); nullopt when malformed.
    static std::optional<std::uint32_t> parse_hex(std::string_view text);
    // description, else name, else catalogue number.
    const std::string& label() const;

    bool operator==(const Thread&) const = default;
};

struct Bounds {
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    double width() const { return max_x - min_x; }
    double height() const { return max_y - min_y; }
};

struct ColorBlock {
    std::vector<Stitch> stitches;
    Thread thread;
};

class Pattern {
public:
    std::vector<Thread> threads;
    std::vector<Stitch> stitches;
    std::map<std::string, std::string> metadata;  // "name", "author"...

    void add_thread(Thread t) { threads.push_back(std::move(t)); }
    void add_stitch_absolute(Command c, double x, double y);
    // Relative to the last record (or the origin when empty).
    void add_stitch_relative(Command c, double dx, double dy);
    // A command at the last needle position.
    void add_command(Command c);
    void add_needle_set(int needle);

    // Bounding box of every record except END; all zero when empty.
    Bounds bounds() const;
    int count_color_changes() const;
    std::size_t count(Command c) const;
    std::optional<std::string> get_metadata(const std::string& key) const;

    // Records split at thread changes (COLOR_CHANGE, or NEEDLE_SET once
    // something has been sewn), each with its thread. Blocks without a
    // thread of their own get a stand-in colour.
    std::vector<ColorBlock> color_blocks() const;

    double last_x() const { return stitches.empty() ? 0 : stitches.back().x; }
    double last_y() const { return stitches.empty() ? 0 : stitches.back().y; }
};

// Thread used for blocks the file gives no colour for (fixed, cycling).
Thread default_thread(std::size_t index);

// Base for every error the library raises.
class EmbroideryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Input that is not a valid file of the requested format.
class FormatError : public EmbroideryError {
public:
    using EmbroideryError::EmbroideryError;
};
// Unknown extension, or a format without the requested reader/writer.
class UnsupportedFormatError : public EmbroideryError {
public:
    using EmbroideryError::EmbroideryError;
};
// The design has more colour changes than the format can hold. The message
// starts with the number of colour changes.
class TooManyColorChangesError : public EmbroideryError {
public:
    TooManyColorChangesError(int color_changes, int limit);
    int color_changes;
    int limit;
};
// File system failures; the message holds the system's error text.
class IoError : public EmbroideryError {
public:
    using EmbroideryError::EmbroideryError;
};

}  // namespace velunda::embroidery
