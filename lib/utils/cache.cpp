#include "utils/cache.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include "utils/paths.hpp"
#include "utils/regular_file.hpp"
#include "utils/settings.hpp"

namespace velunda {

namespace fs = std::filesystem;

namespace {

// The on-disk layout this code writes (PRAGMA user_version); a file of
// another layout is treated like a damaged one.
constexpr int SCHEMA_VERSION = 1;
// How long to wait for another process that holds the write lock.
constexpr int BUSY_TIMEOUT_MS = 5000;
// The share of the limit that the write-ahead log may take between
// checkpoints, within these bounds in bytes.
constexpr std::uint64_t MIN_WAL_ALLOWANCE = 64 * 1024;
constexpr std::uint64_t MAX_WAL_ALLOWANCE = 4 * 1024 * 1024;
// Held-back writes go to the disk once they take this many bytes (at most
// half the log's allowance, so that one batch fits the log) or entries.
constexpr std::uint64_t MAX_BATCH_BYTES = 512 * 1024;
constexpr std::size_t MAX_BATCH_ENTRIES = 2048;
// Address space for reading the database through a memory map (not
// memory in use: pages come from the file cache as they are read).
constexpr std::int64_t MEMORY_MAP_BYTES = 256LL * 1024 * 1024;

std::uint64_t wal_allowance(std::uint64_t limit) {
  return std::clamp<std::uint64_t>(limit / 8, MIN_WAL_ALLOWANCE, MAX_WAL_ALLOWANCE);
}

// Room for the database file itself: the limit less the log's allowance
// (twice: the log may hold one more transaction when a checkpoint starts).
std::uint64_t database_allowance(std::uint64_t limit) {
  const std::uint64_t log = 2 * wal_allowance(limit);
  return limit > log ? limit - log : limit / 2;
}

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  // The file is not (or no longer) a sound database of ours.
  bool damaged() const {
    const int primary = code_ & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
  }
  // The disk is full or refuses writes: every further write would fail
  // too and only grow the log.
  bool disk_failed() const {
    const int primary = code_ & 0xff;
    return primary == SQLITE_FULL || primary == SQLITE_IOERR;
  }

 private:
  int code_;
};

[[noreturn]] void raise(sqlite3* db, int code, std::string_view what) {
  std::string message(what);
  message += ": ";
  message += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  throw SqliteError(code, message);
}

struct DatabaseCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;

// The start of a statement, to name it in messages.
std::string describe(std::string_view sql) {
  const auto start = sql.find_first_not_of(" \n");
  if (start == std::string_view::npos) return {};
  sql.remove_prefix(start);
  return std::string(sql.substr(0, std::min(sql.find('\n'), std::size_t{40})));
}

void exec(sqlite3* db, const char* sql) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) raise(db, rc, describe(sql));
}

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) : db_(db) {
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) raise(db, rc, describe(sql));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind_text(int index, std::string_view text) {
    check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
  }
  Statement& bind_blob(int index, std::string_view bytes) {
    // A null pointer would bind SQL NULL; an empty value is a blob of length 0.
    if (bytes.empty()) {
      check(sqlite3_bind_zeroblob(stmt_, index, 0));
    } else {
      check(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    }
    return *this;
  }
  Statement& bind_int(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
  }
  // True while rows come.
  bool step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    raise(db_, rc, "step");
  }
  // Ready to run again with new bindings.
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::int64_t column_int(int index) const { return sqlite3_column_int64(stmt_, index); }
  std::string column_bytes(int index) const {
    const void* data = sqlite3_column_blob(stmt_, index);
    int size = sqlite3_column_bytes(stmt_, index);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
  }
  std::string column_text(int index) const {
    const unsigned char* text = sqlite3_column_text(stmt_, index);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
  }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) raise(db_, rc, "bind");
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE takes the write lock up front, so that two writers wait
// for each other (busy timeout) instead of failing halfway.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) { exec(db_, "BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit() {
    exec(db_, "COMMIT");
    done_ = true;
  }

 private:
  sqlite3* db_;
  bool done_ = false;
};

