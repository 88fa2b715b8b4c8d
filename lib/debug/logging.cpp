/*
 * Implements a process-wide logging registry: configure_logging turns a LoggingConfig into file
 * streams keyed by handler name and logger settings keyed by logger name, all in one mutex-guarded
 * State. A record passes two filters. First comes the level of the nearest configured logger up
 * the dot hierarchy, WARNING when none matches. Then each handler's own level is checked along the
 * chain of loggers reached while they propagate. log writes one timestamped line to each accepting
 * handler exactly once, while is_enabled_for and log_file_for run the same filters without
 * writing. read_logging_config and default_logging_config only build configurations; nothing takes
 * effect until configure_logging.
 */
#include "debug/logging.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <toml++/toml.h>

#include "debug/config.hpp"
#include "utils/regular_file.hpp"

namespace velunda::debug {

namespace {

struct Handler {
  HandlerConfig config;
  // The stream stays open until the State maps are cleared, which destroys the handler and closes
  // the file.
  std::ofstream stream;
};

struct State {
  std::mutex mutex;
  bool enabled = false;
  std::map<std::string, std::unique_ptr<Handler>> handlers;
  std::map<std::string, LoggerConfig> loggers;
};

State& state() {
  static State s;
  return s;
}

std::string fill(std::string text, const LoggingPlaceholders& values) {
  auto replace_all = [&text](std::string_view key, const std::string& value) {
    // The search resumes after the inserted value, so a value that contains its own key is not
    // expanded again; "{level}/{level}.log" with level "DEBUG" gives "DEBUG/DEBUG.log".
    for (std::size_t pos = text.find(key); pos != std::string::npos; pos = text.find(key, pos + value.size())) {
      text.replace(pos, key.size(), value);
    }
  };
  replace_all("{program_dir}", values.program_dir);
  replace_all("{level}", values.level);
  replace_all("{filename}", values.filename);
  return text;
}

// The configured logger that handles records of `name`, walking up the dot
// hierarchy; then its ancestors while they propagate.
std::vector<const LoggerConfig*> chain_for(const State& s, std::string_view name) {
  // For "velunda.debug" it looks up "velunda.debug", then "velunda", then the root "". Each
  // configured logger found is collected, and the walk stops after one with propagate false.
  std::vector<const LoggerConfig*> chain;
  std::string current(name);
  while (true) {
    auto it = s.loggers.find(current);
    if (it != s.loggers.end()) {
      chain.push_back(&it->second);
      if (!it->second.propagate) break;
    }
    // The empty check comes after the lookup so that the root logger is still tried.
    if (current.empty()) break;
    auto dot = current.rfind('.');
    current = dot == std::string::npos ? std::string() : current.substr(0, dot);
  }
  return chain;
}

Level effective_level(const State& s, std::string_view name) {
  std::string current(name);
  while (true) {
    auto it = s.loggers.find(current);
    // Only the nearest configured level counts, whatever its propagate setting or its handlers.
    if (it != s.loggers.end()) return it->second.level;
    if (current.empty()) return Level::warning;
    auto dot = current.rfind('.');
    current = dot == std::string::npos ? std::string() : current.substr(0, dot);
  }
}

std::string timestamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  // The millisecond part within the current second; %03d later pads 7 to "007".
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  // The reentrant POSIX variant, because the static buffer of localtime could be shared between
  // threads.
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  char out[80];
  std::snprintf(out, sizeof out, "%s,%03d", buf, static_cast<int>(ms));
  return out;
}

}  // namespace

std::optional<Level> parse_level(std::string_view text) {
  std::string t(text);
  // The cast to unsigned char keeps toupper defined for bytes above 127; "info" thus parses as
  // INFO, while "OFF" is not accepted.
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::toupper(c); });
  if (t == "DEBUG") return Level::debug;
  if (t == "INFO") return Level::info;
  if (t == "WARNING") return Level::warning;
  if (t == "ERROR") return Level::error;
  if (t == "CRITICAL") return Level::critical;
  return std::nullopt;
}

const char* level_name(Level level) {
  switch (level) {
    case Level::debug: return "DEBUG";
    case Level::info: return "INFO";
    case Level::warning: return "WARNING";
    case Level::error: return "ERROR";
    case Level::critical: return "CRITICAL";
    case Level::off: return "OFF";
  }
  return "?";
}

