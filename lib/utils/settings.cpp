/*
 * Keeps the program's user settings as one JSON object, loaded from a file over built-in defaults,
 * and writes the whole object back on each set. Every public method takes the mutex; the *_locked
 * helpers expect it to be held already. A file that cannot be read, or is not a JSON object, is
 * flagged at load and moved aside on the next write, so its content is not overwritten unseen.
 * global_settings gives the one shared instance, kept in the user folder.
 */
#include "utils/settings.hpp"

#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "i18n.hpp"
#include "utils/atomic_file.hpp"
#include "utils/paths.hpp"
#include "utils/regular_file.hpp"

namespace velunda {

namespace fs = std::filesystem;

// The lock is taken even though no other thread can see the object yet, because load_locked
// expects it to be held.
GlobalSettings::GlobalSettings(fs::path file) : file_(std::move(file)) {
  std::lock_guard lock(mutex_);
  load_locked();
}

nlohmann::json GlobalSettings::defaults() {
  nlohmann::json d = nlohmann::json::object();
  // Each metadata default gets the prefix "default_": a key "x" becomes "default_x".
  for (const auto& [key, value] : DEFAULT_METADATA.items()) d["default_" + key] = value;
  d["cache_size"] = 100;
  d["pop_out_simulator"] = false;
  d["simulator_adaptive_speed"] = true;
  d["simulator_speed"] = 16;
  d["simulator_line_width"] = 0.1;
  d["simulator_npp_size"] = 0.5;
  d["npp_button_status"] = false;
  d["jump_button_status"] = false;
  d["trim_button_status"] = false;
  d["stop_button_status"] = false;
  d["color_change_button_status"] = false;
  d["toggle_page_button_status"] = true;
  d["display_crosshair"] = true;
  d["last_applied_palette"] = "";
  d["stitch_layer_editor_sash_position"] = -200;
  // The font the lettering window opens with: one that ships, and one that
  // sews every script our fonts cover.
  d["last_font"] = "Velunda Sans Fill";
  d["lettering_align_text"] = 0;
  d["lettering_trim_option"] = 0;
  d["lettering_use_command_symbols"] = false;
  d["font_sampling_max_line_width"] = 180;
  return d;
}

void GlobalSettings::load_locked() {
  // The defaults are reset first, so a reload drops earlier changes. A missing file leaves only
  // the defaults and sets no backup flag.
  values_ = defaults();
  keep_unusable_file_ = false;
  std::error_code ec;
  if (!fs::exists(file_, ec)) return;

  // Only a regular file is read: a FIFO in its place would block for ever.
  std::optional<std::string> text = read_regular_file(file_, nullptr, MAX_JSON_FILE_SIZE);
  // Parsing without exceptions turns invalid JSON into a discarded value instead of throwing.
  nlohmann::json read = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (!text || read.is_discarded() || !read.is_object()) {
    keep_unusable_file_ = true;
    return;
  }
  // Values from the file override the defaults key by key; keys the defaults lack are kept as
  // well.
  for (auto& [key, value] : read.items()) values_[key] = std::move(value);
}

void GlobalSettings::write_locked() {
  std::error_code ec;
  if (keep_unusable_file_) {
    // The unreadable file is moved to the name that free_backup_name returns.
    fs::path backup = free_backup_name(file_);
    fs::rename(file_, backup, ec);
    // A file that can no longer be moved aside is gone already or the folder
    // is read-only; in the latter case the write below fails as well.
    if (!ec) {
      std::cerr << format_text(_("The settings file %s could not be read. It was kept as %s and replaced by the "
                                 "default settings."),
                               {file_.string(), backup.string()})
                << "\n";
    }
    // The flag is cleared even when the rename failed, so the move is tried only once.
    keep_unusable_file_ = false;
  }
  try {
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path());
    // The dump indents by 4 and replaces invalid UTF-8 instead of throwing; the file ends with a
    // newline.
    write_file_atomically(file_, values_.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  } catch (const std::exception& error) {
    // Any failure, including creating the folder, becomes a SettingsWriteError with a translated
    // message.
    throw SettingsWriteError(
        format_text(_("Could not save the settings to %s: %s"), {file_.string(), std::string(error.what())}));
  }
}

nlohmann::json GlobalSettings::get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  // An unknown key throws; there is no fallback value.
  if (it == values_.end()) throw std::out_of_range("no such setting: " + std::string(key));
  return *it;
}

void GlobalSettings::set(std::string_view key, nlohmann::json value) {
  std::lock_guard lock(mutex_);
  // Each set writes the whole file at once, while still holding the lock.
  values_[std::string(key)] = std::move(value);
  write_locked();
}

// Erasing does not write; the removal reaches the file only with the next set.
bool GlobalSettings::erase(std::string_view key) {
  std::lock_guard lock(mutex_);
  return values_.erase(std::string(key)) > 0;
}

bool GlobalSettings::contains(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.contains(key);
}

std::vector<std::string> GlobalSettings::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& item : values_.items()) out.push_back(item.key());
  return out;
}

std::size_t GlobalSettings::size() const {
  std::lock_guard lock(mutex_);
  return values_.size();
}

// Returns a copy, so the caller cannot change the settings outside the lock.
nlohmann::json GlobalSettings::to_json() const {
  std::lock_guard lock(mutex_);
  return values_;
}

fs::path GlobalSettings::file() const {
  std::lock_guard lock(mutex_);
  return file_;
}

// Rereads the file, which discards unsaved changes such as erased keys.
void GlobalSettings::reload() {
  std::lock_guard lock(mutex_);
  load_locked();
}

// Later writes go to the new file.
void GlobalSettings::reload(fs::path file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
  load_locked();
}

GlobalSettings& global_settings() {
  // A function-local static, created on the first call with thread-safe initialisation;
  // get_user_dir also creates the user folder.
  static GlobalSettings settings(get_user_dir() / "settings.json");
  return settings;
}

}  // namespace velunda
