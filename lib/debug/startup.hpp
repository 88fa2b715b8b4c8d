// The start-up switches: mode, logging, debugger, profiler and the console
// script that repeats a run started from the editor.
//
// Debuggers (debug_type): "gdb" and "lldb" print the process id and, with
// wait_attach, wait until a debugger is attached (TracerPid in
// /proc/self/status) before the command runs; "none" attaches nothing.
// Profilers (profiler_type): "perf" re-runs the command under
// `perf record -g`, "callgrind" under `valgrind --tool=callgrind`,
// "heaptrack" under heaptrack, each writing beside profile_file_base.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "debug/config.hpp"

namespace velunda::debug {

// A start-up failure whose message ends the run with status 1.
class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct StartupSwitches {
  bool packaged = false;
  bool from_inkscape = true;
  bool debugger_attached = false;
  std::string debug_type = "none";
  std::string profiler_type = "none";
};

// The environment the switches depend on, gathered so tests can vary it.
struct StartupEnvironment {
  std::string offline_script;   // VELUNDA_OFFLINE_SCRIPT
  std::string debug_enable;     // VELUNDA_DEBUG_ENABLE
  std::string profile_enable;   // VELUNDA_PROFILE_ENABLE
  std::string loglevel;         // VELUNDA_LOGLEVEL
  std::string document_path;    // DOCUMENT_PATH
  static StartupEnvironment from_process();
};

// The packaged-mode log file of a document: design.svg gives
// design.velunda.log.
std::filesystem::path packaged_log_file(const std::filesystem::path& document);

// Sets up logging for the mode. Throws StartupError("<path> file not found")
// when log_config_file names a missing file.
void setup_logging(const DebugConfig& config, bool packaged, const StartupEnvironment& env,
                   const std::filesystem::path& program_dir);

// Resolves the debugger and profiler (development mode only), writes the
// console script when asked. Throws StartupError for an unknown profiler.
StartupSwitches resolve_switches(const DebugConfig& config, bool packaged, const StartupEnvironment& env,
                                 const std::vector<std::string>& args, const std::filesystem::path& program_dir);

// Writes <base>.sh and copies the document to <base>.svg. Returns false with
// a warning on the error stream when the arguments do not hold exactly one
// document path, or the path is the script's own copy.
bool write_console_script(const std::vector<std::string>& args, const std::filesystem::path& program_dir,
                          const std::string& bash_file_base);

// True when a debugger traces this process.
bool debugger_attached();
// Attaches the configured debugger; problems are logged and the run goes on.
void attach_debugger(const std::string& type, bool wait_attach);

// Runs the same program under the chosen profiler and returns its exit
// status; "none" is not a profiler.
int run_under_profiler(const std::string& type, const std::vector<std::string>& argv,
                       const std::filesystem::path& profile_file);

// The known profiler names.
bool is_known_profiler(const std::string& type);

// Logs the start-up facts at INFO (and the library search path at DEBUG).
void log_startup_facts(const StartupSwitches& switches, const std::vector<std::string>& args);

}  // namespace velunda::debug
