#include "platform/sqlite/sqlite_archive.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "platform/services/log.h"
#include "platform/sqlite/sqlite_statement.h"
#include "platform/sqlite/sqlite_writer.h"

namespace keldrim {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotSavedNotice = "Archive is not saved: the store cannot be written";

// Rows erased per Tidy(): a few milliseconds at most, one sync.
constexpr int kTidyRows = 200;

// The seed is kept as decimal text: SQLite integers stop at 2^63 - 1. A clear records the
// last id it covers in archive_cut and every read skips those rows at once; Tidy() then
// erases them a slice at a time (secure delete overwrites every freed page, which for a
// large archive takes far longer than a frame). AUTOINCREMENT keeps new ids above the cut.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS archive("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " period INTEGER NOT NULL,"
    " kind TEXT NOT NULL,"
    " word TEXT NOT NULL,"
    " session TEXT NOT NULL,"
    " location TEXT NOT NULL,"
    " date TEXT NOT NULL,"
    " time TEXT NOT NULL,"
    " utc_ms INTEGER NOT NULL,"
    " seed TEXT,"
    " record TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS archive_period ON archive(period);"
    "CREATE TABLE IF NOT EXISTS archive_cut(one INTEGER PRIMARY KEY CHECK(one = 1),"
    " through INTEGER NOT NULL);";

#define KELDRIM_ARCHIVE_LIVE "id > (SELECT coalesce(max(through), 0) FROM archive_cut)"

constexpr const char* kColumns =
    "id, period, kind, word, session, location, date, time, utc_ms, seed, record";

// The head of a period is its power-on record, else its first record.
constexpr const char* kPeriods =
    "WITH p AS (SELECT period, sum(kind = 'word') AS words, max(kind = 'power-off') AS done,"
    " max(utc_ms) AS last, coalesce(min(CASE WHEN kind = 'power-on' THEN id END), min(id)) AS head"
    " FROM archive WHERE " KELDRIM_ARCHIVE_LIVE
    " GROUP BY period)"
    " SELECT p.period, a.session, a.location, a.date, a.time, a.utc_ms, p.last, p.words, p.done"
    " FROM p JOIN archive a ON a.id = p.head ORDER BY p.period DESC";

const std::string kInsert = std::string("INSERT INTO archive(") + kColumns +
                            ") VALUES(NULL, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
constexpr const char* kClear =
    "INSERT OR REPLACE INTO archive_cut(one, through) SELECT 1, coalesce(max(id), 0) FROM archive";
const std::string kTidy =
    "DELETE FROM archive WHERE id IN (SELECT id FROM archive WHERE id <= "
    "(SELECT coalesce(max(through), 0) FROM archive_cut) ORDER BY id LIMIT " +
    std::to_string(kTidyRows) + ")";

// Binds a record's fields to the insert statement.
bool BindRecord(sqlite3_stmt* insert, const ArchiveRecord& r, const std::string& seed) {
  return sqlite3_bind_int64(insert, 1, r.period) == SQLITE_OK &&
         BindText(insert, 2, RecordKindName(r.kind)) == SQLITE_OK &&
         BindText(insert, 3, r.word) == SQLITE_OK && BindText(insert, 4, r.session) == SQLITE_OK &&
         BindText(insert, 5, r.location) == SQLITE_OK && BindText(insert, 6, r.date) == SQLITE_OK &&
         BindText(insert, 7, r.time) == SQLITE_OK &&
         sqlite3_bind_int64(insert, 8, r.utcMillis) == SQLITE_OK &&
         (r.seed ? BindText(insert, 9, seed) : sqlite3_bind_null(insert, 9)) == SQLITE_OK &&
         BindText(insert, 10, r.text) == SQLITE_OK;
}

// One statement run to its end on `db`, inside the caller's transaction.
bool RunOnce(sqlite3* db, const std::string& sql, const ArchiveRecord* record = nullptr) {
  sqlite3_stmt* statement = nullptr;
  bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK;
  std::string seed = record && record->seed ? std::to_string(*record->seed) : std::string();
  if (ok && record) ok = BindRecord(statement, *record, seed);
  ok = ok && sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_finalize(statement);
  return ok;
}

std::optional<std::uint64_t> SeedColumn(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  std::string text = ColumnText(statement, column);
  std::uint64_t seed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return seed;
}

class SqliteArchive final : public SessionArchive {
 public:
  SqliteArchive(fs::path file, SqliteWriter* writer) : file_(std::move(file)), writer_(writer) {}
  ~SqliteArchive() override {
    for (sqlite3_stmt* s :
         {insert_, begin_, commit_, rollback_, clear_, tidy_, last_, all_, one_, periods_})
      sqlite3_finalize(s);
    sqlite3_close_v2(db_);
  }
  SqliteArchive(const SqliteArchive&) = delete;
  SqliteArchive& operator=(const SqliteArchive&) = delete;

