// Replacing a small file so that a reader, a crash or a full disk never
// leaves a half-written file behind.
#pragma once

#include <filesystem>
#include <string_view>

namespace velunda {

// Writes `contents` to a temporary file in the folder of `path`, flushes it
// to the disk and renames it over `path`: readers see either the old file or
// the complete new one. The folder must exist. An existing file's permission
// bits are kept; a new file is readable and writable by its owner only.
// Throws std::system_error (and leaves `path` as it was) on failure.
void write_file_atomically(const std::filesystem::path& path, std::string_view contents);

// The first name of the form <file>.corrupt, <file>.corrupt.1, ... that is
// free: where an unreadable file is kept before a new one replaces it.
std::filesystem::path free_backup_name(const std::filesystem::path& file);

}  // namespace velunda