// A statement kept prepared by its connection, handed out for one use:
// it is reset when the use ends, so that no read stays open between uses.
class Reused {
 public:
  explicit Reused(Statement& statement) : statement_(statement) {}
  ~Reused() { statement_.reset(); }
  Reused(const Reused&) = delete;
  Reused& operator=(const Reused&) = delete;
  Statement* operator->() { return &statement_; }

 private:
  Statement& statement_;
};

std::int64_t single_int(sqlite3* db, std::string_view sql) {
  Statement s(db, sql);
  return s.step() ? s.column_int(0) : 0;
}

// Checkpoints once the log holds the allowance, and truncates it to that
// size afterwards.
void apply_log_limits(sqlite3* db, std::uint64_t limit) {
  const std::uint64_t allowance = wal_allowance(limit);
  const std::int64_t page_size = std::max<std::int64_t>(512, single_int(db, "PRAGMA page_size"));
  const std::int64_t pages = std::max<std::int64_t>(1, static_cast<std::int64_t>(allowance) / page_size);
  sqlite3_wal_autocheckpoint(db, static_cast<int>(pages));
  exec(db, ("PRAGMA journal_size_limit = " + std::to_string(allowance)).c_str());
}

const char* const SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS entries(
  key TEXT PRIMARY KEY NOT NULL,
  size INTEGER NOT NULL,
  access INTEGER NOT NULL,
  value BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS entries_by_access ON entries(access);
CREATE TABLE IF NOT EXISTS info(name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);
INSERT OR IGNORE INTO info(name, value) VALUES('volume', 0);
CREATE TRIGGER IF NOT EXISTS entries_added AFTER INSERT ON entries BEGIN
  UPDATE info SET value = value + NEW.size WHERE name = 'volume';
END;
CREATE TRIGGER IF NOT EXISTS entries_removed AFTER DELETE ON entries BEGIN
  UPDATE info SET value = value - OLD.size WHERE name = 'volume';
END;
CREATE TRIGGER IF NOT EXISTS entries_resized AFTER UPDATE OF size ON entries BEGIN
  UPDATE info SET value = value - OLD.size + NEW.size WHERE name = 'volume';
END;
)sql";

std::int64_t now_microseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

const char* const SELECT_VALUE = "SELECT value FROM entries WHERE key = ?1";
const char* const SELECT_PRESENCE = "SELECT 1 FROM entries WHERE key = ?1";
const char* const UPSERT =
    "INSERT INTO entries(key, size, access, value) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET size = excluded.size, access = excluded.access, value = excluded.value";
const char* const INSERT_IF_ABSENT =
    "INSERT INTO entries(key, size, access, value) VALUES(?1, ?2, ?3, ?4) ON CONFLICT(key) DO NOTHING";
const char* const TOUCH = "UPDATE entries SET access = max(access, ?1) WHERE key = ?2";
const char* const REMOVE = "DELETE FROM entries WHERE key = ?1";

}  // namespace

struct StitchCache::Connection {
  DatabaseHandle db;
  std::int64_t clock = 0;
  // Statements prepared once per connection, by their text's address;
  // destroyed before the database handle.
  std::unordered_map<const char*, std::unique_ptr<Statement>> statements;

