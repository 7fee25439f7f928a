#include "platform/sqlite/sqlite_archive.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/services/log.h"
#include "platform/sqlite/sqlite_archive_chain.h"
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

// One row per live on-period, kept by triggers as records are filed and cuts are made,
// so that listing periods costs the rows listed, not the records kept. The head of a
// period is its power-on record, else its first record; `records` counts all its records.
constexpr const char* kPeriodTable =
    "CREATE TABLE archive_summary("
    " period INTEGER PRIMARY KEY,"
    " head INTEGER NOT NULL,"
    " head_on INTEGER NOT NULL,"
    " session TEXT NOT NULL,"
    " location TEXT NOT NULL,"
    " date TEXT NOT NULL,"
    " time TEXT NOT NULL,"
    " first_utc INTEGER NOT NULL,"
    " last_utc INTEGER NOT NULL,"
    " words INTEGER NOT NULL,"
    " records INTEGER NOT NULL,"
    " done INTEGER NOT NULL,"
    " on_time TEXT NOT NULL);";

// The first line of a power-off record: the on time as the history gives it.
#define KELDRIM_ON_TIME(record) "substr(" record ", 1, instr(" record " || char(10), char(10)) - 1)"

// The summary of every live period derived from the records `from` (kept as a trigger
// body, so without a WITH clause).
#define KELDRIM_PERIOD_REBUILD(from) \
  "DELETE FROM archive_summary;"                                                                \
  " INSERT INTO archive_summary"                                                                \
  " SELECT p.period, a.id, p.on_head IS NOT NULL, a.session, a.location, a.date, a.time,"      \
  " a.utc_ms, p.last, p.words, p.records, p.done,"                                             \
  " coalesce((SELECT " KELDRIM_ON_TIME("o.record") " FROM archive o WHERE o.id = p.off_id), '')" \
  " FROM (SELECT period, sum(kind = 'word') AS words, count(*) AS records,"                    \
  " max(kind = 'power-off') AS done, max(utc_ms) AS last,"                                     \
  " min(CASE WHEN kind = 'power-on' THEN id END) AS on_head, min(id) AS first_id,"             \
  " min(CASE WHEN kind = 'power-off' THEN id END) AS off_id"                                   \
  " FROM " from " WHERE " KELDRIM_ARCHIVE_LIVE " GROUP BY period) AS p"                      \
  " JOIN archive a ON a.id = coalesce(p.on_head, p.first_id);"

// A cut changes which rows are live: the summary is derived again from the few rows filed
// after the cut, found by their id range (NOT INDEXED: through the period index every row
// of the file would be read).
#define KELDRIM_AFTER_CUT KELDRIM_PERIOD_REBUILD("archive NOT INDEXED")
constexpr const char* kPeriodTriggers =
    "CREATE TRIGGER archive_summary_add AFTER INSERT ON archive BEGIN"
    " INSERT INTO archive_summary VALUES(NEW.period, NEW.id, NEW.kind = 'power-on', NEW.session,"
    " NEW.location, NEW.date, NEW.time, NEW.utc_ms, NEW.utc_ms, NEW.kind = 'word', 1,"
    " NEW.kind = 'power-off',"
    " CASE WHEN NEW.kind = 'power-off' THEN " KELDRIM_ON_TIME("NEW.record") " ELSE '' END)"
    " ON CONFLICT(period) DO UPDATE SET"
    " head = iif(head_on = 0 AND excluded.head_on, excluded.head, head),"
    " session = iif(head_on = 0 AND excluded.head_on, excluded.session, session),"
    " location = iif(head_on = 0 AND excluded.head_on, excluded.location, location),"
    " date = iif(head_on = 0 AND excluded.head_on, excluded.date, date),"
    " time = iif(head_on = 0 AND excluded.head_on, excluded.time, time),"
    " first_utc = iif(head_on = 0 AND excluded.head_on, excluded.first_utc, first_utc),"
    " head_on = max(head_on, excluded.head_on),"
    " last_utc = max(last_utc, excluded.last_utc),"
    " words = words + excluded.words,"
    " records = records + 1,"
    " on_time = iif(done = 0 AND excluded.done, excluded.on_time, on_time),"
    " done = max(done, excluded.done);"
    " END;"
    "CREATE TRIGGER archive_summary_cut AFTER INSERT ON archive_cut BEGIN " KELDRIM_AFTER_CUT
    " END;"
    "CREATE TRIGGER archive_summary_recut AFTER UPDATE ON archive_cut BEGIN " KELDRIM_AFTER_CUT
    " END;";

