#include "platform/sqlite/sqlite_store.h"

#include <sqlite3.h>
#include <sys/mman.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/services/log.h"
#include "platform/sqlite/sqlite_statement.h"
#include "platform/sqlite/sqlite_writer.h"

namespace keldrim {
namespace {

namespace fs = std::filesystem;

// Files SQLite keeps beside a database; they belong to it and move with it.
constexpr const char* kSideFileSuffixes[] = {"-journal", "-wal", "-shm"};

// Unreadable: the file is at fault (damaged, or not a store of ours) and goes aside.
// Unavailable: it cannot be used at all. ReadOnly: it reads but cannot be written.
enum class OpenStatus { Ok, Unreadable, Unavailable, ReadOnly };

// Shown on the panel whenever the history lives in memory only.
constexpr const char* kNotSavedNotice = "History is not saved: the store cannot be written";

// A kv table the store can use: a key column under a unique index of its own (a table
// without one gains a row per save and reads back the oldest) and a value column.
constexpr const char* kSchemaCheck =
    "SELECT (SELECT count(*) FROM pragma_table_info('kv') WHERE name IN ('key', 'value')) = 2"
    " AND EXISTS (SELECT 1 FROM pragma_index_list('kv') AS l"
    "   WHERE l.\"unique\" = 1 AND l.partial = 0"
    "   AND (SELECT count(*) FROM pragma_index_info(l.name)) = 1"
    "   AND (SELECT name FROM pragma_index_info(l.name)) = 'key')";

// Every row of the kv table (none when there is no such table).
MemoryStore::Values ReadValues(sqlite3* db) {
  MemoryStore::Values values;
  Statement all;
  if (sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &all.handle, nullptr) != SQLITE_OK)
    return values;
  while (sqlite3_step(all.handle) == SQLITE_ROW)
    values.insert_or_assign(ColumnText(all.handle, 0), ColumnText(all.handle, 1));
  return values;
}

// A copy of a value for the writer's thread. A long one (a history of tens of megabytes) is
// copied into memory mapped with huge pages where the system allows them: faulting in a
// fresh buffer a small page at a time costs more than the copy itself.
class ValueCopy {
 public:
  explicit ValueCopy(std::string_view value) : size_(value.size()) {
    constexpr std::size_t kHuge = 2u << 20;
    if (size_ >= 4 * kHuge) {
      mapped_ = (size_ + kHuge - 1) / kHuge * kHuge;
      void* at =
          ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (at != MAP_FAILED) {
        ::madvise(at, mapped_, MADV_HUGEPAGE);  // a hint; small pages otherwise
        data_ = static_cast<char*>(at);
        std::memcpy(data_, value.data(), size_);
        return;
      }
      mapped_ = 0;
    }
    small_.assign(value);
  }
  ~ValueCopy() {
    if (mapped_ != 0) ::munmap(data_, mapped_);
  }
  ValueCopy(const ValueCopy&) = delete;
  ValueCopy& operator=(const ValueCopy&) = delete;
  std::string_view View() const {
    return mapped_ != 0 ? std::string_view(data_, size_) : std::string_view(small_);
  }

