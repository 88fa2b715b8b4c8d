// The user's own settings, kept as one JSON object in settings.json of the
// user directory, and the document metadata defaults they start from.
//
// A settings.json that cannot be read or holds no JSON object gives the
// defaults. Such a file is never overwritten silently: before the first
// write it is renamed to "settings.json.corrupt" (".corrupt.1", ".corrupt.2"
// ... when that name is taken) and a message on the error stream names the
// kept copy, so the user can repair it by hand.
//
// Thread safety: any thread may read; writes come from the main thread but
// are serialised with the readers anyway.
#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "exceptions.hpp"

namespace velunda {

// Per-document settings every document carries, with their built-in values
// (min_stitch_len_mm = 0.1, collapse_len_mm = 3). The user settings hold the
// values given to new documents as "default_<key>".
inline const nlohmann::json DEFAULT_METADATA = nlohmann::json::object({{"min_stitch_len_mm", 0.1},
                                                                        {"collapse_len_mm", 3}});

// The settings.json could not be written; the setting stays changed for the
// rest of the process.
class SettingsWriteError : public VelundaException {
 public:
  using VelundaException::VelundaException;
};

class GlobalSettings {
 public:
  // Reads `file` over the defaults; a missing or unusable file gives the
  // defaults alone.
  explicit GlobalSettings(std::filesystem::path file);

  // Every key with its built-in value: "default_<key>" for each
  // DEFAULT_METADATA key, then the program's own settings.
  static nlohmann::json defaults();

  // The value of a key; std::out_of_range for a key that is not there.
  nlohmann::json get(std::string_view key) const;
  nlohmann::json operator[](std::string_view key) const { return get(key); }
  // The value converted to T, or `fallback` when the key is missing or its
  // value does not convert (a hand-edited file may hold anything).
  template <class T>
  T get(std::string_view key, T fallback) const;

  // Changes one key and rewrites the whole file at once (atomically).
  // SettingsWriteError when the file cannot be written.
  void set(std::string_view key, nlohmann::json value);
  // Removes a key from memory only; the file follows at the next set().
  bool erase(std::string_view key);
  bool contains(std::string_view key) const;
  std::vector<std::string> keys() const;
  std::size_t size() const;
  // A copy of the whole map.
  nlohmann::json to_json() const;

  std::filesystem::path file() const;
  // Starts again from the defaults and the file (another file when given).
  void reload();
  void reload(std::filesystem::path file);

 private:
  void load_locked();
  void write_locked();

  mutable std::mutex mutex_;
  std::filesystem::path file_;
  nlohmann::json values_;
  // The file exists but was not usable; it is set aside before a write.
  bool keep_unusable_file_ = false;
};

template <class T>
T GlobalSettings::get(std::string_view key, T fallback) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  try {
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
      if (!it->is_number()) return fallback;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!it->is_boolean()) return fallback;
    }
    return it->template get<T>();
  } catch (const nlohmann::json::exception&) {
    return fallback;
  }
}

// The settings of this process, read from settings.json of the user
// directory on first use.
GlobalSettings& global_settings();

}  // namespace velunda
