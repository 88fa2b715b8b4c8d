// User settings: defaults, merging the file, atomic rewrites, and keeping an
// unreadable settings.json instead of overwriting it.
#include "utils/settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "scratch_dir.hpp"
#include "utils/atomic_file.hpp"
#include "utils/regular_file.hpp"

namespace velunda {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the file is complete before the next
// line reads it.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(GlobalSettings, DefaultsWithoutAFile) {
  ScratchDir dir;
  GlobalSettings settings(dir.path() / "settings.json");
  EXPECT_EQ(settings.get("default_min_stitch_len_mm"), 0.1);
  EXPECT_EQ(settings.get("default_collapse_len_mm"), 3);
  EXPECT_EQ(settings.get("cache_size"), 100);
  EXPECT_EQ(settings.get("last_font"), "Velunda Sans Fill");
  EXPECT_EQ(settings.get("stitch_layer_editor_sash_position"), -200);
  // Without a file the map holds exactly the defaults, and an unknown key throws
  // std::out_of_range.
  EXPECT_EQ(settings.size(), GlobalSettings::defaults().size());
  EXPECT_THROW(settings.get("no_such_setting"), std::out_of_range);
  EXPECT_FALSE(fs::exists(dir.path() / "settings.json"));
}

TEST(GlobalSettings, FileIsMergedOverTheDefaults) {
  ScratchDir dir;
  // File values override same-named defaults, unknown keys such as "my_own" are kept, and defaults
  // fill the rest.
  write_file(dir.path() / "settings.json", R"({"cache_size": 20, "my_own": [1, 2]})");
  GlobalSettings settings(dir.path() / "settings.json");
  EXPECT_EQ(settings.get("cache_size"), 20);
  EXPECT_EQ(settings.get("my_own"), nlohmann::json::array({1, 2}));
  EXPECT_EQ(settings.get("simulator_speed"), 16);
}

TEST(GlobalSettings, WritingRewritesTheWholeFile) {
  ScratchDir dir;
  const fs::path file = dir.path() / "settings.json";
  GlobalSettings settings(file);
  // set writes the whole merged map at once, so untouched defaults such as cache_size appear in
  // the file too.
  settings.set("last_applied_palette", "Madeira Polyneon");
  nlohmann::json written = nlohmann::json::parse(read_file(file));
  EXPECT_EQ(written["last_applied_palette"], "Madeira Polyneon");
  EXPECT_EQ(written["cache_size"], 100);

  // Erasing changes memory only; the file follows at the next write.
  EXPECT_TRUE(settings.erase("pop_out_simulator"));
  EXPECT_TRUE(nlohmann::json::parse(read_file(file)).contains("pop_out_simulator"));
  settings.set("cache_size", 50);
  EXPECT_FALSE(nlohmann::json::parse(read_file(file)).contains("pop_out_simulator"));

  GlobalSettings again(file);
  EXPECT_EQ(again.get("cache_size"), 50);
  EXPECT_EQ(again.get("last_applied_palette"), "Madeira Polyneon");
  // No temporary files stay behind.
  int files = 0;
  // Only settings.json may remain; a leftover temporary file would make the count 2.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(GlobalSettings, TypedReadingFallsBackOnOddValues) {
  ScratchDir dir;
  write_file(dir.path() / "settings.json", R"({"cache_size": "lots", "simulator_speed": 24})");
  GlobalSettings settings(dir.path() / "settings.json");
  // A value of the wrong type, such as a string where a double is asked for, gives the fallback. A
  // missing key gives the fallback too.
  EXPECT_EQ(settings.get<double>("cache_size", 100.0), 100.0);
  EXPECT_EQ(settings.get<int>("simulator_speed", 16), 24);
  EXPECT_EQ(settings.get<bool>("simulator_speed", true), true);
  EXPECT_EQ(settings.get<std::string>("missing", "x"), "x");
}

// A settings.json that cannot be used gives the defaults, stays as it is
// until the first write, and is then kept under another name.
class UnusableSettingsFile : public ::testing::TestWithParam<const char*> {};

