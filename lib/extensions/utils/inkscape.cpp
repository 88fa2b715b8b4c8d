/*
 * Runs external programs, chiefly Inkscape, by resolving them to a full path with which, forking
 * and exec'ing them, optionally feeding stdin, and capturing stdout and stderr through poll. call
 * builds the argument vector with to_args, named options before positionals, and throws
 * ProgramRunFailed on a nonzero status. inkscape() sends overly long action strings through shell
 * mode on stdin and strips the shell's prompt text from the output. Children get the current
 * environment with LD_LIBRARY_PATH restored from LD_LIBRARY_PATH_ORIG.
 */
#include "extensions/utils/inkscape.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/utils.hpp"
#include "utils/paths.hpp"

extern char** environ;

namespace velunda {

namespace fs = std::filesystem;

namespace {

// RAII for a pipe's two descriptors.
struct Pipe {
  // -1 marks a closed end. The close functions reset it, so the destructor never closes a
  // descriptor twice.
  int fds[2] = {-1, -1};
  Pipe() {
    // O_CLOEXEC keeps the pipe ends out of the exec'd program; only the copies made by dup2 onto
    // 0, 1 and 2 survive exec.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void close_read() {
    if (fds[0] >= 0) ::close(fds[0]);
    fds[0] = -1;
  }
  void close_write() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
};

std::string joined(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& a : args) out += (out.empty() ? "" : " ") + a;
  return out;
}

struct RunResult {
  int status = 0;
  std::string out;
  std::string err;
};

RunResult run_process(const std::vector<std::string>& args, const std::optional<std::string>& input,
                      const std::optional<fs::path>& working_directory = std::nullopt) {
  const std::string directory = working_directory ? working_directory->string() : std::string();
  Pipe out_pipe, err_pipe;
  std::optional<Pipe> in_pipe;
  if (input) in_pipe.emplace();
  // The environment and argv arrays are built before fork, so the child only calls dup2, chdir,
  // execve and _exit.
  std::vector<std::string> env = child_environment();
  std::vector<char*> c_args, c_env;
  for (const auto& a : args) c_args.push_back(const_cast<char*>(a.c_str()));
  c_args.push_back(nullptr);
  for (const auto& e : env) c_env.push_back(const_cast<char*>(e.c_str()));
  c_env.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // Without input, the child's stdin is /dev/null, so it cannot read the parent's stdin.
    if (in_pipe) ::dup2(in_pipe->fds[0], STDIN_FILENO);
    else {
      int devnull = ::open("/dev/null", O_RDONLY);
      if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
    }
    ::dup2(out_pipe.fds[1], STDOUT_FILENO);
    ::dup2(err_pipe.fds[1], STDERR_FILENO);
    // A failed chdir or execve exits with 127, which the parent reports as the status. execve
    // needs the full path that to_args puts first.
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(127);
    ::execve(c_args[0], c_args.data(), c_env.data());
    ::_exit(127);
  }
  // The parent closes its copies of the child's ends, so reads see end-of-file once the child
  // exits.
  out_pipe.close_write();
  err_pipe.close_write();
  if (in_pipe) in_pipe->close_read();

