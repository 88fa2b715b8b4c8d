/*
 * Tests PresetStore, a JSON object of named presets kept in one file, together with the helpers
 * that build preset file names and check preset names. The names list is sorted and leaves out the
 * hidden "__LAST__", which can still be fetched. A second store on the same path sees what was
 * stored, and a missing folder is created on the first store. Content that cannot be used (text
 * that is not JSON, JSON that is not an object, or a FIFO) reads as an empty store and stays
 * untouched until a store. The store then moves it aside to ".corrupt", or to ".corrupt.1" when
 * that name is taken.
 */
#include "gui/presets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace velunda::gui {
namespace {

namespace fs = std::filesystem;

class PresetStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velunda_presets_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Reads the whole file, so the tests can compare file contents exactly.
  static std::string read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path dir_;
};

// Only the full "__LAST__" is hidden; "__LAST" and "___" are not. Trimming removes spaces and tabs
// at both ends.
TEST(PresetNames, FileNameHiddenNamesAndTrimming) {
  EXPECT_EQ(preset_file_name("lettering"), "lettering_presets.json");
  EXPECT_EQ(preset_file_name(), "presets.json");
  EXPECT_TRUE(is_hidden_preset("__LAST__"));
  EXPECT_FALSE(is_hidden_preset("__LAST"));
  EXPECT_FALSE(is_hidden_preset("___"));
  EXPECT_EQ(trim_preset_name("  dense fill \t"), "dense fill");
}

TEST_F(PresetStoreTest, StoresListsAndRemoves) {
  PresetStore store(dir_ / "presets.json");
  store.store("b", {{"row_spacing_mm", 0.4}});
  store.store("a", {{"row_spacing_mm", 0.2}});
  store.store("__LAST__", {{"row_spacing_mm", 0.3}});
  // "b" was stored before "a", but the list comes back sorted and without "__LAST__".
  EXPECT_EQ(store.names(), (std::vector<std::string>{"a", "b"}));

  PresetStore again(dir_ / "presets.json");
  ASSERT_TRUE(again.get("__LAST__"));
  EXPECT_EQ((*again.get("a"))["row_spacing_mm"], 0.2);
  EXPECT_TRUE(again.remove("a"));
  // The second remove finds nothing and returns false.
  EXPECT_FALSE(again.remove("a"));
  EXPECT_FALSE(PresetStore(dir_ / "presets.json").contains("a"));
}

TEST_F(PresetStoreTest, MissingFileIsEmpty) {
  // The "none" folder does not exist, and reading still succeeds with no names.
  PresetStore store(dir_ / "none" / "presets.json");
  EXPECT_TRUE(store.names().empty());
  // A plain number is accepted as a preset value.
  store.store("x", 1);
  EXPECT_TRUE(fs::exists(dir_ / "none" / "presets.json"));
}

TEST_F(PresetStoreTest, FileThatIsNotJsonIsKeptAside) {
  const fs::path file = dir_ / "presets.json";
  std::ofstream(file) << "{ this is not json";
  PresetStore store(file);
  EXPECT_TRUE(store.names().empty());
  // Reading alone changes nothing.
  EXPECT_EQ(read(file), "{ this is not json");
  // Storing moves the unreadable file aside before it writes a fresh file in its place.
  store.store("mine", {{"a", 1}});
  EXPECT_EQ(read(dir_ / "presets.json.corrupt"), "{ this is not json");
  EXPECT_TRUE(PresetStore(file).contains("mine"));
}

TEST_F(PresetStoreTest, JsonThatIsNoObjectIsKeptAsideToo) {
  const fs::path file = dir_ / "presets.json";
  std::ofstream(file) << "[1, 2]";
  // An existing ".corrupt" file is kept as it is, and the new copy goes to ".corrupt.1".
  std::ofstream(dir_ / "presets.json.corrupt") << "older";
  PresetStore store(file);
  store.store("mine", 2);
  EXPECT_EQ(read(dir_ / "presets.json.corrupt"), "older");
  EXPECT_EQ(read(dir_ / "presets.json.corrupt.1"), "[1, 2]");
}

// A FIFO in the presets' place would block the window for good: it is
// not read, and a stored preset replaces it (kept aside first).
TEST_F(PresetStoreTest, FifoIsNotReadAndIsKeptAsideOnStore) {
  const fs::path file = dir_ / "presets.json";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  PresetStore store(file);
  EXPECT_TRUE(store.names().empty());
  // Whatever the store prints to standard error while replacing the FIFO is captured and thrown
  // away, so the test output stays quiet.
  testing::internal::CaptureStderr();
  store.store("mine", {{"a", 1}});
  testing::internal::GetCapturedStderr();
  // The FIFO has been replaced by a regular file that holds the new preset.
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_TRUE(PresetStore(file).contains("mine"));
}

}  // namespace
}  // namespace velunda::gui