TEST_P(UnusableSettingsFile, IsKeptAndReplacedByDefaults) {
  ScratchDir dir;
  const fs::path file = dir.path() / "settings.json";
  const std::string original = GetParam();
  // Each parameter becomes the file's whole contents.
  write_file(file, original);

  GlobalSettings settings(file);
  EXPECT_EQ(settings.get("cache_size"), 100);
  // Loading leaves the unusable file byte for byte as it was.
  EXPECT_EQ(read_file(file), original);

  std::ostringstream err;
  // cerr is redirected to capture the message naming the kept copy, then restored so later output
  // is not lost.
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  settings.set("cache_size", 10);
  std::cerr.rdbuf(old);

  // The first write keeps the old contents under settings.json.corrupt before writing the new
  // file.
  EXPECT_EQ(read_file(dir.path() / "settings.json.corrupt"), original);
  EXPECT_NE(err.str().find("settings.json.corrupt"), std::string::npos) << err.str();
  EXPECT_EQ(nlohmann::json::parse(read_file(file))["cache_size"], 10);

  // A second broken file does not replace the first kept copy.
  write_file(file, original);
  GlobalSettings again(file);
  std::cerr.rdbuf(err.rdbuf());
  again.set("cache_size", 20);
  std::cerr.rdbuf(old);
  EXPECT_EQ(read_file(dir.path() / "settings.json.corrupt"), original);
  // Since settings.json.corrupt already exists, the second copy gets the ".1" suffix and the first
  // is left intact.
  EXPECT_EQ(read_file(dir.path() / "settings.json.corrupt.1"), original);
}

// The cases are truncated JSON, bytes that are not JSON, valid JSON that is not an object (an
// array and a string), and an empty file.
INSTANTIATE_TEST_SUITE_P(Contents, UnusableSettingsFile,
                         ::testing::Values("{\"cache_size\": 5,", "garbage \x01\x02", "[1, 2, 3]", "\"text\"",
                                           ""));

// A FIFO (or a folder) named settings.json is not read: opening a FIFO for
// reading would wait for a writer for ever. It is an unreadable file: the
// defaults apply and the first write puts a real file in its place.
TEST(GlobalSettings, NonRegularFileGivesTheDefaultsWithoutBlocking) {
  for (const char* kind : {"fifo", "folder"}) {
    // SCOPED_TRACE tags each failure with its kind; each kind gets a fresh ScratchDir.
    SCOPED_TRACE(kind);
    ScratchDir dir;
    const fs::path file = dir.path() / "settings.json";
    if (std::string(kind) == "fifo") {
      // POSIX mkfifo returns 0 on success; mode 0600 is read and write for the owner.
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      fs::create_directories(file);
    }
    GlobalSettings settings(file);
    EXPECT_EQ(settings.get("cache_size"), 100);
    std::ostringstream err;
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    settings.set("cache_size", 10);
    std::cerr.rdbuf(old);
    // After the write, a regular file holding the new value stands where the FIFO or folder was.
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(nlohmann::json::parse(read_file(file))["cache_size"], 10);
  }
}

// Other files the program reads go through the same check.
TEST(RegularFile, ReadsOnlyRegularFiles) {
  ScratchDir dir;
  write_file(dir.path() / "plain", "contents");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  std::string error;
  // read_regular_file returns the contents or an empty optional, and it fills the optional error
  // string. A FIFO, a directory, the /dev/zero device and a missing path are all refused. The
  // third argument is a size limit: "contents" has 8 bytes, which is over 3.
  EXPECT_EQ(read_regular_file(dir.path() / "plain"), std::optional<std::string>("contents"));
  EXPECT_FALSE(read_regular_file(dir.path() / "fifo", &error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_FALSE(read_regular_file(dir.path(), &error));
  EXPECT_FALSE(read_regular_file("/dev/zero", &error));
  EXPECT_FALSE(read_regular_file(dir.path() / "missing", &error));
  EXPECT_FALSE(read_regular_file(dir.path() / "plain", &error, 3));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
  // is_unusual_file is true for the FIFO but false for a regular file and for a missing path.
  EXPECT_TRUE(is_unusual_file(dir.path() / "fifo"));
  EXPECT_FALSE(is_unusual_file(dir.path() / "plain"));
  EXPECT_FALSE(is_unusual_file(dir.path() / "missing"));
}

TEST(GlobalSettings, UnwritableFileIsReported) {
  ScratchDir dir;
  write_file(dir.path() / "blocker", "a file where a folder should be");
  // The parent path is a regular file, so no settings file can be created beneath it.
  GlobalSettings settings(dir.path() / "blocker" / "settings.json");
  EXPECT_THROW(settings.set("cache_size", 1), SettingsWriteError);
  // The change still holds for this process.
  EXPECT_EQ(settings.get("cache_size"), 1);
}

TEST(AtomicFile, ReplacesContentsAndKeepsPermissions) {
  ScratchDir dir;
  const fs::path file = dir.path() / "data.json";
  write_file_atomically(file, "first");
  EXPECT_EQ(read_file(file), "first");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Passing the length 16 keeps the embedded NUL, which checks that the write is byte-exact.
  write_file_atomically(file, std::string("second\0with zero", 16));
  EXPECT_EQ(read_file(file), std::string("second\0with zero", 16));
  // The replaced file takes over the earlier file's permissions; masking with perms::all leaves
  // only the permission bits.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A missing parent folder throws std::system_error; the count after it shows no temporary file
  // was left behind.
  EXPECT_THROW(write_file_atomically(dir.path() / "missing" / "x.json", "x"), std::system_error);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace velunda
