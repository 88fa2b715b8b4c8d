// Shared pieces of the framework tests: a scratch user directory with its
// own settings, the test bundle (command symbols) and capturing stderr.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "utils/paths.hpp"
#include "utils/settings.hpp"

namespace velunda::testing {

namespace fs = std::filesystem;

inline fs::path fixture(const std::string& name) { return fs::path(VELUNDA_TEST_DIR) / "fixtures" / name; }

// A fresh user directory and bundle for one test; the settings are read
// again from the scratch directory.
class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    user_dir_ = fs::temp_directory_path() / ("velunda-framework-" + std::to_string(random()));
    fs::create_directories(user_dir_);
    set_user_dir_override(user_dir_);
    set_bundle_dir_override(fixture("bundle"));
    global_settings().reload(user_dir_ / "settings.json");
  }
  void TearDown() override {
    global_settings().reload(user_dir_ / "absent.json");
    set_user_dir_override({});
    set_bundle_dir_override({});
    std::error_code ignored;
    fs::remove_all(user_dir_, ignored);
  }
  fs::path user_dir_;
};

// Collects what is written to std::cerr while it lives.
class CaptureStderr {
 public:
  CaptureStderr() : old_(std::cerr.rdbuf(buffer_.rdbuf())) {}
  ~CaptureStderr() { std::cerr.rdbuf(old_); }
  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

}  // namespace velunda::testing
