/*
 * Keeps named presets as one JSON object in a file and rewrites the whole file on each change.
 * reload() must run before anything else, and the constructor does this. An unreadable file leaves
 * the store empty and sets keep_unusable_file_. The next write() then renames that file aside
 * before writing the new one.
 */
#include "gui/presets.hpp"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "i18n.hpp"
#include "utils/atomic_file.hpp"
#include "utils/paths.hpp"
#include "utils/regular_file.hpp"

namespace velunda::gui {

namespace fs = std::filesystem;

std::string preset_file_name(std::string_view suite_name) {
  if (suite_name.empty()) return "presets.json";
  return std::string(suite_name) + "_presets.json";
}

bool is_hidden_preset(std::string_view name) {
  // At least four characters, so "__" and "___", whose leading and trailing underscores would
  // overlap, stay visible; "__LAST__" is hidden.
  return name.size() >= 4 && name.starts_with("__") && name.ends_with("__");
}

std::string trim_preset_name(std::string_view name) {
  const char* blanks = " \t\r\n\v\f";
  const auto first = name.find_first_not_of(blanks);
  // A name of blanks only yields an empty string, which PresetsPanel treats as no name.
  if (first == std::string_view::npos) return {};
  const auto last = name.find_last_not_of(blanks);
  return std::string(name.substr(first, last - first + 1));
}

PresetStore::PresetStore(fs::path file) : file_(std::move(file)) { reload(); }

PresetStore PresetStore::for_suite(std::string_view suite_name) {
  return PresetStore(get_user_dir() / preset_file_name(suite_name));
}

void PresetStore::reload() {
  // The state is reset first, so a file that has vanished since the last read leaves an empty
  // store and nothing to keep aside.
  presets_ = nlohmann::json::object();
  keep_unusable_file_ = false;
  std::error_code ec;
  if (!fs::exists(file_, ec)) return;
  // Only a regular file of a sensible size is read: a FIFO in its place
  // would block for ever.
  const std::optional<std::string> text = read_regular_file(file_, nullptr, MAX_JSON_FILE_SIZE);
  // Parsing without exceptions marks bad JSON as discarded. A valid file that is not an object,
  // such as an array, is also kept aside.
  nlohmann::json parsed = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (!text || parsed.is_discarded() || !parsed.is_object()) {
    keep_unusable_file_ = true;
    return;
  }
  presets_ = std::move(parsed);
}

std::optional<nlohmann::json> PresetStore::get(std::string_view name) const {
  auto it = presets_.find(std::string(name));
  if (it == presets_.end()) return std::nullopt;
  return *it;
}

bool PresetStore::contains(std::string_view name) const { return presets_.contains(std::string(name)); }

void PresetStore::store(std::string_view name, nlohmann::json data) {
  presets_[std::string(name)] = std::move(data);
  write();
}

bool PresetStore::remove(std::string_view name) {
  // Nothing is written when the name was absent.
  if (presets_.erase(std::string(name)) == 0) return false;
  write();
  return true;
}

std::vector<std::string> PresetStore::names() const {
  std::vector<std::string> names;
  for (const auto& [name, data] : presets_.items()) {
    // Names beginning and ending with two underscores are skipped, and the list is sorted
    // regardless of the JSON object's own order.
    if (!is_hidden_preset(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void PresetStore::write() {
  std::error_code ec;
  if (keep_unusable_file_) {
    const fs::path backup = free_backup_name(file_);
    fs::rename(file_, backup, ec);
    if (ec) {
      // Rather lose the change than the user's file.
      throw std::runtime_error(format_text(_("The preset file %s could not be read and could not be kept aside: %s"),
                                           {file_.string(), ec.message()}));
    }
    std::cerr << format_text(_("The preset file %s could not be read. It was kept as %s."),
                             {file_.string(), backup.string()})
              << "\n";
    keep_unusable_file_ = false;
  }
  // Without an error code argument, create_directories throws on failure.
  if (file_.has_parent_path()) fs::create_directories(file_.parent_path());
  // Compact output. The replace handler substitutes invalid UTF-8 in names or data instead of
  // throwing during dump.
  write_file_atomically(file_, presets_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace velunda::gui