  Reused prepared(const char* sql) {
    auto& statement = statements[sql];
    if (!statement) statement = std::make_unique<Statement>(db.get(), sql);
    return Reused(*statement);
  }

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // Folds the log into the database and truncates it, so that no log of
  // the full allowance (or more, after a failed write) stays on disk.
  ~Connection() {
    statements.clear();
    if (db) sqlite3_exec(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  }

  // Bytes of the database file that the entries take: pages neither on the
  // free list nor part of an empty store (the schema page, one root page
  // per table and index, and the pointer map of incremental vacuum).
  std::int64_t used_bytes() {
    const std::int64_t pages = single_int(db.get(), "PRAGMA page_count");
    const std::int64_t free_pages = single_int(db.get(), "PRAGMA freelist_count");
    const std::int64_t empty_store = single_int(db.get(), "SELECT count(*) FROM sqlite_master WHERE rootpage > 0") + 2;
    return std::max<std::int64_t>(0, pages - free_pages - empty_store) * single_int(db.get(), "PRAGMA page_size");
  }

  // Access stamps increase strictly within the process and follow the wall
  // clock across processes.
  std::int64_t next_stamp() {
    clock = std::max(clock + 1, now_microseconds());
    return clock;
  }

  std::int64_t volume() { return single_int(db.get(), "SELECT value FROM info WHERE name = 'volume'"); }

  // Removes the `excess` bytes' worth of least recently used entries, each
  // counted with `overhead` bytes beside its value.
  void evict_oldest(std::int64_t excess, std::int64_t overhead = 0) {
    std::vector<std::string> victims;
    {
      Statement oldest(db.get(), "SELECT key, size FROM entries ORDER BY access ASC");
      while (excess > 0 && oldest.step()) {
        victims.push_back(oldest.column_text(0));
        excess -= oldest.column_int(1) + overhead;
      }
    }
    for (const std::string& key : victims) {
      Reused remove = prepared(REMOVE);
      remove->bind_text(1, key);
      remove->step();
    }
  }

  // Removes the least recently used entries until the store fits `limit`:
  // the values alone, and the database file with its keys, indexes and
  // partly filled pages beside them (which add half again to small
  // values), leaving room for the log. Free pages go back to the disk.
  void evict(std::uint64_t limit) {
    const auto bound = static_cast<std::int64_t>(std::min<std::uint64_t>(limit, INT64_MAX));
    const std::int64_t volume_now = volume();
    if (volume_now > bound) evict_oldest(volume_now - bound, 0);
    const auto file_bound = static_cast<std::int64_t>(std::min<std::uint64_t>(database_allowance(limit), INT64_MAX));
    // The common case, a file well within its room, costs two lookups.
    const std::int64_t page_size = single_int(db.get(), "PRAGMA page_size");
    if (single_int(db.get(), "PRAGMA page_count") * page_size <= file_bound) return;
    // Removing values worth the excess frees at least that much of the
    // file (each entry takes more than its value); a few rounds cover
    // pages that other entries still share.
    for (int round = 0; round < 8; ++round) {
      const std::int64_t used = used_bytes();
      if (used <= file_bound || volume() == 0) break;
      evict_oldest(used - file_bound, 0);
    }
    if (single_int(db.get(), "PRAGMA freelist_count") > 0) exec(db.get(), "PRAGMA incremental_vacuum");
  }

  // The consistency check: SQLite's own, then the bookkeeping.
  std::vector<std::string> problems() {
    std::vector<std::string> found;
    Statement quick(db.get(), "PRAGMA quick_check");
    while (quick.step()) {
      std::string row = quick.column_text(0);
      if (row != "ok") found.push_back(row);
    }
    // One pass over the entries for both sums; length() of a blob reads the
    // record header only, not the value.
    Statement sums(db.get(),
                   "SELECT coalesce(sum(size), 0), coalesce(sum(size != length(value)), 0) FROM entries");
    const bool summed = sums.step();
    const std::int64_t total = summed ? sums.column_int(0) : 0;
    const std::int64_t wrong_sizes = summed ? sums.column_int(1) : 0;
    if (total != volume()) found.push_back("the recorded volume differs from the sizes of the entries");
    if (wrong_sizes != 0) found.push_back("entries whose recorded size differs from their value");
    return found;
  }

  void clear() {
    Transaction transaction(db.get());
    exec(db.get(), "DELETE FROM entries; UPDATE info SET value = 0 WHERE name = 'volume';");
    transaction.commit();
  }
};

StitchCache::StitchCache(fs::path directory, std::uint64_t size_limit)
    : directory_(std::move(directory)), size_limit_(size_limit) {
  if (size_limit_ > 0) {
    std::lock_guard lock(mutex_);
    ensure_open_locked();
  }
}

StitchCache::~StitchCache() {
  try {
    flush();
  } catch (...) {
    // Nothing may leave a destructor; the batch is only lost time.
  }
}

fs::path StitchCache::database_path() const { return directory_ / DATABASE_NAME; }

void StitchCache::connect_locked() {
  connection_.reset();
  fs::create_directories(directory_);
  // A FIFO or device in place of the files would block SQLite's first read.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::path file = database_path();
    file += suffix;
    if (is_unusual_file(file)) throw SqliteError(SQLITE_CANTOPEN, file.string() + " is not a regular file");
  }
  sqlite3* raw = nullptr;
  const std::string path = database_path().string();
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  DatabaseHandle db(raw);
  if (rc != SQLITE_OK) raise(raw, rc, "open " + path);
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), BUSY_TIMEOUT_MS);

  // The first statements that read the file: garbage shows up here.
  const std::int64_t layout = single_int(db.get(), "PRAGMA user_version");
  if (layout != 0 && layout != SCHEMA_VERSION) {
    throw SqliteError(SQLITE_NOTADB, "the cache file has an unknown layout " + std::to_string(layout));
  }
  // Freed pages can go back to the disk (incremental vacuum); a new file
  // takes the setting at once, an older one needs one full vacuum.
  if (single_int(db.get(), "PRAGMA auto_vacuum") != 2) {
    exec(db.get(), "PRAGMA auto_vacuum = INCREMENTAL");
    try {
      if (single_int(db.get(), "PRAGMA page_count") > 0) exec(db.get(), "VACUUM");
    } catch (const SqliteError& error) {
      // Another process reading the store: the next opening tries again.
      if (error.damaged()) throw;
    }
  }
  exec(db.get(), "PRAGMA journal_mode = WAL");
  exec(db.get(), "PRAGMA synchronous = NORMAL");
  // Reads through a memory map instead of one system call per page: an
  // export reads every element's entry, and the opening check the whole file.
  exec(db.get(), ("PRAGMA mmap_size = " + std::to_string(MEMORY_MAP_BYTES)).c_str());
  apply_log_limits(db.get(), size_limit_);
  {
    Transaction transaction(db.get());
    exec(db.get(), SCHEMA);
    exec(db.get(), ("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION)).c_str());
    transaction.commit();
  }
  auto connection = std::make_unique<Connection>();
  connection->db = std::move(db);
  connection->clock = single_int(connection->db.get(), "SELECT coalesce(max(access), 0) FROM entries");
  connection_ = std::move(connection);
}

void StitchCache::recreate_locked() {
  connection_.reset();
  std::error_code ignored;
  const fs::path db = database_path();
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::path file = db;
    file += suffix;
    fs::remove(file, ignored);
  }
}

