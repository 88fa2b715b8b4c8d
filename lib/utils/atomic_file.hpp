// Replacing a small file so that a reader, a crash or a full disk never
// leaves a half-written file behind.
#pragma once

#include <filesystem>
#include <string_view>

namespace velunda {

// Who may read a file that write_file_atomically creates.
enum class NewFileAccess {
  owner_only,  // 0600: settings, caches
  everyone,    // 0644: palettes, fonts, symbol libraries the user shares
};

// Writes `contents` to a temporary file in the folder of `path`, flushes it
// to the disk and renames it over `path`: readers see either the old file or
// the complete new one, and a full disk leaves the old one whole. A symbolic
// link at `path` is replaced by the new file, never written through. The
// folder must exist. An existing regular file's permission bits are kept; a
// new file gets those of `access`. Throws std::system_error (and leaves
// `path` as it was) on failure.
void write_file_atomically(const std::filesystem::path& path, std::string_view contents,
                           NewFileAccess access = NewFileAccess::owner_only);

// The first name of the form <file>.corrupt, <file>.corrupt.1, ... that is
// free: where an unreadable file is kept before a new one replaces it.
std::filesystem::path free_backup_name(const std::filesystem::path& file);

}  // namespace velunda
