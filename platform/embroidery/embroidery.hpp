// Public entry points of the embroidery file library: the format table,
// reading and writing by extension.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "embroidery/pattern.hpp"
#include "embroidery/settings.hpp"

namespace velunda::embroidery {

struct FormatInfo {
    std::string extension;    // lower case, no dot: "dst"
    std::string description;  // "Tajima Embroidery Format"
    std::string category;     // "embroidery", "color", "quilting", "stitch", "utility"
    bool reader = false;
    bool writer = false;      // the "writer entry"
};

// Every format, in a fixed order (the order the program lists them in).
std::vector<FormatInfo> supported_formats();
std::optional<FormatInfo> find_format(const std::string& extension);

// Lower-case extension of a path without the dot ("" when none).
std::string extension_of(const std::string& path);

// Reading. `format` overrides the extension. Throws FormatError for
// malformed input, UnsupportedFormatError, IoError when the file is unreadable.
Pattern read(const std::string& path, std::optional<std::string> format = std::nullopt,
             const ReadSettings& settings = {});
Pattern read(std::span<const std::uint8_t> data, const std::string& format, const ReadSettings& settings = {});

// Writing. The pattern is encoded for the format first (see encoder.hpp)
// unless settings.encode is false. Throws TooManyColorChangesError,
// UnsupportedFormatError, FormatError (records out of range with encode off)
// and IoError (with the system's error text).
std::vector<std::uint8_t> write_bytes(const Pattern& pattern, const std::string& format,
                                      const WriteSettings& settings = {});
void write(const Pattern& pattern, std::ostream& stream, const std::string& format, const WriteSettings& settings = {});
void write(const Pattern& pattern, const std::string& path, const WriteSettings& settings = {});
void write(const Pattern& pattern, const std::string& path, const SettingsMap& settings);

// The pattern exactly as the writer of `format` would receive it.
Pattern encode_for(const Pattern& pattern, const std::string& format, const WriteSettings& settings = {});

}  // namespace velunda::embroidery
