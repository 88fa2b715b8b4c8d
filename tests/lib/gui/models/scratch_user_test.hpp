// A test fixture with a scratch folder of its own whose "user" folder holds
// the user's settings and data for the test, so that tests neither read
// nor change the real ones.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "utils/paths.hpp"
#include "utils/settings.hpp"

namespace velunda::gui {

class ScratchUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("velunda_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "user");
    set_user_dir_override(dir_ / "user");
    global_settings().reload(dir_ / "user" / "settings.json");
  }
  void TearDown() override {
    set_user_dir_override({});
    global_settings().reload();
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
};

}  // namespace velunda::gui