void StitchCache::open_locked() {
  for (int attempt = 0;; ++attempt) {
    try {
      if (attempt > 0) recreate_locked();
      connect_locked();
      Connection& c = *connection_;
      {
        Transaction transaction(c.db.get());
        c.evict(size_limit_);
        transaction.commit();
      }
      std::vector<std::string> problems = c.problems();
      if (!problems.empty()) {
        last_error_ = "cleared a cache with problems: " + problems.front();
        c.clear();
      }
      return;
    } catch (const SqliteError& error) {
      connection_.reset();
      if (!error.damaged() || attempt > 0) throw;
      last_error_ = std::string("recreated a damaged cache: ") + error.what();
    }
  }
}

bool StitchCache::ensure_open_locked() {
  if (connection_) return true;
  if (unavailable_) return false;
  try {
    open_locked();
    return true;
  } catch (const std::exception& error) {
    last_error_ = error.what();
    unavailable_ = true;
    return false;
  }
}

template <class Result, class Operation>
Result StitchCache::guarded(bool needs_enabled, Result failed, Operation operation) {
  std::lock_guard lock(mutex_);
  if (needs_enabled && size_limit_ == 0) return failed;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!ensure_open_locked()) return failed;
    try {
      return operation(*connection_);
    } catch (const SqliteError& error) {
      last_error_ = error.what();
      if (error.disk_failed()) {
        // A full disk: the program goes on without the cache for the rest
        // of the run; closing truncates the log that the write grew.
        connection_.reset();
        unavailable_ = true;
        return failed;
      }
      // The file went bad while in use (another process, a disk fault):
      // start over with an empty store once.
      if (!error.damaged()) return failed;
      recreate_locked();
    } catch (const std::exception& error) {
      last_error_ = error.what();
      return failed;
    }
  }
  return failed;
}