  RunResult result;
  std::size_t written = 0;
  bool out_open = true, err_open = true;
  bool in_open = in_pipe.has_value();
  // Empty input closes stdin at once, so the child sees end-of-file right away.
  if (in_open && input->empty()) {
    in_pipe->close_write();
    in_open = false;
  }
  char buf[65536];
  // Runs until both output pipes reach end-of-file. Writing stdin in the same loop keeps a child
  // that fills its output before reading all its input from blocking on both sides.
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    int out_i = -1, err_i = -1, in_i = -1;
    if (out_open) { fds[n] = {out_pipe.fds[0], POLLIN, 0}; out_i = n++; }
    if (err_open) { fds[n] = {err_pipe.fds[0], POLLIN, 0}; err_i = n++; }
    if (in_open) { fds[n] = {in_pipe->fds[1], POLLOUT, 0}; in_i = n++; }
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto drain = [&](int index, int fd, std::string& target, bool& open) {
      // POLLHUP and POLLERR also trigger a read, and a read of 0 (end-of-file) or a real error
      // marks that pipe closed.
      if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t got = ::read(fd, buf, sizeof buf);
      if (got > 0) target.append(buf, static_cast<std::size_t>(got));
      else if (got == 0 || errno != EINTR) open = false;
    };
    drain(out_i, out_pipe.fds[0], result.out, out_open);
    drain(err_i, err_pipe.fds[0], result.err, err_open);
    if (in_i >= 0 && (fds[in_i].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = ::write(in_pipe->fds[1], input->data() + written, input->size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // A write error other than EINTR or EAGAIN stops feeding input by treating all of it as
      // written.
      if (put < 0 && errno != EINTR && errno != EAGAIN) written = input->size();
      if (written >= input->size()) {
        in_pipe->close_write();
        in_open = false;
      }
    }
  }
  // Closes stdin if the outputs ended before all the input was written.
  if (in_open) in_pipe->close_write();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Gives the exit code, or 128 plus the signal number for a killed child. SIGKILL (9) gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return result;
}

}  // namespace

std::vector<std::string> child_environment() {
  std::vector<std::string> env;
  const char* orig = std::getenv("LD_LIBRARY_PATH_ORIG");
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    // Every inherited LD_LIBRARY_PATH is dropped. It comes back only from LD_LIBRARY_PATH_ORIG, so
    // without that variable the child has none.
    if (entry.rfind("LD_LIBRARY_PATH=", 0) == 0) continue;
    env.push_back(entry);
  }
  if (orig != nullptr) env.push_back(std::string("LD_LIBRARY_PATH=") + orig);
  return env;
}

std::string inkscape_executable_name() {
  // An empty INKSCAPE_COMMAND counts as unset.
  const char* cmd = std::getenv("INKSCAPE_COMMAND");
  return cmd != nullptr && *cmd != '\0' ? std::string(cmd) : std::string("inkscape");
}

CommandNotFound::CommandNotFound(const std::string& program_)
    : std::runtime_error("Can not find the command: '" + program_ + "'"), program(program_) {}

ProgramRunFailed::ProgramRunFailed(std::string program_, int status_, std::string stderr_text_,
                                   std::string stdout_text_, std::vector<std::string> args_)
    : std::runtime_error("Return Code: " + std::to_string(status_) + ": " + program_ + "\n" + stderr_text_ + "\n" +
                         stdout_text_ + "\nargs: " + joined(args_)),
      program(std::move(program_)),
      status(status_),
      stderr_text(std::move(stderr_text_)),
      stdout_text(std::move(stdout_text_)),
      args(std::move(args_)) {}

// Underscores become dashes, and single-letter names (or oldie mode) get one dash. "export_type"
// with "png" gives "--export-type=png". true gives the bare flag, false gives nothing, and a list
// repeats the flag for each value.
std::vector<std::string> to_arg(const std::string& name, const ArgValue& value, bool oldie) {
  std::string flag = name;
  for (auto& c : flag) {
    if (c == '_') c = '-';
  }
  flag = (oldie || flag.size() == 1 ? "-" : "--") + flag;
  if (const bool* b = std::get_if<bool>(&value)) {
    if (*b) return {flag};
    return {};
  }
  if (const auto* list = std::get_if<std::vector<std::string>>(&value)) {
    std::vector<std::string> out;
    for (const auto& v : *list) out.push_back(flag + "=" + v);
    return out;
  }
  return {flag + "=" + std::get<std::string>(value)};
}