  // Empty on success, else what failed.
  std::string Init(std::chrono::milliseconds busyTimeout) {
    int code =
        sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) return db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout.count()));
    // WAL: a commit appends to the log and syncs it once, so a record costs one sync and
    // readers never wait for the writer.
    if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                     nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
      return sqlite3_errmsg(db_);
    return Prepare(true);
  }

  // Reading only: nothing in the file changes; writes fail with `notice`. Empty on
  // success, else what failed.
  std::string InitReadOnly(std::string notice) {
    std::string error;
    db_ = OpenSqliteForReading(file_, error);
    if (db_ == nullptr) return error;
    readOnly_ = true;
    notice_ = std::move(notice);
    tidying_ = false;
    // A file without the archive's tables holds no records.
    Statement has;
    if (sqlite3_prepare_v2(db_,
                           "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                           "('archive', 'archive_cut')",
                           -1, &has.handle, nullptr) != SQLITE_OK ||
        sqlite3_step(has.handle) != SQLITE_ROW)
      return sqlite3_errmsg(db_);
    empty_ = sqlite3_column_int(has.handle, 0) == 0;
    return empty_ ? std::string() : Prepare(false);
  }

  std::string Prepare(bool writes) {
    std::string select = std::string("SELECT ") + kColumns + " FROM archive";
    struct Prepared {
      sqlite3_stmt** statement;
      std::string sql;
    };
    std::vector<Prepared> all = {
        Prepared{&last_,
                 "SELECT coalesce(max(period), 0) FROM archive WHERE " KELDRIM_ARCHIVE_LIVE},
        Prepared{&all_, select + " WHERE " KELDRIM_ARCHIVE_LIVE " ORDER BY id"},
        Prepared{&one_, select + " WHERE period = ?1 AND " KELDRIM_ARCHIVE_LIVE " ORDER BY id"},
        Prepared{&periods_, kPeriods},
    };
    if (writes) {
      all.insert(all.end(), {
                                Prepared{&insert_, kInsert},
                                Prepared{&begin_, "BEGIN IMMEDIATE"},
                                Prepared{&commit_, "COMMIT"},
                                Prepared{&rollback_, "ROLLBACK"},
                                Prepared{&clear_, kClear},
                                Prepared{&tidy_, kTidy},
                            });
    }
    for (auto& [statement, sql] : all) {
      // An archive table of another shape fails here; it is left as it is.
      if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) !=
          SQLITE_OK)
        return sqlite3_errmsg(db_);
    }
    return {};
  }

  std::string Notice() const override {
    if (!notice_.empty()) return notice_;
    return writer_ != nullptr ? writer_->Notice() : std::string();
  }

  // The highest id in the file, 0 when there is none or it cannot be read.
  std::int64_t MaxId() {
    if (empty_) return 0;
    Statement max;
    if (sqlite3_prepare_v2(db_, "SELECT coalesce(max(id), 0) FROM archive", -1, &max.handle,
                           nullptr) != SQLITE_OK ||
        sqlite3_step(max.handle) != SQLITE_ROW)
      return 0;
    return sqlite3_column_int64(max.handle, 0);
  }

  bool Append(const ArchiveRecord& r) override {
    if (readOnly_) return RefuseWrite();
    if (lastPeriod_) lastPeriod_ = std::max(*lastPeriod_, r.period);
    if (writer_ != nullptr) {
      writer_->Queue(
          "filing a record", [record = r](sqlite3* db) { return RunOnce(db, kInsert, &record); },
          r.text.size() + r.word.size() + r.session.size() + r.location.size() + 64);
      return true;
    }
    if (Insert(r)) return true;
    return Failed("writing a record");
  }

  bool Clear() override {
    if (readOnly_) return RefuseWrite();
    lastPeriod_ = 0;
    if (writer_ != nullptr) {
      writer_->Queue("clearing the archive", [more = tidyMore_](sqlite3* db) {
        more->store(true);  // in order with the slices queued before
        return RunOnce(db, kClear);
      });
      tidyMore_->store(true);
      tidying_ = true;
      return true;
    }
    if (!InTransaction(clear_)) return Failed("clearing");
    tidying_ = true;
    return true;
  }

  void Tidy() override {
    if (!tidying_) return;
    if (writer_ != nullptr) {
      if (!tidyMore_->load()) {
        tidying_ = false;
        return;
      }
      // One slice at a time in the queue; the slice says when nothing is left.
      if (tidyQueued_->exchange(true)) return;
      writer_->Queue("erasing cleared records",
                     [queued = tidyQueued_, more = tidyMore_](sqlite3* db) {
                       queued->store(false);
                       if (!RunOnce(db, kTidy)) return false;
                       if (sqlite3_changes(db) < kTidyRows) more->store(false);
                       return true;
                     });
      return;
    }
    if (!InTransaction(tidy_)) {
      Failed("erasing cleared records");
      tidying_ = false;  // tried again at the next clear or launch
      return;
    }
    if (sqlite3_changes(db_) < kTidyRows) tidying_ = false;
  }

  std::int64_t LastPeriod() override {
    if (lastPeriod_) return *lastPeriod_;
    if (empty_) return 0;
    Flush();
    ResetOnExit reset(last_);
    if (sqlite3_step(last_) == SQLITE_ROW) {
      lastPeriod_ = sqlite3_column_int64(last_, 0);
      return *lastPeriod_;
    }
    Warn("reading the last on-period");
    return 0;
  }

  std::vector<PeriodSummary> Periods() override {
    std::vector<PeriodSummary> out;
    if (empty_) return out;
    Flush();
    ResetOnExit reset(periods_);
    int code;
    while ((code = sqlite3_step(periods_)) == SQLITE_ROW) {
      PeriodSummary s;
      s.period = sqlite3_column_int64(periods_, 0);
      s.session = ColumnText(periods_, 1);
      s.location = ColumnText(periods_, 2);
      s.date = ColumnText(periods_, 3);
      s.time = ColumnText(periods_, 4);
      s.firstUtcMillis = sqlite3_column_int64(periods_, 5);
      s.lastUtcMillis = sqlite3_column_int64(periods_, 6);
      s.words = sqlite3_column_int(periods_, 7);
      s.complete = sqlite3_column_int(periods_, 8) != 0;
      out.push_back(std::move(s));
    }
    if (code != SQLITE_DONE) Warn("listing the on-periods");
    return out;
  }

  std::vector<ArchiveRecord> Records(std::optional<std::int64_t> period) override {
    if (empty_) return {};
    Flush();
    sqlite3_stmt* statement = period ? one_ : all_;
    ResetOnExit reset(statement);
    if (period) sqlite3_bind_int64(statement, 1, *period);
    std::vector<ArchiveRecord> out;
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
      ArchiveRecord r;
      r.id = sqlite3_column_int64(statement, 0);
      r.period = sqlite3_column_int64(statement, 1);
      r.kind = RecordKindFromName(ColumnText(statement, 2)).value_or(RecordKind::Word);
      r.word = ColumnText(statement, 3);
      r.session = ColumnText(statement, 4);
      r.location = ColumnText(statement, 5);
      r.date = ColumnText(statement, 6);
      r.time = ColumnText(statement, 7);
      r.utcMillis = sqlite3_column_int64(statement, 8);
      r.seed = SeedColumn(statement, 9);
      r.text = ColumnText(statement, 10);
      out.push_back(std::move(r));
    }
    if (code != SQLITE_DONE) Warn("reading records");
    return out;
  }

 private:
  bool Step(sqlite3_stmt* statement) {
    ResetOnExit reset(statement);
    return sqlite3_step(statement) == SQLITE_DONE;
  }

  bool Insert(const ArchiveRecord& r) {
    if (!Step(begin_)) return false;
    {
      ResetOnExit reset(insert_);
      std::string seed = r.seed ? std::to_string(*r.seed) : std::string();
      if (!BindRecord(insert_, r, seed) || sqlite3_step(insert_) != SQLITE_DONE) return false;
    }
    return Step(commit_);
  }

  // Reads see what was queued before them.
  void Flush() {
    if (writer_ == nullptr) return;
    writer_->Flush();
  }

  bool RefuseWrite() {
    if (!refused_) Log::Warning("archive " + file_.string() + ": read only; records are not saved");
    refused_ = true;
    return false;
  }

  bool InTransaction(sqlite3_stmt* statement) {
    return Step(begin_) && Step(statement) && Step(commit_);
  }

  bool Failed(const std::string& what) {
    Warn(what);
    if (sqlite3_get_autocommit(db_) == 0) Step(rollback_);
    return false;
  }

  void Warn(const std::string& what) {
    Log::Warning("archive " + file_.string() + ": " + what + " failed (" + sqlite3_errmsg(db_) +
                 ")");
  }

  fs::path file_;
  SqliteWriter* writer_ = nullptr;
  bool readOnly_ = false;
  bool empty_ = false;  // read only, and the file has no archive
  bool refused_ = false;
  std::string notice_;
  std::optional<std::int64_t> lastPeriod_;  // known since the first read, then kept
  // Shared with the writer's queued slices.
  std::shared_ptr<std::atomic<bool>> tidyQueued_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> tidyMore_ = std::make_shared<std::atomic<bool>>(true);
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
  sqlite3_stmt* tidy_ = nullptr;
  bool tidying_ = true;  // rows of an earlier clear may still be in the file
  sqlite3_stmt* last_ = nullptr;
  sqlite3_stmt* all_ = nullptr;
  sqlite3_stmt* one_ = nullptr;
  sqlite3_stmt* periods_ = nullptr;
};