bool StitchCache::flush_due() const {
  // A batch also never takes more than a quarter of the store, so that
  // the eviction after it keeps most of what was there.
  const std::uint64_t batch_bytes = std::min({MAX_BATCH_BYTES, wal_allowance(size_limit_) / 2, size_limit_ / 4});
  return pending_bytes_ >= batch_bytes || pending_.size() + touched_.size() >= MAX_BATCH_ENTRIES;
}

void StitchCache::drop_pending_locked() {
  pending_.clear();
  touched_.clear();
  pending_bytes_ = 0;
}

// One transaction for the whole batch, then one eviction. The batch leaves
// memory first: a failure drops it rather than retrying it forever.
void StitchCache::flush_locked(Connection& c) {
  if (pending_.empty() && touched_.empty()) return;
  auto values = std::move(pending_);
  auto stamps = std::move(touched_);
  drop_pending_locked();
  Transaction transaction(c.db.get());
  for (const auto& [key, entry] : values) {
    Reused upsert = c.prepared(entry.keep_stored ? INSERT_IF_ABSENT : UPSERT);
    upsert->bind_text(1, key)
        .bind_int(2, static_cast<std::int64_t>(entry.value.size()))
        .bind_int(3, entry.stamp)
        .bind_blob(4, entry.value);
    upsert->step();
  }
  for (const auto& [key, stamp] : stamps) {
    Reused touch = c.prepared(TOUCH);
    touch->bind_int(1, stamp).bind_text(2, key);
    touch->step();
  }
  c.evict(size_limit_);
  transaction.commit();
}

bool StitchCache::flush() {
  {
    std::lock_guard lock(mutex_);
    if (pending_.empty() && touched_.empty()) return true;
  }
  return guarded(false, false, [&](Connection& c) {
    flush_locked(c);
    return true;
  });
}

std::optional<std::string> StitchCache::get(std::string_view key) {
  return guarded(true, std::optional<std::string>(), [&](Connection& c) -> std::optional<std::string> {
    const std::string name(key);
    if (auto held = pending_.find(name); held != pending_.end()) {
      held->second.stamp = c.next_stamp();
      return held->second.value;
    }
    std::optional<std::string> value;
    {
      Reused select = c.prepared(SELECT_VALUE);
      select->bind_text(1, key);
      if (!select->step()) return std::nullopt;
      value = select->column_bytes(0);
    }
    // The new access stamp goes with the next batch.
    touched_[name] = c.next_stamp();
    if (flush_due()) {
      try {
        flush_locked(c);
      } catch (const SqliteError& error) {
        // A busy store still serves the value; the batch is dropped.
        if (error.damaged() || error.disk_failed()) throw;
        last_error_ = error.what();
      }
    }
    return value;
  });
}

bool StitchCache::set(std::string_view key, std::string_view value) { return hold(key, value, false); }

bool StitchCache::set_if_absent(std::string_view key, std::string_view value) { return hold(key, value, true); }