constexpr const char* kPeriodColumns =
    "SELECT period, session, location, date, time, first_utc, last_utc, words, done, on_time"
    " FROM archive_summary ORDER BY period DESC";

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
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  const char* last = text + sqlite3_column_bytes(statement, column);
  std::uint64_t seed = 0;
  auto [end, ec] = std::from_chars(text, last, seed);
  if (ec != std::errc() || end != last) return std::nullopt;
  return seed;
}

void AssignText(std::string& to, sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  to.assign(text != nullptr ? text : "",
            static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// The columns of kColumns into `r`, reusing its strings.
void ReadRecord(sqlite3_stmt* statement, ArchiveRecord& r) {
  r.id = sqlite3_column_int64(statement, 0);
  r.period = sqlite3_column_int64(statement, 1);
  const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
  r.kind = RecordKindFromName(kind != nullptr ? kind : "").value_or(RecordKind::Word);
  AssignText(r.word, statement, 3);
  AssignText(r.session, statement, 4);
  AssignText(r.location, statement, 5);
  AssignText(r.date, statement, 6);
  AssignText(r.time, statement, 7);
  r.utcMillis = sqlite3_column_int64(statement, 8);
  r.seed = SeedColumn(statement, 9);
  AssignText(r.text, statement, 10);
}

// Reads on a connection of its own, opened at the first call, inside one read transaction
// (WAL: a snapshot that appends on other connections neither change nor wait for).
class SqliteArchiveReader final : public ArchiveReader {
 public:
  SqliteArchiveReader(fs::path file, std::chrono::milliseconds busyTimeout,
                      std::optional<std::int64_t> period)
      : file_(std::move(file)), busyTimeout_(busyTimeout), period_(period) {}
  ~SqliteArchiveReader() override {
    sqlite3_finalize(rows_);
    if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0)
      sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
  }
  SqliteArchiveReader(const SqliteArchiveReader&) = delete;
  SqliteArchiveReader& operator=(const SqliteArchiveReader&) = delete;

  std::int64_t Count() override {
    if (!Begin()) return -1;
    return count_;
  }

  bool Next(ArchiveRecord& record) override {
    if (!Begin() || done_) return false;
    int code = sqlite3_step(rows_);
    if (code == SQLITE_ROW) {
      ReadRecord(rows_, record);
      return true;
    }
    done_ = true;
    if (code != SQLITE_DONE)
      error_ = std::string("reading records failed (") + sqlite3_errmsg(db_) + ")";
    return false;
  }

  std::string Error() const override { return error_; }

 private:
  bool Begin() {
    if (begun_) return error_.empty();
    begun_ = true;
    int code = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (code == SQLITE_OK) sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout_.count()));
    if (code == SQLITE_OK && Query()) return true;
    // No room for SQLite's side files (a full disk): the file is read as it is.
    sqlite3_finalize(rows_);
    rows_ = nullptr;
    sqlite3_close_v2(db_);
    std::string error;
    db_ = OpenSqliteForReading(file_, error);
    if (db_ == nullptr) return Fail(error);
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout_.count()));
    if (!Query()) return Fail(sqlite3_errmsg(db_));
    return true;
  }

  bool Query() {
    std::string select = std::string("SELECT ") + kColumns + " FROM archive WHERE " +
                         (period_ ? "period = ?1 AND " : "") + KELDRIM_ARCHIVE_LIVE " ORDER BY id";
    std::string count = std::string("SELECT coalesce(sum(records), 0) FROM archive_summary") +
                        (period_ ? " WHERE period = ?1" : "");
    // A file read as it is may be of an earlier version, without the summary.
    std::string counted = std::string("SELECT count(*) FROM archive WHERE ") +
                          (period_ ? "period = ?1 AND " : "") + KELDRIM_ARCHIVE_LIVE;
    sqlite3_stmt* counting = nullptr;
    bool ok = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              (sqlite3_prepare_v2(db_, count.c_str(), -1, &counting, nullptr) == SQLITE_OK ||
               sqlite3_prepare_v2(db_, counted.c_str(), -1, &counting, nullptr) == SQLITE_OK) &&
              (!period_ || sqlite3_bind_int64(counting, 1, *period_) == SQLITE_OK) &&
              sqlite3_step(counting) == SQLITE_ROW;
    if (ok) count_ = sqlite3_column_int64(counting, 0);
    sqlite3_finalize(counting);
    ok = ok && sqlite3_prepare_v2(db_, select.c_str(), -1, &rows_, nullptr) == SQLITE_OK &&
         (!period_ || sqlite3_bind_int64(rows_, 1, *period_) == SQLITE_OK);
    if (!ok && sqlite3_get_autocommit(db_) == 0)
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
  }

  bool Fail(const std::string& why) {
    error_ = "cannot read the archive " + file_.string() + " (" + why + ")";
    Log::Warning(error_);
    return false;
  }

  fs::path file_;
  std::chrono::milliseconds busyTimeout_;
  std::optional<std::int64_t> period_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* rows_ = nullptr;
  bool begun_ = false;
  bool done_ = false;
  std::int64_t count_ = 0;
  std::string error_;
};

