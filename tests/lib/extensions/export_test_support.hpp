// Running a command in-process the way the entry does, with its exit
// status, standard output and error stream, and running the built program.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "extensions/base.hpp"
#include "extensions/entry.hpp"

namespace velunda::testing {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline fs::path fixture(const std::string& name) { return fs::path(VELUNDA_TEST_DIR) / "fixtures" / name; }

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// run_command_handled with the process's error descriptor sent to a file
// for the duration, so that the messages the entry writes can be compared.
inline RunResult run_in_process(CommandRun& command, const std::vector<std::string>& args) {
  const fs::path err_file = fs::temp_directory_path() / ("velunda-export-err-" + std::to_string(::getpid()));
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int file = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  RunResult result;
  result.status = run_command_handled(command, args, result.out);
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  result.err = slurp(err_file);
  fs::remove(err_file);
  return result;
}

// The built program with arguments that contain no shell syntax (test
// paths only).
inline RunResult run_executable(const std::string& args) {
  const fs::path base = fs::temp_directory_path() / ("velunda-export-exe-" + std::to_string(::getpid()));
  const fs::path out = base.string() + ".out", err = base.string() + ".err";
  const std::string command =
      std::string(VELUNDA_BINARY_DIR) + "/bin/velunda " + args + " >" + out.string() + " 2>" + err.string();
  const int raw = std::system(command.c_str());
  RunResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = slurp(out);
  result.err = slurp(err);
  fs::remove(out);
  fs::remove(err);
  return result;
}

// The built program with files limited to `max_file_bytes` (a multiple of
// 512), as on a disk that fills up: writing past the limit fails with
// EFBIG instead of stopping the program. Standard output is dropped; the
// error stream comes back through a pipe, which the limit does not touch.
// The user folder is `user_dir`. Arguments as for run_executable.
inline RunResult run_executable_on_full_disk(const std::string& args, std::size_t max_file_bytes,
                                             const fs::path& user_dir) {
  const std::string command = "trap '' XFSZ; ulimit -f " + std::to_string(max_file_bytes / 512) +
                              "; XDG_CONFIG_HOME=" + user_dir.string() + " exec " + std::string(VELUNDA_BINARY_DIR) +
                              "/bin/velunda " + args + " 2>&1 >/dev/null";
  RunResult result;
  FILE* pipe = ::popen(("/bin/sh -c \"" + command + "\"").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.err.append(buffer, n);
  const int raw = ::pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

}  // namespace velunda::testing
