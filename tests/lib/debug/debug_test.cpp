// Start-up configuration, logging and the debug-geometry log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "debug/config.hpp"
#include "debug/debug_geometry.hpp"
#include "debug/logging.hpp"
#include "debug/startup.hpp"

namespace fs = std::filesystem;
using namespace velunda::debug;

namespace {

// A fresh directory for one test under the system temporary directory. It is made on construction
// and removed with everything in it on destruction, so log files, scripts and configs never leak
// between tests.
class TempDir {
 public:
  TempDir() {
    // The name joins the process id with a counter that every instance shares, so two directories
    // in one run, even in one test, never collide.
    path_ = fs::temp_directory_path() / ("velunda-debug-test-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(counter_++));
    fs::create_directories(path_);
  }
  // Logging is switched off before the directory goes, because several tests point the log file
  // into it.
  ~TempDir() {
    disable_logging();
    // The error_code overload reports a failed removal through ec instead of throwing, so the
    // destructor cannot throw during stack unwinding.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // The temporary ofstream is flushed and closed at the end of its full expression, so the file is
  // complete before the path is returned for reading.
  fs::path write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name) << text;
    return path_ / name;
  }

 private:
  fs::path path_;
  // Inline static: one counter for the whole program, starting at 0 and never reset between tests.
  static inline int counter_ = 0;
};

// Returns the whole file as text. When the file is missing, the stream insertion copies nothing
// and the result is an empty string, so the find checks simply fail instead of crashing.
std::string read_all(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// A missing config file is not an error: every field keeps its built-in default, and
// log_config_file stays empty.
TEST(DebugConfig, AbsentFileGivesDefaults) {
  TempDir dir;
  DebugConfig c = read_debug_config(dir.path() / "DEBUG.toml");
  EXPECT_FALSE(c.force_frozen);
  EXPECT_EQ(c.debug_type, "none");
  EXPECT_TRUE(c.wait_attach);
  EXPECT_EQ(c.bash_file_base, "debug_velunda");
  EXPECT_EQ(c.profile_file_base, "debug_profile");
  EXPECT_FALSE(c.log_config_file.has_value());
}

// Only keys that appear override defaults: [DEBUG] sets force_frozen and debug_type but not
// debug_enable, which stays false.
TEST(DebugConfig, ReadsSectionsAndKeepsDefaultsForMissingKeys) {
  TempDir dir;
  auto file = dir.write("DEBUG.toml",
                        "[DEBUG]\nforce_frozen = true\ndebug_type = \"gdb\"\n"
                        "[PROFILE]\nprofile_enable = true\nprofiler_type = \"perf\"\n"
                        "[LOGGING]\nlog_config_file = \"log.toml\"\n");
  DebugConfig c = read_debug_config(file);
  EXPECT_TRUE(c.force_frozen);
  EXPECT_EQ(c.debug_type, "gdb");
  EXPECT_FALSE(c.debug_enable);
  EXPECT_TRUE(c.profile_enable);
  EXPECT_EQ(c.profiler_type, "perf");
  EXPECT_EQ(c.log_config_file.value(), "log.toml");
}

// The header lacks its closing bracket, so parsing fails on the first line. The message must name
// the file and that line as "DEBUG.toml:1".
TEST(DebugConfig, InvalidTomlIsAConfigErrorWithPosition) {
  TempDir dir;
  auto file = dir.write("DEBUG.toml", "[DEBUG\nforce_frozen = \n");
  try {
    read_debug_config(file);
    FAIL() << "expected ConfigError";
  } catch (const ConfigError& e) {
    EXPECT_NE(std::string(e.what()).find("DEBUG.toml:1"), std::string::npos) << e.what();
  }
}

// The accepted spellings are case-insensitive for "true" and "y". "on" and other words count as
// false, and a null pointer is false rather than a crash.
TEST(DebugConfig, TruthValues) {
  for (const char* yes : {"true", "TRUE", "1", "yes", "Y", "y"}) EXPECT_TRUE(is_truthy(yes)) << yes;
  for (const char* no : {"", "0", "no", "false", "on", "truthy"}) EXPECT_FALSE(is_truthy(no)) << no;
  EXPECT_FALSE(is_truthy(nullptr));
}

// Only the last extension is replaced: "a.b.svg" keeps "a.b" and becomes "a.b.velunda.log" in the
// same directory.
TEST(Logging, PackagedLogFileIsBesideTheDocument) {
  EXPECT_EQ(packaged_log_file("/home/u/design.svg"), fs::path("/home/u/design.velunda.log"));
  EXPECT_EQ(packaged_log_file("/tmp/a.b.svg"), fs::path("/tmp/a.b.velunda.log"));
}

// In packaged mode (second argument true) an unknown level such as "verbose" leaves logging off. A
// valid level enables it into the log file beside the document and drops records below that level:
// debug is hidden at info.
TEST(Logging, PackagedModeLogsOnlyWithValidLevelAndDocument) {
  TempDir dir;
  DebugConfig config;
  StartupEnvironment env;
  env.document_path = (dir.path() / "design.svg").string();
  env.loglevel = "verbose";
  setup_logging(config, true, env, dir.path());
  EXPECT_FALSE(logging_enabled());

  env.loglevel = "info";
  setup_logging(config, true, env, dir.path());
  log(Level::debug, "velunda", "test", "hidden");
  log(Level::warning, "velunda", "file.cpp:func", "shown");
  std::string text = read_all(dir.path() / "design.velunda.log");
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_NE(text.find("[WARNING] file.cpp:func: shown"), std::string::npos) << text;
}

// Development mode with default config writes at debug level into velunda.log in the program
// directory. Records of a named logger and of the root logger (empty name) both appear as "[LEVEL]
// source: message".
TEST(Logging, DevelopmentDefaultLogsDebugIntoProgramDir) {
  TempDir dir;
  setup_logging(DebugConfig{}, false, StartupEnvironment{}, dir.path());
  log(Level::debug, "velunda.debug", "src", "detail");
  log(Level::info, "", "root", "from root");
  std::string text = read_all(dir.path() / "velunda.log");
  EXPECT_NE(text.find("[DEBUG] src: detail"), std::string::npos) << text;
  EXPECT_NE(text.find("[INFO] root: from root"), std::string::npos) << text;
  // One line per record: the velunda logger does not pass records on to the
  // root logger's handler as a second copy.
  EXPECT_EQ(text.find("detail"), text.rfind("detail"));
}

// The log config path is resolved against the program directory. When that file is absent, startup
// throws StartupError naming the full path.
TEST(Logging, MissingConfigFileStopsStartup) {
  TempDir dir;
  DebugConfig config;
  config.log_config_file = "missing.toml";
  try {
    setup_logging(config, false, StartupEnvironment{}, dir.path());
    FAIL();
  } catch (const StartupError& e) {
    EXPECT_EQ(std::string(e.what()), (dir.path() / "missing.toml").string() + " file not found");
  }
}

// {program_dir}, {filename} and {level} in the config are filled in. The logs subdirectory does
// not exist beforehand and is created, and the logger's own INFO level drops the debug record.
TEST(Logging, ConfigFileFillsPlaceholdersAndCreatesDirectories) {
  TempDir dir;
  dir.write("log.toml",
            "[handlers.f]\nfilename = \"{program_dir}/logs/{filename}\"\nlevel = \"{level}\"\n"
            "[loggers.velunda]\nlevel = \"INFO\"\nhandlers = [\"f\"]\npropagate = false\n");
  DebugConfig config;
  config.log_config_file = "log.toml";
  setup_logging(config, false, StartupEnvironment{}, dir.path());
  log(Level::debug, "velunda", "s", "too low");
  log(Level::info, "velunda", "s", "kept");
  std::string text = read_all(dir.path() / "logs" / "velunda.log");
  EXPECT_NE(text.find("kept"), std::string::npos);
  EXPECT_EQ(text.find("too low"), std::string::npos);
}

// Even when disabled, one warning line is written to velunda.log before logging turns off.
TEST(Logging, DisableLoggingWarnsThenSwitchesOff) {
  TempDir dir;
  DebugConfig config;
  config.disable_logging = true;
  setup_logging(config, false, StartupEnvironment{}, dir.path());
  EXPECT_FALSE(logging_enabled());
  std::string text = read_all(dir.path() / "velunda.log");
  EXPECT_NE(text.find("Logging is disabled by configuration in ini file. disable_logging=false"),
            std::string::npos)
      << text;
}

// An environment value "yes" enables the configured debugger. The check is skipped when a debugger
// is already attached, since the result then differs. The profiler stays "none" until
// profile_enable is "1", and debug_type "none" wins over any enable.
TEST(StartupSwitches, EnvironmentEnablesConfiguredDebuggerAndProfiler) {
  TempDir dir;
  DebugConfig config;
  config.debug_type = "gdb";
  config.profiler_type = "perf";
  StartupEnvironment env;
  env.debug_enable = "yes";
  auto s = resolve_switches(config, false, env, {}, dir.path());
  if (!s.debugger_attached) {
    EXPECT_EQ(s.debug_type, "gdb");
  }
  EXPECT_EQ(s.profiler_type, "none");
  env.profile_enable = "1";
  s = resolve_switches(config, false, env, {}, dir.path());
  EXPECT_EQ(s.profiler_type, "perf");

  config.debug_type = "none";
  s = resolve_switches(config, false, env, {}, dir.path());
  EXPECT_EQ(s.debug_type, "none");
}

// Packaged mode (true) overrides enabled debugger and profiler settings in the config.
TEST(StartupSwitches, PackagedModeHasNoDebuggerOrProfiler) {
  TempDir dir;
  DebugConfig config;
  config.debug_enable = config.profile_enable = true;
  config.debug_type = "gdb";
  config.profiler_type = "perf";
  auto s = resolve_switches(config, true, StartupEnvironment{}, {}, dir.path());
  EXPECT_EQ(s.debug_type, "none");
  EXPECT_EQ(s.profiler_type, "none");
}

// An enabled profiler of a type that is not recognised stops the run with the exact message shown,
// instead of silently running unprofiled.
TEST(StartupSwitches, UnknownProfilerStopsTheRun) {
  TempDir dir;
  DebugConfig config;
  config.profile_enable = true;
  config.profiler_type = "magic";
  try {
    resolve_switches(config, false, StartupEnvironment{}, {}, dir.path());
    FAIL();
  } catch (const StartupError& e) {
    EXPECT_STREQ(e.what(), "unknown profiler type: 'magic'");
  }
}

// An "--extension=" argument marks a run started from the editor. With disable_from_inkscape set,
// that drops the debugger. create_bash_script writes debug_velunda.sh with each argument
// single-quoted, plus a copy of the document as debug_velunda.svg that the script uses.
// offline_script "true" clears from_inkscape for the second call.
TEST(StartupSwitches, FromEditorDropsDebuggerWhenDisabledThereAndWritesScript) {
  TempDir dir;
  auto doc = dir.write("in.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  DebugConfig config;
  config.debug_enable = true;
  config.debug_type = "gdb";
  config.disable_from_inkscape = true;
  config.create_bash_script = true;
  auto s = resolve_switches(config, false, StartupEnvironment{}, {"--extension=output", doc.string()}, dir.path());
  EXPECT_TRUE(s.from_inkscape);
  EXPECT_EQ(s.debug_type, "none");
  std::string script = read_all(dir.path() / "debug_velunda.sh");
  EXPECT_NE(script.find("'--extension=output'"), std::string::npos) << script;
  EXPECT_NE(script.find((dir.path() / "debug_velunda.svg").string()), std::string::npos);
  EXPECT_TRUE(fs::exists(dir.path() / "debug_velunda.svg"));

  StartupEnvironment offline;
  offline.offline_script = "true";
  s = resolve_switches(config, false, offline, {doc.string()}, dir.path());
  EXPECT_FALSE(s.from_inkscape);
}

// No script is written and false is returned when the arguments hold no document, two documents,
// or only the script's own copy (dbg.svg), which would be copied onto itself.
TEST(StartupSwitches, ConsoleScriptNeedsExactlyOneDocument) {
  TempDir dir;
  EXPECT_FALSE(write_console_script({"--extension=x"}, dir.path(), "dbg"));
  EXPECT_FALSE(write_console_script({"a.svg", "b.svg"}, dir.path(), "dbg"));
  auto own_copy = dir.write("dbg.svg", "<svg/>");
  EXPECT_FALSE(write_console_script({own_copy.string()}, dir.path(), "dbg"));
  EXPECT_FALSE(fs::exists(dir.path() / "dbg.sh"));
}

// The geometry log lies beside the configured log, with .svg for .log. A GeometryLogGroup labels
// everything logged in its scope as one named group. A line string becomes the path data "M 0 0 L
// 10 0", a point gets cx and cy, and write_geometry_log writes the file.
TEST(DebugGeometry, CollectsIntoSvgBesideTheLogWhenDebugLoggerIsAtInfo) {
  TempDir dir;
  configure_logging(default_logging_config(dir.path() / "run.log", Level::info));
  ASSERT_TRUE(enable_geometry_log());
  EXPECT_EQ(geometry_log_path(), dir.path() / "run.svg");
  {
    GeometryLogGroup group("rows");
    log_line_string({{0, 0}, {10, 0}}, "row 1");
  }
  log_point({1, 2}, "start");
  write_geometry_log();
  std::string svg = read_all(dir.path() / "run.svg");
  EXPECT_NE(svg.find("inkscape:label=\"rows\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("M 0 0 L 10 0"), std::string::npos) << svg;
  EXPECT_NE(svg.find("cx=\"1\" cy=\"2\""), std::string::npos) << svg;
}
