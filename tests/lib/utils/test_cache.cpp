// The stitch cache: storing and reading bytes, the switched-off store, LRU
// eviction under the size limit, recovery from damaged database files, the
// consistency check, and use from several threads and connections.
#include "utils/cache.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <random>
#include <thread>

#include "scratch_dir.hpp"
#include "utils/paths.hpp"
#include "utils/settings.hpp"

namespace velunda {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

constexpr std::uint64_t MB = 1024 * 1024;

std::string value_for(const std::string& key, std::size_t size) {
  std::string value;
  value.reserve(size);
  for (std::size_t i = 0; value.size() < size; ++i) value += static_cast<char>((key[i % key.size()] + i) & 0xff);
  return value;
}

TEST(StitchCache, StoresAndReadsBytes) {
  ScratchDir dir;
  const std::string binary("\0\x01\xff stitch groups \0", 19);
  {
    StitchCache cache(dir.path(), MB);
    EXPECT_FALSE(cache.get("a").has_value());
    EXPECT_TRUE(cache.set("a", binary));
    EXPECT_TRUE(cache.set("empty", ""));
    EXPECT_EQ(cache.get("a"), binary);
    EXPECT_EQ(cache.get("empty"), std::string());
    EXPECT_TRUE(cache.set("a", "replaced"));
    EXPECT_EQ(cache.get("a"), "replaced");
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.volume(), 8u);
  }
  StitchCache reopened(dir.path(), MB);
  EXPECT_EQ(reopened.get("a"), "replaced");
  EXPECT_TRUE(reopened.erase("a"));
  EXPECT_FALSE(reopened.erase("a"));
  EXPECT_FALSE(reopened.contains("a"));
  EXPECT_TRUE(reopened.contains("empty"));
  reopened.clear();
  EXPECT_EQ(reopened.count(), 0u);
  EXPECT_EQ(reopened.volume(), 0u);
  EXPECT_TRUE(reopened.check().empty());
  EXPECT_EQ(reopened.last_error(), "");
}

TEST(StitchCache, SwitchedOffStoreReadsAndWritesNothing) {
  ScratchDir dir;
  {
    StitchCache enabled(dir.path(), MB);
    enabled.set("k", "v");
  }
  StitchCache cache(dir.path(), 0);
  EXPECT_FALSE(cache.set("other", "value"));
  EXPECT_FALSE(cache.get("k").has_value());
  EXPECT_FALSE(cache.contains("k"));
  cache.set_size_limit(MB);
  EXPECT_EQ(cache.get("k"), "v");
  EXPECT_FALSE(cache.contains("other"));
}

TEST(StitchCache, SwitchedOffStoreDoesNotTouchTheDisk) {
  ScratchDir dir;
  StitchCache cache(dir.path() / "cache", 0);
  cache.set("k", "v");
  cache.get("k");
  EXPECT_FALSE(fs::exists(dir.path() / "cache"));
}

TEST(StitchCache, EvictsLeastRecentlyUsedEntries) {
  ScratchDir dir;
  StitchCache cache(dir.path(), 1000);
  cache.set("a", std::string(300, 'a'));
  cache.set("b", std::string(300, 'b'));
  cache.set("c", std::string(300, 'c'));
  ASSERT_TRUE(cache.get("a").has_value());  // "b" is now the oldest
  cache.set("d", std::string(300, 'd'));
  EXPECT_FALSE(cache.contains("b"));
  EXPECT_TRUE(cache.contains("a"));
  EXPECT_TRUE(cache.contains("c"));
  EXPECT_TRUE(cache.contains("d"));
  EXPECT_EQ(cache.volume(), 900u);

  // A value larger than the whole store is not kept and evicts nothing.
  EXPECT_FALSE(cache.set("huge", std::string(1001, 'h')));
  EXPECT_EQ(cache.count(), 3u);

  // A lower limit applies at once, oldest first: "c", then "a".
  cache.set_size_limit(400);
  EXPECT_FALSE(cache.contains("c"));
  EXPECT_FALSE(cache.contains("a"));
  EXPECT_TRUE(cache.contains("d"));
  EXPECT_LE(cache.volume(), 400u);
}

TEST(StitchCache, AccessOrderSurvivesReopening) {
  ScratchDir dir;
  {
    StitchCache cache(dir.path(), 1000);
    cache.set("old", std::string(400, 'o'));
    cache.set("new", std::string(400, 'n'));
    cache.get("old");
  }
  // Reopened with a smaller limit: "new" was used least recently.
  StitchCache cache(dir.path(), 500);
  EXPECT_TRUE(cache.contains("old"));
  EXPECT_FALSE(cache.contains("new"));
}