std::vector<std::string> to_args(const std::string& program,
                                 const std::vector<std::optional<std::string>>& positionals,
                                 const std::vector<NamedArg>& named, bool oldie) {
  // argv[0] is the resolved path, and which throws CommandNotFound if there is none. Positionals
  // that hold no value are skipped.
  std::vector<std::string> args{which(program)};
  for (const auto& n : named) {
    auto part = to_arg(n.name, n.value, oldie);
    args.insert(args.end(), part.begin(), part.end());
  }
  for (const auto& p : positionals) {
    if (p) args.push_back(*p);
  }
  return args;
}

std::string which(const std::string& program) {
  fs::path p(program);
  std::error_code ec;
  // An absolute path only has to be a regular file. A relative path that contains a slash is never
  // searched and counts as not found.
  if (p.is_absolute()) {
    if (fs::is_regular_file(p, ec)) return program;
    throw CommandNotFound(program);
  }
  if (program.find('/') == std::string::npos) {
    const char* path = std::getenv("PATH");
    // A fixed search list is used when PATH is unset. Empty PATH entries are skipped rather than
    // read as the current directory.
    std::stringstream dirs(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      if (dir.empty()) continue;
      fs::path candidate = fs::path(dir) / program;
      if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  throw CommandNotFound(program);
}

std::string call(const std::string& program, const std::vector<std::optional<std::string>>& positionals,
                 const std::vector<NamedArg>& named, const CallOptions& options) {
  std::vector<std::string> args = to_args(program, positionals, named, options.oldie);
  RunResult r = run_process(args, options.stdin_data, options.working_directory);
  // A nonzero status throws with both outputs and the full argument list.
  if (r.status != 0) throw ProgramRunFailed(program, r.status, r.err, r.out, args);
  return r.out;
}

// Keeps the text between the first and second "\n> " markers and drops its first line. "banner\n>
// do\nresult\n> " gives "result". Output without a marker is returned unchanged, and a piece with
// no newline gives an empty string.
std::string clean_shell_output(const std::string& output) {
  const std::string marker = "\n> ";
  std::size_t first = output.find(marker);
  if (first == std::string::npos) return output;
  std::size_t start = first + marker.size();
  std::size_t second = output.find(marker, start);
  std::string piece = output.substr(start, second == std::string::npos ? std::string::npos : second - start);
  std::size_t newline = piece.find('\n');
  if (newline == std::string::npos) return std::string();
  return piece.substr(newline + 1);
}

std::string inkscape(const std::string& svg_file, const std::vector<std::optional<std::string>>& positionals,
                     const std::vector<NamedArg>& named) {
  ::setenv("SELF_CALL", "true", 1);
  std::vector<NamedArg> options;
  CallOptions call_options;
  bool shell_mode = false;
  for (const auto& n : named) {
    const auto* text = std::get_if<std::string>(&n.value);
    // Only a string-valued "actions" option longer than the limit moves to stdin, ended with a
    // newline, and turns on the shell flag.
    if (n.name == "actions" && text != nullptr && text->size() > MAX_ACTIONS_ON_COMMAND_LINE) {
      shell_mode = true;
      call_options.stdin_data = *text + "\n";
      continue;
    }
    options.push_back(n);
  }
  if (shell_mode) options.push_back({"shell", true});
  std::vector<std::optional<std::string>> all{svg_file};
  all.insert(all.end(), positionals.begin(), positionals.end());
  std::string out = call(inkscape_executable_name(), all, options, call_options);
  return shell_mode ? clean_shell_output(out) : out;
}

fs::path guess_inkscape_config_path() {
  // The parent of the user extension directory. In packaged mode it is otherwise the bundle path
  // up to its first "extensions" component. Failing both, ~/.config/inkscape, which is relative
  // when HOME is unset.
  fs::path extensions = host::user_extension_dir();
  if (!extensions.empty()) return extensions.parent_path();
  if (is_packaged_mode()) {
    fs::path bundle = get_bundled_dir();
    fs::path cut;
    for (const auto& part : bundle) {
      if (part == "extensions") return cut;
      cut /= part;
    }
  }
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "") / ".config" / "inkscape";
}

}  // namespace velunda
