// PresetStore: named sets of a dialog's settings, kept as one JSON object
// (preset name to opaque data) in a file of the user directory. The window
// around it is PresetsPanel.
//
// A file that cannot be read as a JSON object counts as empty, but it is
// never overwritten: before the first write it is renamed to
// "<file>.corrupt" (".corrupt.1" ... when taken) and the error stream names
// the kept copy. Every change rewrites the whole file atomically.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velunda::gui {

// "<suite>_presets.json", or "presets.json" without a suite.
std::string preset_file_name(std::string_view suite_name = {});
// A name that begins and ends with two underscores is never listed.
bool is_hidden_preset(std::string_view name);
// The name with surrounding white space removed.
std::string trim_preset_name(std::string_view name);

class PresetStore {
 public:
  explicit PresetStore(std::filesystem::path file);
  // The store of a suite in the user directory.
  static PresetStore for_suite(std::string_view suite_name = {});

  // Absent for a missing preset.
  std::optional<nlohmann::json> get(std::string_view name) const;
  bool contains(std::string_view name) const;
  // Stores (replacing) and writes the file.
  void store(std::string_view name, nlohmann::json data);
  // Removes and writes the file; false when there was no such preset.
  bool remove(std::string_view name);
  // The visible names, sorted.
  std::vector<std::string> names() const;
  // Reads the file again.
  void reload();

  const std::filesystem::path& file() const { return file_; }

 private:
  void write();

  std::filesystem::path file_;
  nlohmann::json presets_ = nlohmann::json::object();
  bool keep_unusable_file_ = false;
};

}  // namespace velunda::gui
