// The start-up configuration: DEBUG.toml in the program's directory and
// the VELUNDA_* environment switches.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace velunda::debug {

struct DebugConfig {
  // [DEBUG]
  bool force_frozen = false;
  bool debug_enable = false;
  std::string debug_type = "none";
  bool wait_attach = true;
  bool disable_from_inkscape = false;
  bool create_bash_script = false;
  std::string bash_file_base = "debug_velunda";
  bool enable_sew_stack = false;
  // [PROFILE]
  bool profile_enable = false;
  std::string profiler_type = "none";
  std::string profile_file_base = "debug_profile";
  // [LOGGING]
  std::optional<std::string> log_config_file;
  bool disable_logging = false;
  // The raw text of disable_logging as written, for the warning.
  std::string disable_logging_text = "false";
};

// DEBUG.toml that is not valid TOML.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads DEBUG.toml from the given file; an absent file is an empty
// configuration. Keys of the wrong type keep their defaults.
DebugConfig read_debug_config(const std::filesystem::path& file);

// DEBUG.toml of the bundle directory, read once per process.
const DebugConfig& get_ini();

// "true", "1", "yes" or "y" in any case.
bool is_truthy(const char* value);
bool env_truthy(const char* name);

}  // namespace velunda::debug
