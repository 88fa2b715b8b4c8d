// The preferences' values without a display: reading, clamping, storing
// into the document and the user settings, and the cache's size limit.
#include "gui/preferences/preferences_model.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "host/document.hpp"
#include "metadata.hpp"
#include "svg/tags.hpp"
#include "utils/cache.hpp"
#include "utils/paths.hpp"
#include "utils/settings.hpp"

namespace velunda::gui {
namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder, named from the process id and the test name, so parallel
// test programs and tests in one program never share files. The document's metadata holds only
// collapse_len_mm = 2.5, so every other value comes from the settings or from built-in defaults.
class PreferencesModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velunda_preferences_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing first clears leftovers from an earlier run that had the same process id and test
    // name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The user folder is redirected so the real user settings and cache are never read or changed.
    set_user_dir_override(dir_);
    register_velunda_namespace();
    document_ = host::Document::load_string(
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace'>"
        "<metadata><velunda:collapse_len_mm>2.5</velunda:collapse_len_mm></metadata></svg>");
  }
  void TearDown() override {
    // The override is reset before the folder is deleted, so later code does not point at a folder
    // that no longer exists.
    set_user_dir_override({});
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::unique_ptr<host::Document> document_;
};

// collapse_len_mm (2.5) comes from the document. The two settings come from settings.json.
// default_collapse_len_mm is stored nowhere, so it reads the built-in default 3.0.
TEST_F(PreferencesModelTest, ReadsTheDocumentAndTheSettings) {
  GlobalSettings settings(dir_ / "settings.json");
  settings.set("default_min_stitch_len_mm", 0.4);
  settings.set("cache_size", 30);
  const PreferencesValues values = read_preferences(document_->root(), settings);
  EXPECT_DOUBLE_EQ(values.collapse_len_mm, 2.5);
  EXPECT_DOUBLE_EQ(values.default_collapse_len_mm, 3.0);
  EXPECT_DOUBLE_EQ(values.default_min_stitch_len_mm, 0.4);
  EXPECT_EQ(values.cache_size, 30);
}

// A negative value and a NaN both end at 0, the lower end of the range. 1e9 and 5000 end at their
// upper limits.
TEST_F(PreferencesModelTest, ValuesAreKeptWithinTheirRanges) {
  PreferencesValues values;
  values.collapse_len_mm = -1;
  values.min_stitch_len_mm = std::numeric_limits<double>::quiet_NaN();
  values.default_collapse_len_mm = 1e9;
  values.cache_size = 5000;
  const PreferencesValues clamped = clamp_preferences(values);
  EXPECT_EQ(clamped.collapse_len_mm, 0.0);
  EXPECT_EQ(clamped.min_stitch_len_mm, 0.0);
  EXPECT_EQ(clamped.default_collapse_len_mm, MAX_LENGTH_MM);
  EXPECT_EQ(clamped.cache_size, MAX_CACHE_SIZE_MB);
}

// Twelve 256 KiB entries make 3 MiB, above the asserted 2 MiB. Storing a cache size of 1 must
// bring the volume down to at most 1 MiB and still keep some entries.
TEST_F(PreferencesModelTest, StoringWritesMetadataSettingsAndShrinksTheCache) {
  GlobalSettings settings(dir_ / "settings.json");
  StitchCache cache(dir_ / "cache", 100u * 1024 * 1024);
  const std::string value(256 * 1024, 'x');
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(cache.set("key" + std::to_string(i), value));
  ASSERT_GT(cache.volume(), 2u * 1024 * 1024);

  PreferencesValues values;
  values.collapse_len_mm = 4;
  values.min_stitch_len_mm = 0.25;
  values.default_collapse_len_mm = 5;
  values.default_min_stitch_len_mm = 0.2;
  values.cache_size = 1;
  // Document values go into the document's metadata. The defaults and the cache size go into
  // settings.json, and the cache is shrunk at once.
  store_preferences(values, document_->root(), settings, cache);

  VelundaMetadata metadata(document_->root());
  EXPECT_DOUBLE_EQ(metadata.get<double>("collapse_len_mm", 0), 4.0);
  EXPECT_DOUBLE_EQ(metadata.get<double>("min_stitch_len_mm", 0), 0.25);
  // A second GlobalSettings on the same file shows that the values reached the disk, not only
  // memory.
  GlobalSettings stored(dir_ / "settings.json");
  EXPECT_DOUBLE_EQ(stored.get<double>("default_collapse_len_mm", 0), 5.0);
  EXPECT_DOUBLE_EQ(stored.get<double>("default_min_stitch_len_mm", 0), 0.2);
  EXPECT_EQ(stored.get<int>("cache_size", 0), 1);
  EXPECT_LE(cache.volume(), 1u * 1024 * 1024);
  EXPECT_GT(cache.count(), 0u);

  // Size 0 empties the cache.
  values.cache_size = 0;
  store_preferences(values, document_->root(), settings, cache);
  EXPECT_EQ(cache.count(), 0u);
  EXPECT_EQ(stored.get<int>("cache_size", 1), 1);  // an older reading
  // Only a fresh reading of the file sees the 0 written by the second store.
  EXPECT_EQ(GlobalSettings(dir_ / "settings.json").get<int>("cache_size", 1), 0);
}

// clear_stitch_cache reports success and leaves no entries.
TEST_F(PreferencesModelTest, ClearingEmptiesTheCache) {
  StitchCache cache(dir_ / "cache", 100u * 1024 * 1024);
  ASSERT_TRUE(cache.set("a", "1"));
  EXPECT_TRUE(clear_stitch_cache(cache));
  EXPECT_EQ(cache.count(), 0u);
}

}  // namespace
}  // namespace velunda::gui