// Reading a value that is already in the file makes it recent: the stamp
// is written with a later batch, at the latest when the store closes.
TEST(StitchCache, ReadingAStoredValueMakesItRecentAcrossRuns) {
  ScratchDir dir;
  {
    StitchCache cache(dir.path(), 1000);
    cache.set("old", std::string(400, 'o'));
    cache.set("new", std::string(400, 'n'));
  }
  {
    StitchCache cache(dir.path(), 1000);
    ASSERT_TRUE(cache.get("old").has_value());
  }
  StitchCache cache(dir.path(), 500);
  EXPECT_TRUE(cache.contains("old"));
  EXPECT_FALSE(cache.contains("new"));
}

// Writes are held back and written in batches: the writing store reads
// them at once, another connection after the flush, and a store that is
// destroyed writes what it held.
// A value stored only when absent never replaces a stored one, neither
// while it is held back nor when the batch is written, and counts once.
TEST(StitchCache, SetIfAbsentKeepsWhatIsStored) {
  ScratchDir dir;
  {
    StitchCache cache(dir.path(), MB);
    ASSERT_TRUE(cache.set("stored", "first"));
    ASSERT_TRUE(cache.flush());
    EXPECT_TRUE(cache.set_if_absent("stored", "second"));
    EXPECT_TRUE(cache.set_if_absent("new", "fresh"));
    EXPECT_TRUE(cache.set_if_absent("new", "ignored"));
    EXPECT_EQ(cache.get("new"), "fresh");
    ASSERT_TRUE(cache.flush());
    EXPECT_EQ(cache.get("stored"), "first");
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.volume(), 10u);
    // A plain set after it replaces as usual.
    EXPECT_TRUE(cache.set_if_absent("late", "a"));
    EXPECT_TRUE(cache.set("late", "bb"));
  }
  StitchCache reopened(dir.path(), MB);
  EXPECT_EQ(reopened.get("stored"), "first");
  EXPECT_EQ(reopened.get("new"), "fresh");
  EXPECT_EQ(reopened.get("late"), "bb");
  EXPECT_EQ(reopened.volume(), 12u);
  EXPECT_TRUE(reopened.check().empty());
}

TEST(StitchCache, HeldBackWritesReachOtherConnectionsWhenFlushed) {
  ScratchDir dir;
  StitchCache reader(dir.path(), MB);
  {
    StitchCache writer(dir.path(), MB);
    ASSERT_TRUE(writer.set("k", "v"));
    EXPECT_EQ(writer.get("k"), "v");
    EXPECT_TRUE(writer.contains("k"));
    EXPECT_FALSE(reader.contains("k"));
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(reader.get("k"), "v");
    ASSERT_TRUE(writer.set("later", "w"));
    EXPECT_TRUE(writer.erase("k"));
  }
  EXPECT_EQ(reader.get("later"), "w");
  EXPECT_FALSE(reader.contains("k"));
  EXPECT_TRUE(reader.check().empty());
}

// Damage done to a closed store's file; the next open must recover.
struct Damage {
  const char* name;
  void (*apply)(const fs::path& file);
};

void overwrite_with_garbage(const fs::path& file) {
  const auto size = fs::file_size(file);
  std::mt19937 random(7);
  std::string garbage(size, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << garbage;
}
void truncate_to_half(const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }
void truncate_to_header(const fs::path& file) { fs::resize_file(file, 60); }
void scribble_over_pages(const fs::path& file) {
  std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
  // Every page after the first gets a run of junk at its start, where the
  // b-tree page headers live.
  for (std::uint64_t offset = 4096; offset + 64 < fs::file_size(file); offset += 4096) {
    io.seekp(static_cast<std::streamoff>(offset));
    io << std::string(64, '\x5a');
  }
}
void text_file(const fs::path& file) { std::ofstream(file, std::ios::trunc) << "this is not a database\n"; }

class DamagedCache : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedCache, IsRecreatedOnOpen) {
  ScratchDir dir;
  const fs::path file = dir.path() / StitchCache::DATABASE_NAME;
  {
    StitchCache cache(dir.path(), 10 * MB);
    for (int i = 0; i < 200; ++i) {
      const std::string key = "key" + std::to_string(i);
      ASSERT_TRUE(cache.set(key, value_for(key, 3000)));
    }
  }
  ASSERT_FALSE(fs::exists(dir.path() / "cache.db-wal")) << "closing should fold the log into the file";
  GetParam().apply(file);

