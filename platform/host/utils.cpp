// Messages, directories and temporary files.
#include "host/utils.hpp"

#include <cstdlib>
#include <iostream>
#include <random>
#include <system_error>

#include "host/document.hpp"
#include "host/errors.hpp"

namespace velunda::host {

void error_message(std::string_view message) {
  // The explicit flush keeps messages in order with other output, even if the process ends soon
  // after.
  std::cerr << message << '\n' << std::flush;
}

// The order is: profile variable, then APPDATA on Windows, then XDG_CONFIG_HOME, then HOME. A set
// but empty variable counts as unset. Without HOME the path is relative to the current directory.
std::filesystem::path user_extension_dir() {
  if (const char* profile = std::getenv("INKSCAPE_PROFILE_DIR"); profile && *profile)
    return std::filesystem::path(profile) / "extensions";
#ifdef _WIN32
  if (const char* appdata = std::getenv("APPDATA"); appdata && *appdata)
    return std::filesystem::path(appdata) / "inkscape" / "extensions";
#endif
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    return std::filesystem::path(config) / "inkscape" / "extensions";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : ".") / ".config" / "inkscape" / "extensions";
}

TemporaryFile::TemporaryFile(std::string_view suffix) {
  const auto directory = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  // Up to 100 random names are tried, each with at most 11 digits. A name that already exists
  // makes fopen fail, and the next name is tried.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate =
        directory / ("velunda-" + std::to_string(random() % 100000000000ULL) + std::string(suffix));
    // Exclusive creation ("x") so that two processes never share a file.
    if (std::FILE* f = std::fopen(candidate.c_str(), "wx")) {
      std::fclose(f);
      path_ = std::move(candidate);
      return;
    }
  }
  // Reached only when all 100 attempts failed to create a file.
  throw HostError("cannot create a temporary file in " + directory.string());
}

// This object's own file is deleted before it takes the other's path. The self-check prevents
// deleting a file that would still be in use.
TemporaryFile& TemporaryFile::operator=(TemporaryFile&& o) noexcept {
  if (this != &o) {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove(path_, ignored);
    path_ = std::move(o.path_);
    // Clearing the source means its destructor deletes nothing.
    o.path_.clear();
  }
  return *this;
}

TemporaryFile::~TemporaryFile() {
  std::error_code ignored;
  // Removal errors are ignored, so the destructor never throws.
  if (!path_.empty()) std::filesystem::remove(path_, ignored);
}

// If save throws, the local file's destructor deletes the empty file. On success, ownership passes
// to the caller.
TemporaryFile write_temporary_file(const Document& document) {
  TemporaryFile file(".svg");
  document.save(file.path());
  return file;
}

}  // namespace velunda::host
