#include "utils/atomic_file.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velunda {

namespace fs = std::filesystem;

fs::path free_backup_name(const fs::path& file) {
  fs::path candidate = file;
  candidate += ".corrupt";
  std::error_code ec;
  for (int n = 1; fs::exists(candidate, ec); ++n) {
    candidate = file;
    candidate += ".corrupt." + std::to_string(n);
  }
  return candidate;
}

#ifdef _WIN32

void write_file_atomically(const fs::path& path, std::string_view contents, NewFileAccess) {
  fs::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.flush();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw std::system_error(std::make_error_code(std::errc::io_error), "cannot write " + temporary.string());
    }
  }
  // MoveFileEx with MOVEFILE_REPLACE_EXISTING underneath.
  fs::rename(temporary, path);
}

#else

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& file) {
  throw std::system_error(errno, std::generic_category(), what + " " + file.string());
}

// Closes the descriptor and removes the temporary file unless the rename
// went through.
struct TemporaryFile {
  int fd = -1;
  std::string name;
  bool renamed = false;
  ~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!renamed && !name.empty()) ::unlink(name.c_str());
  }
};

}  // namespace

void write_file_atomically(const fs::path& path, std::string_view contents, NewFileAccess access) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  TemporaryFile tmp;
  std::string pattern = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  tmp.fd = ::mkstemp(pattern.data());
  if (tmp.fd < 0) fail("cannot create a temporary file in", folder);
  tmp.name = pattern;

  // lstat: the mode of a link's target is not this file's business.
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    ::fchmod(tmp.fd, existing.st_mode & 07777);
  } else if (access == NewFileAccess::everyone) {
    ::fchmod(tmp.fd, 0644);
  }

  const char* data = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    ssize_t written = ::write(tmp.fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", tmp.name);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(tmp.fd) != 0) fail("cannot flush", tmp.name);
  if (::close(tmp.fd) != 0) {
    tmp.fd = -1;
    fail("cannot close", tmp.name);
  }
  tmp.fd = -1;
  if (::rename(tmp.name.c_str(), path.c_str()) != 0) fail("cannot replace", path);
  tmp.renamed = true;

  // The rename itself reaches the disk only with the folder's entry; a
  // failure here leaves a complete file either way, so it is not an error.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

#endif

}  // namespace velunda
