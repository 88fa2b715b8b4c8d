// A small logging facility: named loggers in a dot hierarchy ("velunda",
// "velunda.debug", the root ""), file handlers, one line per record:
//   2026-12-15 10:00:00,123 [INFO] file.cpp:function: message
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velunda::debug {

enum class Level { debug = 10, info = 20, warning = 30, error = 40, critical = 50, off = 100 };

// "DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL" in any case.
std::optional<Level> parse_level(std::string_view text);
const char* level_name(Level level);

struct HandlerConfig {
  std::string name;
  std::filesystem::path filename;
  Level level = Level::debug;
  bool overwrite = true;  // "w" mode: the file starts empty at each run
};

struct LoggerConfig {
  std::string name;  // "" is the root logger
  Level level = Level::warning;
  std::vector<std::string> handlers;
  bool propagate = true;
};

struct LoggingConfig {
  std::vector<HandlerConfig> handlers;
  std::vector<LoggerConfig> loggers;
};

// Values filled into the placeholders {program_dir}, {level} and {filename}
// of levels and file names of a logging configuration.
struct LoggingPlaceholders {
  std::string program_dir;
  std::string level = "DEBUG";
  std::string filename = "velunda.log";
};

// Reads a TOML logging configuration:
//   [handlers.<name>] filename = "...", level = "...", mode = "w" | "a"
//   [loggers.<name>]  level = "...", handlers = [...], propagate = bool
// The logger named "root" is the root logger.
LoggingConfig read_logging_config(const std::filesystem::path& file, const LoggingPlaceholders& values);

// Everything from DEBUG into one file through "velunda" (not propagating)
// and the root logger.
LoggingConfig default_logging_config(const std::filesystem::path& file, Level level = Level::debug);

// Installs a configuration; creates missing log directories, announcing each
// on the error stream. Replaces any earlier configuration.
void configure_logging(const LoggingConfig& config);
// Switches all logging off and closes the files.
void disable_logging();
bool logging_enabled();
// True when a record of this level for this logger would be written.
bool is_enabled_for(std::string_view logger, Level level);
// The first file a logger writes to at the given level, if any.
std::optional<std::filesystem::path> log_file_for(std::string_view logger, Level level);

void log(Level level, std::string_view logger, std::string_view source, std::string_view message);

}  // namespace velunda::debug
