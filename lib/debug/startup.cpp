/*
 * Turns the debug configuration, a snapshot of environment variables and the command-line
 * arguments into the run's start-up behaviour. setup_logging picks the logging configuration. In
 * packaged mode only a document path plus a parseable VELUNDA_LOGLEVEL enables one log beside the
 * document; otherwise a TOML file or the default velunda.log in program_dir is used.
 * resolve_switches then chooses the debugger and profiler, returning early in packaged mode, and
 * may write a shell script that replays an editor-started run. The remaining helpers read /proc
 * for a tracer, wait for one, re-run the program under a profiler in a child process and log what
 * was found.
 */
#include "debug/startup.hpp"

#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "debug/logging.hpp"

namespace velunda::debug {

namespace fs = std::filesystem;

namespace {

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable and an empty one are treated alike.
  return v == nullptr ? std::string() : std::string(v);
}

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // Each single quote becomes '\'' (close, escaped quote, reopen), so "it's" becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace

StartupEnvironment StartupEnvironment::from_process() {
  return {env_or_empty("VELUNDA_OFFLINE_SCRIPT"), env_or_empty("VELUNDA_DEBUG_ENABLE"),
          env_or_empty("VELUNDA_PROFILE_ENABLE"), env_or_empty("VELUNDA_LOGLEVEL"),
          env_or_empty("DOCUMENT_PATH")};
}

fs::path packaged_log_file(const fs::path& document) {
  fs::path result = document;
  // replace_extension swaps only the last extension, so design.svg becomes design.velunda.log.
  result.replace_extension(".velunda.log");
  return result;
}

void setup_logging(const DebugConfig& config, bool packaged, const StartupEnvironment& env,
                   const fs::path& program_dir) {
  if (packaged) {
    auto level = parse_level(env.loglevel);
    // Both are required; without either one, packaged runs log nothing at all.
    if (!env.document_path.empty() && level) {
      LoggingConfig lc = default_logging_config(packaged_log_file(env.document_path), *level);
      configure_logging(lc);
    } else {
      disable_logging();
    }
    return;
  }
  LoggingPlaceholders values;
  values.program_dir = program_dir.string();
  if (config.log_config_file) {
    fs::path file = *config.log_config_file;
    // A relative config path is resolved against program_dir, not the working directory.
    if (file.is_relative()) file = program_dir / file;
    if (!fs::exists(file)) throw StartupError(file.string() + " file not found");
    try {
      configure_logging(read_logging_config(file, values));
    } catch (const ConfigError& e) {
      // Rewrapped so that callers handle every start-up failure as StartupError.
      throw StartupError(e.what());
    }
  } else {
    configure_logging(default_logging_config(program_dir / "velunda.log"));
  }
  if (config.disable_logging) {
    // Logged before disabling, so the warning still reaches the files that were just configured.
    log(Level::warning, "velunda", "startup",
        "Logging is disabled by configuration in ini file. disable_logging=" + config.disable_logging_text);
    disable_logging();
  }
}

bool is_known_profiler(const std::string& type) {
  return type == "none" || type == "perf" || type == "callgrind" || type == "heaptrack";
}

StartupSwitches resolve_switches(const DebugConfig& config, bool packaged, const StartupEnvironment& env,
                                 const std::vector<std::string>& args, const fs::path& program_dir) {
  StartupSwitches s;
  s.packaged = packaged;
  // The generated console script exports VELUNDA_OFFLINE_SCRIPT=true, so a replayed run counts as
  // not started from the editor.
  s.from_inkscape = !is_truthy(env.offline_script.c_str());
  s.debugger_attached = debugger_attached();
  // Packaged runs keep debug_type and profiler_type at "none".
  if (packaged) return s;
  // When a debugger is already attached, the debug type stays "none".
  if (!s.debugger_attached && (config.debug_enable || is_truthy(env.debug_enable.c_str()))) {
    s.debug_type = config.debug_type;
  }
  if (config.profile_enable || is_truthy(env.profile_enable.c_str())) s.profiler_type = config.profiler_type;
  // Checked after the choice, so an unknown configured profiler fails only when profiling is
  // enabled.
  if (!is_known_profiler(s.profiler_type)) {
    throw StartupError("unknown profiler type: '" + s.profiler_type + "'");
  }
  if (s.from_inkscape) {
    // The script is written before debugging may be switched off below; a failed write only prints
    // a warning.
    if (config.create_bash_script) write_console_script(args, program_dir, config.bash_file_base);
    if (config.disable_from_inkscape) s.debug_type = "none";
  }
  return s;
}

bool write_console_script(const std::vector<std::string>& args, const fs::path& program_dir,
                          const std::string& bash_file_base) {
  std::vector<std::string> documents;
  for (const auto& a : args) {
    // Every argument not starting with "--" counts as a document: ["--id=x", "a.svg"] gives one.
    if (a.rfind("--", 0) != 0) documents.push_back(a);
  }
  fs::path script = program_dir / (bash_file_base + ".sh");
  fs::path copy = program_dir / (bash_file_base + ".svg");
  if (documents.size() != 1) {
    std::cerr << "Warning: the console script is not written: expected exactly one document path\n";
    return false;
  }
  std::error_code ec;
  // This refuses to copy the document onto itself when a replay passes the copy back in; with ec
  // set, a missing file counts as not equivalent.
  if (fs::equivalent(documents[0], copy, ec)) {
    std::cerr << "Warning: the console script is not written: the document is the script's own copy\n";
    return false;
  }
  fs::copy_file(documents[0], copy, fs::copy_options::overwrite_existing, ec);
  std::ofstream out(script, std::ios::trunc);
  out << "#!/usr/bin/env bash\n# Repeats a run that the editor started.\n";
  // Only the variables that are set get exported, each shell-quoted.
  for (const char* name : {"DOCUMENT_PATH", "INKSCAPE_PROFILE_DIR", "INKSCAPE_COMMAND", "LANG", "LANGUAGE",
                           "LC_ALL", "LC_MESSAGES", "VELUNDA_LOGLEVEL"}) {
    if (const char* v = std::getenv(name)) out << "export " << name << "=" << shell_quote(v) << "\n";
  }
  // This makes the replayed run skip writing a new script.
  out << "export VELUNDA_OFFLINE_SCRIPT=true\n";
  std::ostringstream cmd;
  char exe[4096];
  // readlink does not add a terminating zero, so the returned length n bounds the string; on
  // failure the bare name "velunda" is looked up on PATH.
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  cmd << shell_quote(n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string("velunda"));
  // The document argument is replaced by the copy; the others stay in their original order.
  for (const auto& a : args) cmd << ' ' << shell_quote(a == documents[0] ? copy.string() : a);
  // "$@" appends whatever arguments the script itself is given.
  out << cmd.str() << " \"$@\"\n";
  out.close();
  // perm_options::add keeps the existing permission bits and adds execute for everyone.
  fs::permissions(script, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  return true;
}

bool debugger_attached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // This skips the 10 characters of "TracerPid:"; atoi skips the following blanks, and a nonzero
    // pid means a tracer is attached.
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  }
  return false;
}

