/*
 * Works out the folders the program reads its data from and the folder where it keeps the user's
 * files. The executable folder and the source checkout are found once, on first call, and cached
 * for the rest of the process. The bundle and user overrides are read under a mutex and, when not
 * empty, take the place of the computed folders. The force_frozen switch changes only what
 * is_packaged_mode answers, never where a folder is looked up.
 */
#include "utils/paths.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace velunda {

namespace {

// Atomic, so set_force_frozen and is_packaged_mode can run on different threads without taking the
// mutex.
std::atomic<bool> force_frozen{false};
std::mutex override_mutex;
fs::path bundle_override;
fs::path user_override;

// Returns the canonical form when the path exists and resolves, and the input unchanged otherwise,
// so callers always get a usable path, even for a folder that is missing.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::canonical(p, ec);
  return ec ? p : r;
}

}  // namespace

fs::path executable_dir() {
  // When /proc/self/exe cannot be read, the current working directory stands in for the executable
  // folder.
  static const fs::path dir = [] {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path();
    return resolved(exe.parent_path());
  }();
  return dir;
}

std::optional<fs::path> source_checkout_root() {
  static const std::optional<fs::path> root = []() -> std::optional<fs::path> {
    // The marker file must sit beside the executable, and its first line must name an existing
    // directory; anything else means packaged mode.
    std::ifstream marker(executable_dir() / "velunda-dev-root");
    std::string line;
    if (marker && std::getline(marker, line) && !line.empty() && fs::is_directory(line)) {
      return resolved(line);
    }
    return std::nullopt;
  }();
  return root;
}

bool is_packaged_mode() { return force_frozen.load() || !source_checkout_root().has_value(); }

void set_force_frozen(bool value) { force_frozen.store(value); }

fs::path program_dir() {
  if (auto root = source_checkout_root()) return *root;
  // In packaged mode the executable sits in <root>/bin/, so its parent is the bundle root.
  return resolved(executable_dir().parent_path());
}

fs::path get_bundled_dir(const std::string& name) {
  fs::path base;
  {
    std::lock_guard lock(override_mutex);
    // The override is copied under the lock, and the rest of the work runs without holding it.
    base = bundle_override;
  }
  if (base.empty()) base = program_dir();
  return name.empty() ? base : resolved(base / name);
}

fs::path get_resource_dir(const std::string& name) {
  fs::path base;
  {
    std::lock_guard lock(override_mutex);
    base = bundle_override;
  }
  // In packaged mode the resource folder is the executable's own folder (bin/), not its parent as
  // in program_dir.
  if (base.empty()) base = source_checkout_root() ? *source_checkout_root() : executable_dir();
  return name.empty() ? base : resolved(base / name);
}

fs::path get_user_dir(const std::string& name) {
  fs::path base;
  {
    std::lock_guard lock(override_mutex);
    base = user_override;
  }
  if (base.empty()) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A variable that is set but empty counts as unset. The order is XDG_CONFIG_HOME, then
    // HOME/.config, then the temporary directory.
    if (xdg != nullptr && *xdg != '\0') {
      base = fs::path(xdg) / "velunda";
    } else if (home != nullptr && *home != '\0') {
      base = fs::path(home) / ".config" / "velunda";
    } else {
      base = fs::temp_directory_path() / "velunda";
    }
  }
  std::error_code ec;
  // A failure to create the folder is not reported; the path is returned all the same.
  fs::create_directories(base, ec);
  return name.empty() ? base : base / name;
}

void set_bundle_dir_override(const fs::path& dir) {
  std::lock_guard lock(override_mutex);
  bundle_override = dir;
}

void set_user_dir_override(const fs::path& dir) {
  std::lock_guard lock(override_mutex);
  user_override = dir;
}

}  // namespace velunda