LoggingConfig read_logging_config(const std::filesystem::path& file, const LoggingPlaceholders& values) {
  toml::table table;
  std::string error;
  // Only a regular file: a FIFO named there would block the start-up.
  std::optional<std::string> text = read_regular_file(file, &error);
  // Both read failures and TOML parse errors leave as ConfigError, the latter prefixed with the
  // file name.
  if (!text) throw ConfigError(error);
  try {
    table = toml::parse(*text, file.string());
  } catch (const toml::parse_error& e) {
    throw ConfigError(file.string() + ": " + std::string(e.description()));
  }
  // Placeholders are filled before parsing, so "{level}" takes values.level; a non-string or
  // unknown level silently gives the fallback.
  auto level_of = [&](const toml::node_view<toml::node>& node, Level fallback) {
    if (auto text = node.value<std::string>()) {
      if (auto l = parse_level(fill(*text, values))) return *l;
    }
    return fallback;
  };
  LoggingConfig config;
  if (auto* handlers = table["handlers"].as_table()) {
    for (auto& [name, node] : *handlers) {
      auto* h = node.as_table();
      if (h == nullptr) continue;
      HandlerConfig hc;
      hc.name = std::string(name.str());
      auto view = toml::node_view<toml::node>(node);
      hc.filename = fill(view["filename"].value_or(std::string("{program_dir}/velunda.log")), values);
      // A relative name is anchored at program_dir: "logs/a.log" becomes
      // "<program_dir>/logs/a.log"; with no program_dir it stays relative to the working
      // directory.
      if (hc.filename.is_relative() && !values.program_dir.empty()) hc.filename = values.program_dir / hc.filename;
      hc.level = level_of(view["level"], Level::debug);
      // Any mode other than "a", including a missing one, truncates the file.
      hc.overwrite = view["mode"].value_or(std::string("w")) != "a";
      config.handlers.push_back(std::move(hc));
    }
  }
  if (auto* loggers = table["loggers"].as_table()) {
    for (auto& [name, node] : *loggers) {
      if (node.as_table() == nullptr) continue;
      auto view = toml::node_view<toml::node>(node);
      LoggerConfig lc;
      // The key "root" maps to the empty name that chain_for and effective_level end their walk
      // on.
      lc.name = name.str() == "root" ? std::string() : std::string(name.str());
      lc.level = level_of(view["level"], Level::warning);
      lc.propagate = view["propagate"].value_or(true);
      if (auto* list = view["handlers"].as_array()) {
        for (auto& h : *list) {
          if (auto s = h.value<std::string>()) lc.handlers.push_back(*s);
        }
      }
      config.loggers.push_back(std::move(lc));
    }
  }
  return config;
}

LoggingConfig default_logging_config(const std::filesystem::path& file, Level level) {
  LoggingConfig config;
  config.handlers.push_back({"file", file, level, true});
  // "velunda" does not propagate, so its records reach the file only through it, while the root
  // logger covers all other loggers with the same file.
  config.loggers.push_back({"velunda", level, {"file"}, false});
  config.loggers.push_back({"", level, {"file"}, true});
  return config;
}

void configure_logging(const LoggingConfig& config) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Clearing destroys the old handlers and closes their files before the new ones are opened.
  s.handlers.clear();
  s.loggers.clear();
  for (const auto& hc : config.handlers) {
    auto dir = hc.filename.parent_path();
    std::error_code ec;
    if (!dir.empty() && !std::filesystem::exists(dir, ec)) {
      std::cerr << "DEBUG: Creating logging directory: " << dir.string() << " " << std::endl;
      std::filesystem::create_directories(dir, ec);
    }
    auto handler = std::make_unique<Handler>();
    handler->config = hc;
    // If opening fails, the stream stays in a failed state and later writes to it are dropped.
    handler->stream.open(hc.filename, hc.overwrite ? std::ios::trunc : std::ios::app);
    // For duplicate handler names, and below for duplicate logger names, the later entry wins.
    s.handlers[hc.name] = std::move(handler);
  }
  for (const auto& lc : config.loggers) s.loggers[lc.name] = lc;
  s.enabled = true;
}

void disable_logging() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.enabled = false;
  s.handlers.clear();
  s.loggers.clear();
}

bool logging_enabled() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.enabled;
}

bool is_enabled_for(std::string_view logger, Level level) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.enabled) return false;
  // Level values are ordered by severity, so info (20) < warning (30) rejects INFO records for a
  // WARNING logger.
  if (level < effective_level(s, logger)) return false;
  for (const auto* lc : chain_for(s, logger)) {
    for (const auto& h : lc->handlers) {
      auto it = s.handlers.find(h);
      if (it != s.handlers.end() && level >= it->second->config.level) return true;
    }
  }
  return false;
}

std::optional<std::filesystem::path> log_file_for(std::string_view logger, Level level) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.enabled || level < effective_level(s, logger)) return std::nullopt;
  for (const auto* lc : chain_for(s, logger)) {
    for (const auto& h : lc->handlers) {
      auto it = s.handlers.find(h);
      // The first handler in chain order, then in each logger's list order, that takes this level.
      if (it != s.handlers.end() && level >= it->second->config.level) return it->second->config.filename;
    }
  }
  return std::nullopt;
}

void log(Level level, std::string_view logger, std::string_view source, std::string_view message) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.enabled || level < effective_level(s, logger)) return;
  std::string line = timestamp() + " [" + level_name(level) + "] " + std::string(source) + ": " +
                     std::string(message) + "\n";
  // This list keeps a handler listed by several loggers in the chain, such as "velunda" and root
  // both naming "file", from getting the line twice.
  std::vector<Handler*> written;
  for (const auto* lc : chain_for(s, logger)) {
    for (const auto& h : lc->handlers) {
      auto it = s.handlers.find(h);
      if (it == s.handlers.end() || level < it->second->config.level) continue;
      Handler* handler = it->second.get();
      if (std::find(written.begin(), written.end(), handler) != written.end()) continue;
      handler->stream << line;
      // Flushing after every line keeps the file complete even if the process ends abruptly.
      handler->stream.flush();
      written.push_back(handler);
    }
  }
}

}  // namespace velunda::debug