// A file that can be read but not written, with this run's records kept in memory over it:
// the archive browser shows both, the run's after the file's (ids above the file's, periods
// after its last); nothing of the run reaches the file. A clear hides the file's records for
// the run, since it cannot erase them.
class RunOverReadOnlyFile final : public SessionArchive {
 public:
  explicit RunOverReadOnlyFile(std::unique_ptr<SqliteArchive> file)
      : file_(std::move(file)), idBase_(file_->MaxId()) {}

  bool Append(const ArchiveRecord& record) override { return run_.Append(record); }
  bool Clear() override {
    if (!hidden_)
      Log::Warning(
          "archive: the file cannot be written; its records are cleared for this run "
          "only");
    hidden_ = true;
    return run_.Clear();
  }
  std::int64_t LastPeriod() override {
    return std::max(hidden_ ? 0 : file_->LastPeriod(), run_.LastPeriod());
  }
  std::vector<PeriodSummary> Periods() override {
    std::vector<PeriodSummary> out = run_.Periods();  // newer than the file's
    if (!hidden_) {
      std::vector<PeriodSummary> kept = file_->Periods();
      out.insert(out.end(), kept.begin(), kept.end());
    }
    return out;
  }
  std::vector<ArchiveRecord> Records(std::optional<std::int64_t> period) override {
    std::vector<ArchiveRecord> out;
    if (!hidden_) out = file_->Records(period);
    for (ArchiveRecord& r : run_.Records(period)) {
      r.id += idBase_;
      out.push_back(std::move(r));
    }
    return out;
  }
  std::string Notice() const override { return file_->Notice(); }

