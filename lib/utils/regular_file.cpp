/*
 * Reads whole files only when they are regular files within a size bound. On Windows the file is
 * checked through std::filesystem and then read with a stream. Elsewhere a single descriptor is
 * opened without waiting, checked with fstat and then read, so the file examined is the very one
 * read. Every failure goes through fail, which fills in the optional message and returns nullopt.
 */
#include "utils/regular_file.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velunda {

namespace fs = std::filesystem;

namespace {

// error may be null; in that case the message is dropped.
std::optional<std::string> fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return std::nullopt;
}

std::string too_large(const fs::path& path, std::uintmax_t max_size) {
  return path.string() + " is too large (more than " + std::to_string(max_size) + " bytes)";
}

}  // namespace

bool is_unusual_file(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  // The status follows symbolic links, so a broken link, like an error, counts as nothing there.
  if (ec || status.type() == fs::file_type::not_found) return false;
  return status.type() != fs::file_type::regular;
}

#ifdef _WIN32

std::optional<std::string> read_regular_file(const fs::path& path, std::string* error, std::uintmax_t max_size) {
  std::error_code ec;
  // On this platform the type check, the size check and the opening are separate steps on the
  // path.
  if (!fs::is_regular_file(path, ec)) return fail(error, path.string() + " is not a regular file");
  if (fs::file_size(path, ec) > max_size) return fail(error, too_large(path, max_size));
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(error, "cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return fail(error, "cannot read " + path.string());
  return std::move(text).str();
}

#else

std::optional<std::string> read_regular_file(const fs::path& path, std::string* error, std::uintmax_t max_size) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // errno is read right after open, before any other call can change it.
  if (fd < 0) return fail(error, "cannot read " + path.string() + ": " + std::strerror(errno));
  // Closes the descriptor on every return below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Type and size come from the opened descriptor, not from the path.
  if (::fstat(fd, &info) != 0) return fail(error, "cannot read " + path.string() + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return fail(error, path.string() + " is not a regular file");
  if (static_cast<std::uintmax_t>(info.st_size) > max_size) return fail(error, too_large(path, max_size));
  // A regular file never blocks; clear the flag for plain reads anyway.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::string contents;
  // The reservation is bounded by max_size, because of the size check just above.
  contents.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read of 0 bytes means end of file.
    if (n == 0) break;
    if (n < 0) {
      // A read interrupted by a signal is simply retried.
      if (errno == EINTR) continue;
      return fail(error, "cannot read " + path.string() + ": " + std::strerror(errno));
    }
    contents.append(buffer, static_cast<std::size_t>(n));
    // A file that grows while it is read stays within the bound.
    if (contents.size() > max_size) return fail(error, too_large(path, max_size));
  }
  return contents;
}

#endif

}  // namespace velunda