  StitchCache cache(dir.path(), 10 * MB);
  EXPECT_FALSE(cache.last_error().empty()) << "the damage went unnoticed";
  EXPECT_TRUE(cache.check().empty());
  // Whatever survived is intact; nothing comes back wrong.
  for (int i = 0; i < 200; ++i) {
    const std::string key = "key" + std::to_string(i);
    if (auto value = cache.get(key)) {
      EXPECT_EQ(*value, value_for(key, 3000)) << key;
    }
  }
  EXPECT_TRUE(cache.set("fresh", "value"));
  EXPECT_EQ(cache.get("fresh"), "value");
  EXPECT_TRUE(cache.check().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedCache,
                         ::testing::Values(Damage{"Garbage", overwrite_with_garbage},
                                           Damage{"TruncatedToHalf", truncate_to_half},
                                           Damage{"TruncatedToHeader", truncate_to_header},
                                           Damage{"ScribbledPages", scribble_over_pages},
                                           Damage{"TextFile", text_file}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StitchCache, FailedConsistencyCheckClearsTheStore) {
  ScratchDir dir;
  {
    StitchCache cache(dir.path(), MB);
    cache.set("a", "1234");
    cache.set("b", "5678");
  }
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / StitchCache::DATABASE_NAME).c_str(), &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    ASSERT_EQ(sqlite3_exec(db.get(), "UPDATE info SET value = 12345 WHERE name = 'volume'", nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  StitchCache cache(dir.path(), MB);
  EXPECT_EQ(cache.count(), 0u);
  EXPECT_EQ(cache.volume(), 0u);
  EXPECT_TRUE(cache.check().empty());
  EXPECT_NE(cache.last_error().find("volume"), std::string::npos) << cache.last_error();
}

TEST(StitchCache, UnusableFolderMakesEveryOperationAMiss) {
  ScratchDir dir;
  std::ofstream(dir.path() / "blocker") << "a file where the cache folder should be";
  StitchCache cache(dir.path() / "blocker" / "stitch_plan", MB);
  EXPECT_FALSE(cache.set("k", "v"));
  EXPECT_FALSE(cache.get("k").has_value());
  EXPECT_FALSE(cache.last_error().empty());
}

// Every value read must be the one written under its key, whichever thread
// or connection wrote it.
TEST(StitchCache, ThreadsAndConnectionsSeeConsistentValues) {
  ScratchDir dir;
  StitchCache shared(dir.path(), 4 * MB);
  StitchCache second(dir.path(), 4 * MB);  // as another process would
  std::atomic<int> wrong{0};
  std::atomic<int> hits{0};
  auto worker = [&](StitchCache& cache, int seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < 300; ++i) {
      const std::string key = "k" + std::to_string(random() % 60);
      if (random() % 2) {
        cache.set(key, value_for(key, 500 + key.size()));
      } else if (auto value = cache.get(key)) {
        ++hits;
        if (*value != value_for(key, 500 + key.size())) ++wrong;
      }
    }
  };
  std::thread a(worker, std::ref(shared), 1);
  std::thread b(worker, std::ref(shared), 2);
  std::thread c(worker, std::ref(second), 3);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(hits.load(), 0);
  // Each connection's held-back writes reach the file when it flushes.
  EXPECT_TRUE(shared.flush());
  EXPECT_TRUE(second.flush());
  EXPECT_TRUE(shared.check().empty());
  EXPECT_EQ(shared.count(), second.count());
  EXPECT_EQ(shared.last_error(), "");
  EXPECT_EQ(second.last_error(), "");
}

std::uintmax_t file_size_or_zero(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

// What the store takes on disk: the database and its write-ahead log.
std::uintmax_t disk_use(const StitchCache& cache) {
  fs::path log = cache.database_path();
  log += "-wal";
  return file_size_or_zero(cache.database_path()) + file_size_or_zero(log);
}

// Many short runs, each storing the stitches of a few elements of varied
// sizes under new keys, as a day of exports does: the files on disk (not
// only the values) stay within the limit, while open and after closing.
TEST(StitchCache, FilesStayWithinTheLimitOverManyRuns) {
  ScratchDir dir;
  constexpr std::uint64_t LIMIT = 2 * MB;
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> size(200, 9000);
  std::uintmax_t largest = 0;
  for (int run = 0; run < 60; ++run) {
    StitchCache cache(dir.path(), LIMIT);
    for (int element = 0; element < 20; ++element) {
      const std::string key = "run" + std::to_string(run) + "-" + std::to_string(element);
      ASSERT_TRUE(cache.set(key, value_for(key, size(random))));
    }
    largest = std::max(largest, disk_use(cache));
    ASSERT_LE(disk_use(cache), LIMIT) << "run " << run;
    cache.close();
    ASSERT_LE(disk_use(cache), LIMIT) << "run " << run;
    EXPECT_EQ(cache.last_error(), "");
  }
  // The store was full, not merely kept small.
  EXPECT_GT(largest, LIMIT / 2);
  StitchCache reopened(dir.path(), LIMIT);
  EXPECT_TRUE(reopened.check().empty());
  EXPECT_TRUE(reopened.contains("run59-19"));
}

// Closing folds the log into the database and truncates it.
TEST(StitchCache, ClosingTruncatesTheLog) {
  ScratchDir dir;
  StitchCache cache(dir.path(), 64 * MB);
  for (int i = 0; i < 200; ++i) cache.set("k" + std::to_string(i), std::string(20000, 'x'));
  fs::path log = cache.database_path();
  log += "-wal";
  EXPECT_GT(file_size_or_zero(log), 0u);
  cache.close();
  EXPECT_EQ(file_size_or_zero(log), 0u);
  EXPECT_EQ(cache.get("k199"), std::string(20000, 'x'));
}

// A disk that fills up while the cache writes (here: a file size limit,
// which makes writes fail as a full disk does) switches the cache off for
// the rest of the run: stores and reads are misses and nothing is thrown.
// The next run, with room again, keeps what was committed and leaves no
// log behind when it closes.
TEST(StitchCacheDeathTest, FullDiskSwitchesTheCacheOffAndTheLogIsTruncatedLater) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  auto run = [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    {
      StitchCache cache(dir.path(), 64 * MB);
      if (!cache.set("before", "stored") || !cache.flush()) std::_Exit(2);
      const rlimit full{256 * 1024, limit.rlim_max};
      ::setrlimit(RLIMIT_FSIZE, &full);
      int failed = 0;
      for (int i = 0; i < 100; ++i) {
        if (!cache.set("k" + std::to_string(i), std::string(10000, 'x'))) ++failed;
      }
      if (failed == 0) std::_Exit(3);
      if (cache.last_error().empty()) std::_Exit(4);
      if (cache.get("before").has_value()) std::_Exit(5);  // off for the rest of the run
    }
    ::setrlimit(RLIMIT_FSIZE, &limit);
    {
      StitchCache next_run(dir.path(), 64 * MB);
      if (next_run.get("before") != std::optional<std::string>("stored")) std::_Exit(6);
      if (!next_run.check().empty()) std::_Exit(7);
    }
    fs::path log = dir.path() / StitchCache::DATABASE_NAME;
    log += "-wal";
    if (file_size_or_zero(log) != 0) std::_Exit(8);
    std::_Exit(0);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// A FIFO (or any other non-file) where the database should be is not
// opened: SQLite would block on reading it. The cache is simply off.
TEST(StitchCache, FifoInPlaceOfTheDatabaseIsNotOpened) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / StitchCache::DATABASE_NAME).c_str(), 0600), 0);
  StitchCache cache(dir.path(), MB);
  EXPECT_FALSE(cache.set("k", "v"));
  EXPECT_FALSE(cache.get("k").has_value());
  EXPECT_NE(cache.last_error().find("not a regular file"), std::string::npos) << cache.last_error();
}

TEST(StitchCache, SizeLimitComesFromTheUserSettings) {
  ScratchDir dir;
  set_user_dir_override(dir.path());
  const fs::path file = dir.path() / "settings.json";
  struct Case {
    const char* json;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {R"({"cache_size": 0})", 0},
      {R"({"cache_size": 2})", 2 * MB},
      {R"({"cache_size": 0.5})", MB / 2},
      {R"({"cache_size": -5})", 0},
      {R"({"cache_size": "much"})", 100 * MB},
      {R"({})", 100 * MB},
  };
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::trunc) << c.json;
    global_settings().reload(file);
    EXPECT_EQ(stitch_cache_size_limit(), c.bytes) << c.json;
    EXPECT_EQ(is_cache_disabled(), c.bytes == 0) << c.json;
  }
  global_settings().reload(dir.path() / "absent.json");
  set_user_dir_override({});
}

}  // namespace
}  // namespace velunda
