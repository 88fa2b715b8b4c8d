// Where the program finds its data and keeps the user's files.
//
// Development mode: the executable sits in a build tree whose bin/ folder
// holds "velunda-dev-root", a one-line file naming the source checkout;
// bundle and resource directories are then the checkout itself.
// Packaged mode: the executable sits in <root>/bin/; <root> is the bundle
// directory and bin/ the resource ("internal") directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velunda {

namespace fs = std::filesystem;

// The folder of the running executable, symbolic links resolved.
fs::path executable_dir();

// The source checkout this executable was built from, if it runs from a
// build tree.
std::optional<fs::path> source_checkout_root();

// True when the program runs from an installed bundle, or when the start-up
// configuration forced packaged behaviour (set_force_frozen).
bool is_packaged_mode();
// The start-up configuration's `force_frozen` switch: a development run then
// behaves like packaged mode (logging, messages); data is still looked up
// where it really lies.
void set_force_frozen(bool value);

// The program's directory: where DEBUG.toml, DEBUG.ini and the development
// log live. The checkout root in development mode, the bundle root otherwise.
fs::path program_dir();

fs::path get_bundled_dir(const std::string& name = "");
fs::path get_resource_dir(const std::string& name = "");
// The per-user directory (XDG configuration home / velunda), created with
// missing parents on first use.
fs::path get_user_dir(const std::string& name = "");

// Overrides for tests and for the install step (empty path = no override).
void set_bundle_dir_override(const fs::path& dir);
void set_user_dir_override(const fs::path& dir);

}  // namespace velunda