void attach_debugger(const std::string& type, bool wait_attach) {
  if (type == "none" || type.empty()) return;
  if (type != "gdb" && type != "lldb") {
    log(Level::error, "velunda", "attach_debugger", "unknown debugger type: '" + type + "'");
    return;
  }
  std::cerr << "velunda: process " << ::getpid() << " waiting for " << type << " (" << type << " -p "
            << ::getpid() << ")\n";
  log(Level::info, "velunda", "attach_debugger", "waiting for debugger, pid " + std::to_string(::getpid()));
  if (!wait_attach) return;
  // Up to 600 polls at 500 ms, about five minutes, stopping as soon as a tracer appears.
  for (int i = 0; i < 600 && !debugger_attached(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (!debugger_attached()) log(Level::error, "velunda", "attach_debugger", "no debugger attached");
}

int run_under_profiler(const std::string& type, const std::vector<std::string>& argv, const fs::path& profile_file) {
  std::error_code ec;
  // Output names get a tool suffix: the base "out/prof" gives "out/prof.perf.data".
  if (profile_file.has_parent_path()) fs::create_directories(profile_file.parent_path(), ec);
  std::vector<std::string> cmd;
  if (type == "perf") {
    cmd = {"perf", "record", "-g", "-o", profile_file.string() + ".perf.data", "--"};
  } else if (type == "callgrind") {
    cmd = {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile_file.string() + ".callgrind"};
  } else if (type == "heaptrack") {
    cmd = {"heaptrack", "-o", profile_file.string() + ".heaptrack"};
  } else {
    throw StartupError("unknown profiler type: '" + type + "'");
  }
  // argv is appended as given, so its first element must be the program to run.
  cmd.insert(cmd.end(), argv.begin(), argv.end());
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VELUNDA_PROFILE_CHILD", "1", 1);
    std::vector<char*> c_args;
    for (auto& s : cmd) c_args.push_back(s.data());
    c_args.push_back(nullptr);
    ::execvp(c_args[0], c_args.data());
    // This is reached only when execvp fails; _exit with 127 skips the exit handlers and stream
    // flushing inherited from the parent.
    std::cerr << "velunda: cannot run profiler " << cmd[0] << "\n";
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) < 0) return 1;
  // A failed fork or wait, or a child ended by a signal, gives 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

void log_startup_facts(const StartupSwitches& s, const std::vector<std::string>& args) {
  auto info = [](const std::string& m) { log(Level::info, "velunda", "startup", m); };
  info(std::string("packaged mode: ") + (s.packaged ? "true" : "false"));
  info(std::string("started from inkscape: ") + (s.from_inkscape ? "true" : "false"));
  info(std::string("debugger attached: ") + (s.debugger_attached ? "true" : "false"));
  info("debugger type: " + s.debug_type);
  info("profiler type: " + s.profiler_type);
  info(std::string("runtime: C++ ") + std::to_string(__cplusplus) + ", g++ " + __VERSION__);
  struct utsname u{};
  if (::uname(&u) == 0) info(std::string("platform: ") + u.sysname + " " + u.release + " " + u.machine);
  std::string joined;
  // Arguments are joined with single spaces and no quoting.
  for (const auto& a : args) joined += (joined.empty() ? "" : " ") + a;
  info("arguments: " + joined);
  const char* ld = std::getenv("LD_LIBRARY_PATH");
  log(Level::debug, "velunda", "startup", std::string("library search path: ") + (ld ? ld : ""));
}

}  // namespace velunda::debug
