/*
 * Loads start-up switches from a TOML file into a DebugConfig whose defaults remain for anything
 * absent, of another type or unreadable. read_debug_config does the parsing, and get_ini runs it
 * once on the bundled file, falling back to defaults on a syntax error. is_truthy interprets
 * switch strings for both the file's disable_logging and environment variables.
 */
#include "debug/config.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <toml++/toml.h>

#include "utils/paths.hpp"
#include "utils/regular_file.hpp"

namespace velunda::debug {

namespace {

template <typename T>
void read_key(const toml::table& table, std::string_view section, std::string_view key, T& out) {
  // value<T>() yields nothing for a missing section, a missing key or a value of another type, and
  // out then keeps its default.
  if (auto value = table[section][key].value<T>()) out = *value;
}

}  // namespace

DebugConfig read_debug_config(const std::filesystem::path& file) {
  DebugConfig config;
  // The error_code form reports failures such as denied access as "not a regular file" instead of
  // throwing, which gives the defaults.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return config;
  toml::table table;
  // Read through a check that it is still a regular file when opened.
  std::optional<std::string> text = read_regular_file(file);
  if (!text) return config;
  try {
    table = toml::parse(*text, file.string());
  } catch (const toml::parse_error& e) {
    // Syntax errors become ConfigError messages of the form "path:line:column: description".
    const auto& where = e.source().begin;
    throw ConfigError(file.string() + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) +
                      ": " + std::string(e.description()));
  }
  read_key(table, "DEBUG", "force_frozen", config.force_frozen);
  read_key(table, "DEBUG", "debug_enable", config.debug_enable);
  read_key(table, "DEBUG", "debug_type", config.debug_type);
  read_key(table, "DEBUG", "wait_attach", config.wait_attach);
  read_key(table, "DEBUG", "disable_from_inkscape", config.disable_from_inkscape);
  read_key(table, "DEBUG", "create_bash_script", config.create_bash_script);
  read_key(table, "DEBUG", "bash_file_base", config.bash_file_base);
  read_key(table, "DEBUG", "enable_sew_stack", config.enable_sew_stack);
  read_key(table, "PROFILE", "profile_enable", config.profile_enable);
  read_key(table, "PROFILE", "profiler_type", config.profiler_type);
  read_key(table, "PROFILE", "profile_file_base", config.profile_file_base);
  if (auto value = table["LOGGING"]["log_config_file"].value<std::string>()) config.log_config_file = *value;
  // disable_logging may be a boolean or a string. A string such as "Yes" is interpreted by
  // is_truthy (true) while its text is kept as written.
  if (auto node = table["LOGGING"]["disable_logging"]) {
    if (auto b = node.value<bool>()) {
      config.disable_logging = *b;
      config.disable_logging_text = *b ? "true" : "false";
    } else if (auto s = node.value<std::string>()) {
      config.disable_logging = is_truthy(s->c_str());
      config.disable_logging_text = *s;
    }
  }
  return config;
}

const DebugConfig& get_ini() {
  // Initialised once, on the first call. Only ConfigError is caught, which yields the defaults.
  static const DebugConfig config = [] {
    try {
      return read_debug_config(get_bundled_dir("DEBUG.toml"));
    } catch (const ConfigError&) {
      return DebugConfig{};
    }
  }();
  return config;
}

bool is_truthy(const char* value) {
  if (value == nullptr) return false;
  std::string v(value);
  // Lower-cased first, so "YES" and "Y" are true while "on" or an empty string are false.
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  return v == "true" || v == "1" || v == "yes" || v == "y";
}

bool env_truthy(const char* name) { return is_truthy(std::getenv(name)); }

}  // namespace velunda::debug