 private:
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
  char* data_ = nullptr;
  std::string small_;
};

bool IsUnreadable(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

class SqliteStore final : public KeyValueStore {
 public:
  ~SqliteStore() override {
    for (sqlite3_stmt* statement : {select_, upsert_, begin_, commit_, rollback_}) {
      sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db_);
  }
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  // Opens the file; on failure `reason` says why and the status whether the file itself is
  // at fault (Unreadable) or only could not be used (Unavailable).
  static std::pair<std::unique_ptr<SqliteStore>, OpenStatus> Open(
      const fs::path& file, std::chrono::milliseconds busyTimeout, SqliteWriter* writer,
      std::string& reason) {
    std::unique_ptr<SqliteStore> store(new SqliteStore(file, busyTimeout, writer));
    OpenStatus status = store->Init(reason);
    if (status != OpenStatus::Ok && status != OpenStatus::ReadOnly) store.reset();
    return {std::move(store), status};
  }

  std::string GetString(std::string_view key, std::string_view fallback) override {
    if (writer_ != nullptr) writer_->Flush();  // a value queued is read back
    ResetOnExit reset(select_);
    int code = BindText(select_, 1, key);
    if (code == SQLITE_OK) code = sqlite3_step(select_);
    if (code == SQLITE_ROW) return ColumnText(select_, 0);
    if (code != SQLITE_DONE) {
      Log::Warning("store " + file_.string() + ": reading \"" + std::string(key) + "\" failed (" +
                   sqlite3_errmsg(db_) + "); using the default value");
    }
    return std::string(fallback);
  }

  bool SetString(std::string_view key, std::string_view value) override {
    if (writer_ != nullptr) {
      // The copy is all the frame pays; the thread writes it with the frame's other writes.
      writer_->Queue(
          "writing \"" + std::string(key) + "\"",
          [key = std::string(key), copy = std::make_shared<const ValueCopy>(value)](sqlite3* db) {
            return Upsert(db, key, copy->View());
          },
          key.size() + value.size());
      return true;
    }
    if (Write(key, value)) return true;
    Log::Warning("store " + file_.string() + ": writing \"" + std::string(key) + "\" failed (" +
                 sqlite3_errmsg(db_) + "); the value was not saved");
    if (sqlite3_get_autocommit(db_) == 0) {
      ResetOnExit reset(rollback_);
      sqlite3_step(rollback_);
    }
    return false;
  }

  std::string Notice() const override {
    return writer_ != nullptr ? writer_->Notice() : std::string();
  }

  // One upsert on `db`, inside the caller's transaction.
  static bool Upsert(sqlite3* db, std::string_view key, std::string_view value) {
    Statement upsert;
    return sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv(key, value) VALUES(?1, ?2)", -1,
                              &upsert.handle, nullptr) == SQLITE_OK &&
           BindText(upsert.handle, 1, key) == SQLITE_OK &&
           BindText(upsert.handle, 2, value) == SQLITE_OK &&
           sqlite3_step(upsert.handle) == SQLITE_DONE;
  }

 private:
  SqliteStore(fs::path file, std::chrono::milliseconds busyTimeout, SqliteWriter* writer)
      : file_(std::move(file)), busyTimeout_(busyTimeout), writer_(writer) {}

  OpenStatus Init(std::string& reason) {
    int code =
        sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) return Fail(code, reason);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout_.count()));
    // SQLite reads the file only now: a file that is no database fails here.
    code = sqlite3_exec(db_,
                        "PRAGMA synchronous=FULL;"
                        "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);",
                        nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return Fail(code, reason);
    if (OpenStatus status = QuickCheck(reason); status != OpenStatus::Ok) return status;
    if (OpenStatus status = SchemaCheck(reason); status != OpenStatus::Ok) return status;
    struct Prepared {
      sqlite3_stmt** statement;
      const char* sql;
    };
    for (auto [statement, sql] : {
             Prepared{&select_, "SELECT value FROM kv WHERE key = ?1"},
             Prepared{&upsert_, "INSERT OR REPLACE INTO kv(key, value) VALUES(?1, ?2)"},
             Prepared{&begin_, "BEGIN IMMEDIATE"},
             Prepared{&commit_, "COMMIT"},
             Prepared{&rollback_, "ROLLBACK"},
         }) {
      code = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
      if (code != SQLITE_OK) {
        // A kv table of another shape makes the file as unusable as a damaged one.
        if ((code & 0xff) == SQLITE_ERROR) {
          reason = std::string("unexpected schema: ") + sqlite3_errmsg(db_);
          return OpenStatus::Unreadable;
        }
        return Fail(code, reason);
      }
    }
    return WriteCheck(reason);
  }

  OpenStatus SchemaCheck(std::string& reason) {
    Statement check;
    int code = sqlite3_prepare_v2(db_, kSchemaCheck, -1, &check.handle, nullptr);
    if (code == SQLITE_OK) code = sqlite3_step(check.handle);
    if (code != SQLITE_ROW) return Fail(code, reason);
    if (sqlite3_column_int(check.handle, 0) == 1) return OpenStatus::Ok;
    reason = "its kv table has no unique key column and value column";
    return OpenStatus::Unreadable;
  }

  // A write in a transaction that is rolled back: a store that cannot be written is found
  // now, not at the first save, when that session would already be lost.
  OpenStatus WriteCheck(std::string& reason) {
    int code = SQLITE_OK;
    {
      ResetOnExit reset(begin_);
      code = sqlite3_step(begin_);
    }
    if (code == SQLITE_DONE) {
      ResetOnExit reset(upsert_);
      BindText(upsert_, 1, "keldrim write check");
      BindText(upsert_, 2, "");
      code = sqlite3_step(upsert_);
    }
    std::string message = sqlite3_errmsg(db_);
    if (sqlite3_get_autocommit(db_) == 0) {
      ResetOnExit reset(rollback_);
      sqlite3_step(rollback_);
    }
    if (code == SQLITE_DONE || (code & 0xff) == SQLITE_BUSY)
      return OpenStatus::Ok;  // busy: another copy of the app writes; ours will wait
    reason = message;
    // A row the table refuses (a column of its own without a default) is a foreign schema.
    if ((code & 0xff) == SQLITE_CONSTRAINT) return OpenStatus::Unreadable;
    return OpenStatus::ReadOnly;
  }

 public:
  // Every row, for the memory copy of a store that cannot be written.
  MemoryStore::Values ReadAll() { return ReadValues(db_); }

 private:
  // Damage past the header shows only when the damaged pages are read.
  OpenStatus QuickCheck(std::string& reason) {
    Statement check;
    int code = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check.handle, nullptr);
    if (code == SQLITE_OK) code = sqlite3_step(check.handle);
    if (code == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.handle, 0));
      std::string result = text != nullptr ? text : "";
      if (result == "ok") return OpenStatus::Ok;
      reason = "integrity check: " + result;
      return OpenStatus::Unreadable;
    }
    return Fail(code, reason);
  }

  OpenStatus Fail(int code, std::string& reason) {
    reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    return IsUnreadable(code) ? OpenStatus::Unreadable : OpenStatus::Unavailable;
  }

  bool Write(std::string_view key, std::string_view value) {
    {
      ResetOnExit reset(begin_);
      if (sqlite3_step(begin_) != SQLITE_DONE) return false;
    }
    {
      ResetOnExit reset(upsert_);
      if (BindText(upsert_, 1, key) != SQLITE_OK || BindText(upsert_, 2, value) != SQLITE_OK ||
          sqlite3_step(upsert_) != SQLITE_DONE) {
        return false;
      }
    }
    ResetOnExit reset(commit_);
    return sqlite3_step(commit_) == SQLITE_DONE;
  }

  fs::path file_;
  std::chrono::milliseconds busyTimeout_;
  SqliteWriter* writer_ = nullptr;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
};

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "unknown-time";
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  }
  return text;
}