class SqliteArchive final : public SessionArchive {
 public:
  SqliteArchive(fs::path file, SqliteWriter* writer) : file_(std::move(file)), writer_(writer) {}
  ~SqliteArchive() override {
    for (sqlite3_stmt* s : {insert_, begin_, commit_, rollback_, clear_, tidy_, last_, all_, one_,
                            periods_, count_, page_, older_})
      sqlite3_finalize(s);
    sqlite3_close_v2(db_);
  }
  SqliteArchive(const SqliteArchive&) = delete;
  SqliteArchive& operator=(const SqliteArchive&) = delete;

  // Whether the last failure was another connection holding the file for a moment.
  bool Busy() const {
    if (db_ == nullptr) return false;
    const int code = sqlite3_errcode(db_) & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
  }

  // Empty on success, else what failed.
  std::string Init(std::chrono::milliseconds busyTimeout) {
    busyTimeout_ = busyTimeout;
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
    if (std::string why = KeepPeriodSummary(); !why.empty()) return why;
    if (std::string why = chain_.Init(db_, true); !why.empty()) return why;
    return Prepare(true);
  }

  // Reading only: nothing in the file changes; writes fail with `notice`. A file of an
  // earlier version, without the period summary, has it derived in memory for the run.
  // Empty on success, else what failed.
  std::string InitReadOnly(std::string notice) {
    std::string error;
    db_ = OpenSqliteForReading(file_, error);
    if (db_ == nullptr) return error;
    sqlite3_extended_result_codes(db_, 1);
    readOnly_ = true;
    notice_ = std::move(notice);
    tidying_ = false;
    Statement tables;
    if (sqlite3_prepare_v2(db_,
                           "SELECT sum(name IN ('archive', 'archive_cut')), sum(name = "
                           "'archive_summary') FROM sqlite_schema WHERE type = 'table'",
                           -1, &tables.handle, nullptr) != SQLITE_OK ||
        sqlite3_step(tables.handle) != SQLITE_ROW)
      return sqlite3_errmsg(db_);
    const int archive = sqlite3_column_int(tables.handle, 0);
    const int summary = sqlite3_column_int(tables.handle, 1);
    // A file without the archive's tables holds no records.
    empty_ = archive == 0;
    if (empty_) return {};
    if (summary == 0) {
      std::string sql = std::string("PRAGMA temp_store=MEMORY; CREATE TEMP ") +
                        (kPeriodTable + std::string("CREATE ").size()) +
                        KELDRIM_PERIOD_REBUILD("archive");
      if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db_);
    }
    if (std::string why = chain_.Init(db_, false); !why.empty()) return why;
    return Prepare(false);
  }

  std::string Prepare(bool writes) {
    std::string select = std::string("SELECT ") + kColumns + " FROM archive";
    struct Prepared {
      sqlite3_stmt** statement;
      std::string sql;
    };
    std::vector<Prepared> all = {
        Prepared{&last_, "SELECT coalesce(max(period), 0) FROM archive_summary"},
        Prepared{&all_, select + " WHERE " KELDRIM_ARCHIVE_LIVE " ORDER BY id"},
        Prepared{&one_, select + " WHERE period = ?1 AND " KELDRIM_ARCHIVE_LIVE " ORDER BY id"},
        Prepared{&periods_, kPeriodColumns},
        Prepared{&count_, "SELECT count(*) FROM archive_summary"},
        Prepared{&page_, std::string(kPeriodColumns) + " LIMIT ?1 OFFSET ?2"},
        Prepared{&older_,
                 "SELECT count(*) FROM archive_summary"
                 " WHERE period < ?1 AND date = ?2 AND time = ?3"},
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
    if (writer_ != nullptr) {
      writer_->Queue(
          "filing a record",
          [record = r](sqlite3* db) {
            return RunOnce(db, kInsert, &record) &&
                   SqliteArchiveChain::Link(db, record, sqlite3_last_insert_rowid(db));
          },
          r.text.size() + r.word.size() + r.session.size() + r.location.size() + 64);
      return true;
    }
    if (Insert(r)) return true;
    return Failed("writing a record");
  }

  bool Clear() override {
    if (readOnly_) return RefuseWrite();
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

  // What is committed, without waiting for the writer: the archiver numbers the periods it
  // queued itself, so a power-on never waits for the save of the power-off before it.
  std::int64_t LastPeriod() override {
    if (empty_) return 0;
    ResetOnExit reset(last_);
    if (sqlite3_step(last_) == SQLITE_ROW) return sqlite3_column_int64(last_, 0);
    Warn("reading the last on-period");
    return 0;
  }

  std::vector<PeriodSummary> Periods() override {
    if (empty_) return {};
    Flush();
    return ReadPeriods(periods_);
  }

  std::int64_t PeriodCount() override {
    if (empty_) return 0;
    Flush();
    ResetOnExit reset(count_);
    if (sqlite3_step(count_) == SQLITE_ROW) return sqlite3_column_int64(count_, 0);
    Warn("counting the on-periods");
    return 0;
  }

  std::vector<PeriodSummary> PeriodPage(std::int64_t offset, int limit) override {
    if (empty_) return {};
    Flush();
    sqlite3_bind_int(page_, 1, std::max(0, limit));
    sqlite3_bind_int64(page_, 2, std::max<std::int64_t>(0, offset));
    return ReadPeriods(page_);
  }

  int OlderPeriodsStartedWith(const PeriodSummary& p) override {
    if (empty_) return 0;
    Flush();
    ResetOnExit reset(older_);
    if (sqlite3_bind_int64(older_, 1, p.period) == SQLITE_OK &&
        BindText(older_, 2, p.date) == SQLITE_OK && BindText(older_, 3, p.time) == SQLITE_OK &&
        sqlite3_step(older_) == SQLITE_ROW)
      return sqlite3_column_int(older_, 0);
    Warn("counting on-periods begun at the same time");
    return 0;
  }

  std::unique_ptr<ArchiveReader> Reader(std::optional<std::int64_t> period) override {
    if (empty_) return std::make_unique<VectorArchiveReader>(std::vector<ArchiveRecord>{});
    Flush();  // the reader's connection sees what was queued before it
    return std::make_unique<SqliteArchiveReader>(file_, busyTimeout_, period);
  }

  std::vector<ChainLink> ChainLinks(std::optional<std::int64_t> period) override {
    Flush();
    return chain_.Links(period);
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
      ReadRecord(statement, out.emplace_back());
    }
    if (code != SQLITE_DONE) Warn("reading records");
    return out;
  }

 private:
  // Creates the period summary and its triggers when the file has none yet (a file of an
  // earlier version: derived once from the records), in one transaction.
  std::string KeepPeriodSummary() {
    sqlite3_stmt* check = nullptr;
    int present = 0;
    if (sqlite3_prepare_v2(
            db_,
            "SELECT count(*) FROM sqlite_master WHERE name IN ('archive_summary',"
            " 'archive_summary_add', 'archive_summary_cut', 'archive_summary_recut')",
            -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW)
      present = sqlite3_column_int(check, 0);
    sqlite3_finalize(check);
    if (present == 4) return {};
    std::string sql = std::string(
                          "BEGIN IMMEDIATE;"
                          " DROP TRIGGER IF EXISTS archive_summary_add;"
                          " DROP TRIGGER IF EXISTS archive_summary_cut;"
                          " DROP TRIGGER IF EXISTS archive_summary_recut;"
                          " DROP TABLE IF EXISTS archive_summary;") +
                      kPeriodTable + KELDRIM_PERIOD_REBUILD("archive") + kPeriodTriggers +
                      "COMMIT;";
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
      // The derived pages go into the file here, not in the checkpoint of a later commit
      // (the frame of the next record).
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      return {};
    }
    std::string why = sqlite3_errmsg(db_);
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return why;
  }

  std::vector<PeriodSummary> ReadPeriods(sqlite3_stmt* statement) {
    std::vector<PeriodSummary> out;
    ResetOnExit reset(statement);
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
      PeriodSummary& s = out.emplace_back();
      s.period = sqlite3_column_int64(statement, 0);
      s.session = ColumnText(statement, 1);
      s.location = ColumnText(statement, 2);
      s.date = ColumnText(statement, 3);
      s.time = ColumnText(statement, 4);
      s.firstUtcMillis = sqlite3_column_int64(statement, 5);
      s.lastUtcMillis = sqlite3_column_int64(statement, 6);
      s.words = sqlite3_column_int(statement, 7);
      s.complete = sqlite3_column_int(statement, 8) != 0;
      s.onTime = ColumnText(statement, 9);
    }
    if (code != SQLITE_DONE) Warn("listing the on-periods");
    return out;
  }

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
    if (!SqliteArchiveChain::Link(db_, r, sqlite3_last_insert_rowid(db_))) return false;
    return Step(commit_);
  }

  // Reads see what was queued before them.
  void Flush() {
    if (writer_ != nullptr) writer_->Flush();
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
  sqlite3_stmt* count_ = nullptr;
  sqlite3_stmt* page_ = nullptr;
  sqlite3_stmt* older_ = nullptr;
  std::chrono::milliseconds busyTimeout_{0};
  SqliteArchiveChain chain_;  // its statements finalized after close_v2, which waits for them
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

void PrepareSqliteArchive(const fs::path& file) {
  if (file.empty()) return;
  SqliteArchive archive(file, nullptr);
  archive.Init(std::chrono::seconds(2));
}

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
    // Another connection setting the file up at the same moment (switching it to its log,
    // making the tables) can refuse at once rather than through the busy wait: try again
    // for a while before giving up on writing.
    const auto giveUp =
        std::chrono::steady_clock::now() +
        std::max<std::chrono::milliseconds>(options.busyTimeout, std::chrono::seconds(5));
    while (!why.empty() && archive->Busy() && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      archive = std::make_unique<SqliteArchive>(file, options.writer);
      why = archive->Init(options.busyTimeout);
    }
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
