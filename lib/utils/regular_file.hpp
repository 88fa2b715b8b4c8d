// Reading the files that the program finds on disk (settings, palettes,
// start-up switches, caches) safely: only regular files are read. A FIFO,
// a device or a directory in place of such a file would otherwise block
// the program for ever or feed it without end; they are treated like a
// file that cannot be read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velunda {

// Files the program reads whole are far smaller than this.
inline constexpr std::uintmax_t MAX_READ_FILE_SIZE = 256ull * 1024 * 1024;

// Caps for the files found in the user's folders, by kind: generous for
// anything a person or a tool of ours writes, small enough that a stray
// file of another kind cannot slow every run down.
// Thread palettes (.gpl): the largest maker's range is a few hundred kB.
inline constexpr std::uintmax_t MAX_PALETTE_FILE_SIZE = 4ull * 1024 * 1024;
// Settings, presets, font.json (a large kerning table), tile.json,
// custom_dirs.json ...
inline constexpr std::uintmax_t MAX_JSON_FILE_SIZE = 8ull * 1024 * 1024;
// A font's glyph drawings and tile drawings (SVG).
inline constexpr std::uintmax_t MAX_GLYPH_FILE_SIZE = 16ull * 1024 * 1024;
// A font's LICENSE and other plain texts shown to the user.
inline constexpr std::uintmax_t MAX_TEXT_FILE_SIZE = 1ull * 1024 * 1024;

// The whole contents of `path` when it is a regular file (after following
// symbolic links) of at most `max_size` bytes that can be read; nullopt
// otherwise, with the reason in `error` when given. Never blocks on a
// FIFO: the file is opened without waiting and checked before reading.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::string* error = nullptr,
                                             std::uintmax_t max_size = MAX_READ_FILE_SIZE);

// Whether `path` names something other than a regular file (a FIFO,
// socket, device or directory). False when nothing is there.
bool is_unusual_file(const std::filesystem::path& path);

}  // namespace velunda