// False for a non-empty regular file that lacks the SQLite header. Such a file is set aside
// before SQLite opens it, since SQLite would delete or replay a journal lying beside it.
bool HeaderAllowsOpening(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(file, error) || fs::file_size(file, error) == 0 || error) return true;
  static constexpr char kHeader[] = "SQLite format 3";  // with its terminating NUL: 16 bytes
  char bytes[sizeof kHeader] = {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return true;  // unreadable for another reason; SQLite reports it
  in.read(bytes, sizeof bytes);
  return in.gcount() == sizeof bytes && std::memcmp(bytes, kHeader, sizeof bytes) == 0;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// A name for the moved-aside file that neither it nor its side files have yet.
fs::path AsideName(const fs::path& file) {
  std::string base = file.string() + ".corrupt-" + Timestamp();
  for (int attempt = 1;; ++attempt) {
    std::string candidate = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    bool taken = Exists(candidate);
    for (const char* suffix : kSideFileSuffixes) taken = taken || Exists(candidate + suffix);
    if (!taken) return candidate;
  }
}

// Renames the file and its side files (a stale journal must not be replayed into the fresh
// store). Renaming never copies, so the bytes stay exactly as they were.
std::optional<fs::path> MoveAside(const fs::path& file, std::string& error) {
  fs::path aside = AsideName(file);
  std::error_code code;
  fs::rename(file, aside, code);
  if (code) {
    error = code.message();
    return std::nullopt;
  }
  for (const char* suffix : kSideFileSuffixes) {
    fs::path side = file.string() + suffix;
    if (!Exists(side)) continue;
    fs::rename(side, aside.string() + suffix, code);
    if (code)
      Log::Warning("store: cannot move " + side.string() + " aside (" + code.message() + ")");
  }
  return aside;
}

std::unique_ptr<KeyValueStore> MemoryFallback(const fs::path& file, const std::string& why) {
  Log::Warning("store " + file.string() + ": " + why + "; values are kept in memory only");
  return std::make_unique<MemoryStore>(MemoryStore::Values{}, kNotSavedNotice);
}

// A URI that names `file` for SQLite, every character outside the unreserved ones escaped.
std::string FileUri(const fs::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (char c : file.string()) {
    auto byte = static_cast<unsigned char>(c);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xf];
    }
  }
  return uri;
}

sqlite3* TryReading(const std::string& name, int flags, std::string& error,
                    int* failure = nullptr) {
  sqlite3* db = nullptr;
  int code = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  // Another connection writing the file makes a reader wait a little, not fail.
  if (code == SQLITE_OK) sqlite3_busy_timeout(db, 2000);
  // The file is read only now: a database that cannot be read fails here.
  if (code == SQLITE_OK)
    code = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  if (code == SQLITE_OK) return db;
  error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  if (failure) *failure = db != nullptr ? sqlite3_errcode(db) : code;
  sqlite3_close_v2(db);
  return nullptr;
}

