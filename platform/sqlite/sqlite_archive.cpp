#include "platform/sqlite/sqlite_archive.h"

#include <sqlite3.h>

#include <charconv>
#include <string>
#include <system_error>
#include <utility>

#include "platform/services/log.h"
#include "platform/sqlite/sqlite_statement.h"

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
  explicit SqliteArchive(fs::path file) : file_(std::move(file)) {}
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
    std::string select = std::string("SELECT ") + kColumns + " FROM archive";
    struct Prepared {
      sqlite3_stmt** statement;
      std::string sql;
    };
    for (auto& [statement, sql] : {
             Prepared{&insert_, std::string("INSERT INTO archive(") + kColumns +
                                    ") VALUES(NULL, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"},
             Prepared{&begin_, "BEGIN IMMEDIATE"},
             Prepared{&commit_, "COMMIT"},
             Prepared{&rollback_, "ROLLBACK"},
             Prepared{&clear_,
                      "INSERT OR REPLACE INTO archive_cut(one, through)"
                      " SELECT 1, coalesce(max(id), 0) FROM archive"},
             Prepared{&tidy_,
                      "DELETE FROM archive WHERE id IN (SELECT id FROM archive WHERE id <= "
                      "(SELECT coalesce(max(through), 0) FROM archive_cut) ORDER BY id LIMIT " +
                          std::to_string(kTidyRows) + ")"},
             Prepared{&last_,
                      "SELECT coalesce(max(period), 0) FROM archive WHERE " KELDRIM_ARCHIVE_LIVE},
             Prepared{&all_, select + " WHERE " KELDRIM_ARCHIVE_LIVE " ORDER BY id"},
             Prepared{&one_,
                      select + " WHERE period = ?1 AND " KELDRIM_ARCHIVE_LIVE " ORDER BY id"},
             Prepared{&periods_, kPeriods},
         }) {
      // An archive table of another shape fails here; it is left as it is.
      if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) !=
          SQLITE_OK)
        return sqlite3_errmsg(db_);
    }
    return {};
  }

  bool Append(const ArchiveRecord& r) override {
    if (Insert(r)) return true;
    return Failed("writing a record");
  }

  bool Clear() override {
    if (!InTransaction(clear_)) return Failed("clearing");
    tidying_ = true;
    return true;
  }

  void Tidy() override {
    if (!tidying_) return;
    if (!InTransaction(tidy_)) {
      Failed("erasing cleared records");
      tidying_ = false;  // tried again at the next clear or launch
      return;
    }
    if (sqlite3_changes(db_) < kTidyRows) tidying_ = false;
  }

  std::int64_t LastPeriod() override {
    ResetOnExit reset(last_);
    if (sqlite3_step(last_) == SQLITE_ROW) return sqlite3_column_int64(last_, 0);
    Warn("reading the last on-period");
    return 0;
  }

  std::vector<PeriodSummary> Periods() override {
    std::vector<PeriodSummary> out;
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
      bool bound =
          sqlite3_bind_int64(insert_, 1, r.period) == SQLITE_OK &&
          BindText(insert_, 2, RecordKindName(r.kind)) == SQLITE_OK &&
          BindText(insert_, 3, r.word) == SQLITE_OK &&
          BindText(insert_, 4, r.session) == SQLITE_OK &&
          BindText(insert_, 5, r.location) == SQLITE_OK &&
          BindText(insert_, 6, r.date) == SQLITE_OK && BindText(insert_, 7, r.time) == SQLITE_OK &&
          sqlite3_bind_int64(insert_, 8, r.utcMillis) == SQLITE_OK &&
          (r.seed ? BindText(insert_, 9, seed) : sqlite3_bind_null(insert_, 9)) == SQLITE_OK &&
          BindText(insert_, 10, r.text) == SQLITE_OK;
      if (!bound || sqlite3_step(insert_) != SQLITE_DONE) return false;
    }
    return Step(commit_);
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

}  // namespace

std::unique_ptr<SessionArchive> OpenSqliteArchive(const fs::path& file,
                                                  std::chrono::milliseconds busyTimeout) {
  std::string why = "no file name given";
  if (!file.empty()) {
    auto archive = std::make_unique<SqliteArchive>(file);
    why = archive->Init(busyTimeout);
    if (why.empty()) return archive;
  }
  Log::Warning("archive " + file.string() + ": cannot be used (" + why +
               "); records are kept in memory only");
  return std::make_unique<MemoryArchive>(kNotSavedNotice);
}

}  // namespace keldrim
