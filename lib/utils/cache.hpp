// The stitch cache: a persistent key-value store with a size limit that
// keeps the stitch groups of elements between runs, so that unchanged
// elements skip stitch generation. Keys are texts (hexadecimal digests,
// see cache_key.hpp); values are opaque bytes that the element layer
// serialises.
//
// Storage: one SQLite database "cache.db" in WAL mode in the cache folder,
// table entries(key, size, access, value). A trigger-maintained running
// total of the value sizes ("volume") decides eviction; `access` is a
// per-store clock stamp updated on every read and write, and eviction
// removes the entries with the oldest stamps first (least recently used).
//
// Failures never reach the caller: the cache only saves time. A database
// that SQLite reports as damaged (not a database, malformed) is deleted and
// created again, at opening as well as during use; any other failure (busy
// beyond the timeout, disk full, read-only folder) makes that operation a
// miss or a skipped store. last_error() tells what went wrong last.
//
// Writes are batched: set() and the access stamps of get() are held in
// memory and written together in one transaction once they add up to a
// small share of the limit (or a few hundred entries), and by flush(),
// close() and the destructor. An export of thousands of elements thus
// writes a few dozen transactions instead of one per element. Reads of
// this store see its held-back values at once; other connections see them
// after the flush. Held-back writes that fail to reach the disk are lost,
// which for a cache costs only time.
//
// Thread safety: all operations of one StitchCache are serialised by a
// mutex over one connection; other processes share the file through WAL
// and a busy timeout.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace velunda {

class StitchCache {
 public:
  static constexpr const char* DATABASE_NAME = "cache.db";

  // Opens (creating) the store in `directory` with a limit in bytes. A
  // limit of 0 switches the store off: nothing is read or written and the
  // file is not even opened until clear() or a positive limit needs it.
  // On opening, a damaged database is recreated, the limit is applied and
  // the consistency check runs; a store with problems is cleared.
  StitchCache(std::filesystem::path directory, std::uint64_t size_limit);
  ~StitchCache();
  StitchCache(const StitchCache&) = delete;
  StitchCache& operator=(const StitchCache&) = delete;

  // The value stored under `key`; refreshes its access stamp.
  std::optional<std::string> get(std::string_view key);
  // Stores (or replaces) the value; when the batch is written, least
  // recently used entries are evicted until the store fits its limit. A
  // value larger than the whole limit is not stored. Returns whether the
  // value is in the store (held back or written).
  bool set(std::string_view key, std::string_view value);
  // Stores the value only when the key is not in the store yet; a stored
  // value and its access stamp stay as they are. Saves asking first: the
  // question is settled when the batch is written.
  bool set_if_absent(std::string_view key, std::string_view value);
  // Writes the held-back values and access stamps now. False when they
  // could not be written (they are then dropped).
  bool flush();
  bool contains(std::string_view key);
  bool erase(std::string_view key);
  // Removes every entry (also when the store is switched off). False when
  // the store could not be cleared now (busy): the caller may try again.
  bool clear();

  // Applies a new limit at once, evicting entries beyond it.
  void set_size_limit(std::uint64_t bytes);
  std::uint64_t size_limit() const;
  // Sum of the stored values' sizes in bytes, and the number of entries.
  std::uint64_t volume();
  std::size_t count();

  // The consistency check: SQLite's quick check of the file and the
  // store's own bookkeeping. Returns the problems found (none: empty).
  std::vector<std::string> check();

  std::filesystem::path database_path() const;
  // The message of the last failure, empty when there was none.
  std::string last_error() const;
  // Writes what is held back and closes the database (it opens again on
  // next use).
  void close();

 private:
  struct Connection;
  void open_locked();
  void connect_locked();
  void recreate_locked();
  bool ensure_open_locked();
  template <class Result, class Operation>
  Result guarded(bool needs_enabled, Result failed, Operation operation);
  // set() and set_if_absent(): holds the value back for the next batch.
  bool hold(std::string_view key, std::string_view value, bool keep_stored);
  void flush_locked(Connection& connection);
  bool flush_due() const;
  void drop_pending_locked();

  struct Pending {
    std::string value;
    std::int64_t stamp = 0;
    bool keep_stored = false;  // from set_if_absent: a stored value wins
  };

  std::filesystem::path directory_;
  std::uint64_t size_limit_;
  mutable std::mutex mutex_;
  std::unique_ptr<Connection> connection_;
  // Opening failed for a reason other than damage; not retried.
  bool unavailable_ = false;
  std::string last_error_;
  // Writes held back for the next batch: new values, and the access
  // stamps of values read from the database.
  std::unordered_map<std::string, Pending> pending_;
  std::uint64_t pending_bytes_ = 0;
  std::unordered_map<std::string, std::int64_t> touched_;
};

// The user setting cache_size (MB) in bytes: 0 when the cache is switched
// off; the built-in 100 MB when the setting is not a number.
std::uint64_t stitch_cache_size_limit();
bool is_cache_disabled();

// The process's stitch cache in cache/stitch_plan of the user directory,
// opened on first use with the limit of the user settings, closed at exit.
StitchCache& get_stitch_plan_cache();

}  // namespace velunda
