// A scratch folder for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace velunda::testing {

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& stem = "velunda-utils") {
    std::random_device random;
    // The random number in the folder name keeps tests that run at the same time, or a folder left
    // by an earlier crash, from sharing a folder; create_directories throws if the folder cannot
    // be made.
    path_ = std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    // Removal errors go into an error code and are dropped, so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace velunda::testing