bool StitchCache::hold(std::string_view key, std::string_view value, bool keep_stored) {
  return guarded(true, false, [&](Connection& c) {
    if (value.size() > size_limit_) return false;
    std::string name(key);
    // Held back, or read from the store in this run: present already.
    if (keep_stored && (pending_.count(name) != 0 || touched_.count(name) != 0)) return true;
    touched_.erase(name);
    auto [held, added] = pending_.try_emplace(std::move(name));
    if (!added) pending_bytes_ -= held->second.value.size();
    held->second.value.assign(value);
    held->second.stamp = c.next_stamp();
    held->second.keep_stored = keep_stored;
    pending_bytes_ += value.size();
    if (flush_due()) flush_locked(c);
    return true;
  });
}

bool StitchCache::contains(std::string_view key) {
  return guarded(true, false, [&](Connection& c) {
    if (pending_.count(std::string(key)) != 0) return true;
    Reused select = c.prepared(SELECT_PRESENCE);
    select->bind_text(1, key);
    return select->step();
  });
}

bool StitchCache::erase(std::string_view key) {
  return guarded(false, false, [&](Connection& c) {
    const std::string name(key);
    bool held = false;
    if (auto found = pending_.find(name); found != pending_.end()) {
      pending_bytes_ -= found->second.value.size();
      pending_.erase(found);
      held = true;
    }
    touched_.erase(name);
    Reused remove = c.prepared(REMOVE);
    remove->bind_text(1, key);
    remove->step();
    return sqlite3_changes(c.db.get()) > 0 || held;
  });
}

bool StitchCache::clear() {
  {
    std::lock_guard lock(mutex_);
    drop_pending_locked();
  }
  return guarded(false, false, [&](Connection& c) {
    drop_pending_locked();
    c.clear();
    // Gives the space back to the disk; another process reading the store
    // can make this fail, which only leaves the file larger.
    sqlite3_exec(c.db.get(), "VACUUM", nullptr, nullptr, nullptr);
    return true;
  });
}

void StitchCache::set_size_limit(std::uint64_t bytes) {
  bool open;
  {
    std::lock_guard lock(mutex_);
    size_limit_ = bytes;
    open = connection_ != nullptr;
  }
  if (bytes == 0 && !open) return;
  guarded(false, false, [&](Connection& c) {
    flush_locked(c);
    apply_log_limits(c.db.get(), bytes);
    Transaction transaction(c.db.get());
    c.evict(bytes);
    transaction.commit();
    return true;
  });
}

std::uint64_t StitchCache::size_limit() const {
  std::lock_guard lock(mutex_);
  return size_limit_;
}

std::uint64_t StitchCache::volume() {
  return guarded(false, std::uint64_t{0},
                 [&](Connection& c) {
                   flush_locked(c);
                   return static_cast<std::uint64_t>(std::max<std::int64_t>(0, c.volume()));
                 });
}

std::size_t StitchCache::count() {
  return guarded(false, std::size_t{0}, [&](Connection& c) {
    flush_locked(c);
    return static_cast<std::size_t>(single_int(c.db.get(), "SELECT count(*) FROM entries"));
  });
}

std::vector<std::string> StitchCache::check() {
  std::vector<std::string> unavailable{"the cache database cannot be opened"};
  return guarded(false, unavailable, [&](Connection& c) {
    flush_locked(c);
    return c.problems();
  });
}

std::string StitchCache::last_error() const {
  std::lock_guard lock(mutex_);
  return last_error_;
}

void StitchCache::close() {
  flush();
  std::lock_guard lock(mutex_);
  drop_pending_locked();
  connection_.reset();
  unavailable_ = false;
}

std::uint64_t stitch_cache_size_limit() {
  const double megabytes = global_settings().get<double>("cache_size", 100.0);
  if (!(megabytes > 0)) return 0;
  // A hand-edited absurd size must not overflow; a petabyte is no limit.
  return static_cast<std::uint64_t>(std::min(megabytes, 1e9) * 1024.0 * 1024.0);
}

bool is_cache_disabled() { return stitch_cache_size_limit() == 0; }

StitchCache& get_stitch_plan_cache() {
  static StitchCache cache(get_user_dir() / "cache" / "stitch_plan", stitch_cache_size_limit());
  return cache;
}

}  // namespace velunda