// The values of `file` read without writing anything; nothing with `error` set when it
// cannot be read.
std::optional<MemoryStore::Values> ReadValues(const fs::path& file, std::string& error) {
  sqlite3* db = OpenSqliteForReading(file, error);
  if (db == nullptr) return std::nullopt;
  MemoryStore::Values values = ReadValues(db);
  sqlite3_close_v2(db);
  return values;
}

}  // namespace

sqlite3* OpenSqliteForReading(const fs::path& file, std::string& error) {
  std::error_code code;
  if (!fs::is_regular_file(file, code)) {
    error = "no such file";
    return nullptr;
  }
  int failure = SQLITE_OK;
  if (sqlite3* db = TryReading(file.string(), SQLITE_OPEN_READONLY, error, &failure)) return db;
  // A file busy with another writer is not read as if it never changed: that reading
  // would never see the writer's later commits.
  if (failure == SQLITE_BUSY || failure == SQLITE_LOCKED) return nullptr;
  // SQLite could not make the index of its log beside the file (a full disk, a folder that
  // cannot be written). Without a log there is nothing but the file to read.
  std::uintmax_t log = fs::file_size(file.string() + "-wal", code);
  if (!code && log > 0) return nullptr;
  return TryReading(FileUri(file) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, error);
}

std::unique_ptr<KeyValueStore> OpenSqliteStore(const fs::path& file,
                                               std::chrono::milliseconds busyTimeout) {
  SqliteOpenOptions options;
  options.busyTimeout = busyTimeout;
  return OpenSqliteStore(file, options);
}

std::unique_ptr<KeyValueStore> OpenSqliteStore(const fs::path& file,
                                               const SqliteOpenOptions& options) {
  if (options.readOnly) {
    std::string error;
    std::optional<MemoryStore::Values> values = ReadValues(file, error);
    Log::Warning("store " + file.string() + ": opened for reading only" +
                 (values ? "" : " but cannot be read (" + error + ")") + "; nothing is saved");
    return std::make_unique<MemoryStore>(values.value_or(MemoryStore::Values{}),
                                         options.readOnlyNotice);
  }
  if (file.empty()) return MemoryFallback(file, "no file name given");
  if (file.has_parent_path()) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) {
      return MemoryFallback(file, "cannot create folder " + file.parent_path().string() + " (" +
                                      error.message() + ")");
    }
  }

  std::string reason = "file is not a database";
  std::unique_ptr<SqliteStore> store;
  OpenStatus status = OpenStatus::Unreadable;
  if (HeaderAllowsOpening(file)) {
    std::tie(store, status) = SqliteStore::Open(file, options.busyTimeout, options.writer, reason);
    if (status == OpenStatus::Ok) return store;
    if (status == OpenStatus::ReadOnly) {
      // What it holds is shown; what this run adds stays in memory.
      Log::Warning("store " + file.string() + " cannot be written (" + reason +
                   "); its values are kept in memory for this run and nothing is saved");
      return std::make_unique<MemoryStore>(store->ReadAll(), kNotSavedNotice);
    }
  }
  if (status == OpenStatus::Unavailable) {
    // The file may be whole but SQLite cannot use it for writing (a full disk leaves no
    // room for its side files): its values are read as they are, not shown as none.
    std::string error;
    std::optional<MemoryStore::Values> values = ReadValues(file, error);
    if (!values) return MemoryFallback(file, "cannot open (" + reason + ")");
    Log::Warning("store " + file.string() + " cannot be opened for writing (" + reason +
                 "); its values are kept in memory for this run and nothing is saved");
    return std::make_unique<MemoryStore>(std::move(*values), kNotSavedNotice);
  }

  std::string moveError;
  std::optional<fs::path> aside = MoveAside(file, moveError);
  if (!aside) {
    return MemoryFallback(file, "the file is unreadable (" + reason +
                                    ") and could not be moved aside (" + moveError + ")");
  }
  Log::Warning("store " + file.string() + " is unreadable (" + reason + "); moved it to " +
               aside->string() + " and started an empty store");
  std::string freshReason;
  auto [fresh, freshStatus] =
      SqliteStore::Open(file, options.busyTimeout, options.writer, freshReason);
  if (freshStatus == OpenStatus::Ok) return std::move(fresh);
  return MemoryFallback(file, "cannot create a fresh store (" + freshReason + ")");
}

}  // namespace keldrim