 private:
  std::unique_ptr<SqliteArchive> file_;
  const std::int64_t idBase_;
  MemoryArchive run_;
  bool hidden_ = false;
};

}  // namespace

std::unique_ptr<SessionArchive> OpenSqliteArchive(const fs::path& file,
                                                  std::chrono::milliseconds busyTimeout) {
  SqliteOpenOptions options;
  options.busyTimeout = busyTimeout;
  return OpenSqliteArchive(file, options);
}

std::unique_ptr<SessionArchive> OpenSqliteArchive(const fs::path& file,
                                                  const SqliteOpenOptions& options) {
  std::string why = "no file name given";
  if (!file.empty() && options.readOnly) {
    auto archive = std::make_unique<SqliteArchive>(file, nullptr);
    why = archive->InitReadOnly(options.readOnlyNotice);
    if (why.empty()) return std::make_unique<RunOverReadOnlyFile>(std::move(archive));
  } else if (!file.empty()) {
    auto archive = std::make_unique<SqliteArchive>(file, options.writer);
    why = archive->Init(options.busyTimeout);
    if (why.empty()) return archive;
    // A whole file that cannot be written to (no room for SQLite's side files, say) is
    // still shown as it is.
    auto reader = std::make_unique<SqliteArchive>(file, nullptr);
    if (std::string error = reader->InitReadOnly(kNotSavedNotice); error.empty()) {
      Log::Warning("archive " + file.string() + ": cannot be written (" + why +
                   "); its records are shown and this run's are kept in memory only");
      return std::make_unique<RunOverReadOnlyFile>(std::move(reader));
    }
  }
  Log::Warning("archive " + file.string() + ": cannot be used (" + why +
               "); records are kept in memory only");
  return std::make_unique<MemoryArchive>(kNotSavedNotice);
}

std::unique_ptr<SessionArchive> OpenSqliteArchiveForReading(const fs::path& file,
                                                            std::string& error) {
  auto archive = std::make_unique<SqliteArchive>(file, nullptr);
  error = archive->InitReadOnly("");
  if (!error.empty()) return nullptr;
  return archive;
}

}  // namespace keldrim
