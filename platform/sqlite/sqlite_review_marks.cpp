/*
 * Stores reviewers' marks in SQLite over a connection of its own, and falls back to marks in
 * memory when the file cannot be used. Both open functions build the object and run Init, which
 * returns an empty string on success or the reason for failure. The object is handed out only
 * after that success, so ForPeriod can count on its statement being prepared. Put can write only
 * when the file was opened for writing.
 */
#include "platform/sqlite/sqlite_review_marks.h"

#include <sqlite3.h>

#include "platform/services/log.h"
#include "platform/sqlite/sqlite_statement.h"

namespace keldrim {
namespace {

// One mark per reviewer and record: a later mark replaces the earlier one.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS review_marks("
    " period INTEGER NOT NULL,"
    " record_id INTEGER NOT NULL,"
    " reviewer TEXT NOT NULL,"
    " mark TEXT NOT NULL,"
    " utc_ms INTEGER NOT NULL,"
    " PRIMARY KEY(record_id, reviewer));"
    "CREATE INDEX IF NOT EXISTS review_marks_period ON review_marks(period);";

class SqliteReviewMarks final : public ReviewMarks {
 public:
  // Also runs after an Init that failed halfway: the finalize and close calls accept null.
  ~SqliteReviewMarks() override {
    sqlite3_finalize(put_);
    sqlite3_finalize(get_);
    sqlite3_close_v2(db_);
  }

  std::string Init(const std::filesystem::path& file, std::chrono::milliseconds busyTimeout,
                   bool readOnly = false) {
    file_ = file;
    // The conditional binds more loosely than |, so reading only passes READONLY alone and a
    // missing file is not created.
    int code = sqlite3_open_v2(
        file.c_str(), &db_,
        readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands back a handle even when opening fails, and it carries the fuller
    // message; the destructor closes it.
    if (code != SQLITE_OK) return db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout.count()));
    // Skipped when reading only, since the journal mode and the schema are written to the file.
    // The synchronous setting lasts only as long as the connection, so each open for writing sets
    // it again.
    if (!readOnly && (sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;",
                                   nullptr, nullptr, nullptr) != SQLITE_OK ||
                      sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK))
      return sqlite3_errmsg(db_);
    // When reading only, put_ stays null, which Put takes as its sign to refuse. The insert names
    // no columns, so its five values must follow the column order of kSchema.
    if ((!readOnly &&
         sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO review_marks VALUES(?1, ?2, ?3, ?4, ?5)",
                            -1, &put_, nullptr) != SQLITE_OK) ||
        sqlite3_prepare_v2(db_,
                           "SELECT period, record_id, reviewer, mark, utc_ms FROM review_marks"
                           " WHERE period = ?1 ORDER BY record_id, reviewer",
                           -1, &get_, nullptr) != SQLITE_OK)
      return sqlite3_errmsg(db_);
    return {};
  }

  // Each mark is a transaction of its own, committed when the step succeeds. The period is not
  // part of the key: a mark for record 12 by the same reviewer replaces the earlier row even if
  // the period differs.
  bool Put(const ReviewEntry& e) override {
    if (put_ == nullptr) {
      Log::Warning("review marks " + file_.string() + ": read only; the mark is not saved");
      return false;
    }
    ResetOnExit reset(put_);
    // The mark is stored by name, and ForPeriod turns the name back into a value.
    if (sqlite3_bind_int64(put_, 1, e.period) == SQLITE_OK &&
        sqlite3_bind_int64(put_, 2, e.recordId) == SQLITE_OK &&
        BindText(put_, 3, e.reviewer) == SQLITE_OK &&
        BindText(put_, 4, ReviewMarkName(e.mark)) == SQLITE_OK &&
        sqlite3_bind_int64(put_, 5, e.utcMillis) == SQLITE_OK && sqlite3_step(put_) == SQLITE_DONE)
      return true;
    Log::Warning("review marks " + file_.string() + ": writing a mark failed (" +
                 sqlite3_errmsg(db_) + ")");
    return false;
  }

  // Entries come by record, then by reviewer: (4, a), (4, b), (9, a).
  std::vector<ReviewEntry> ForPeriod(std::int64_t period) override {
    std::vector<ReviewEntry> out;
    ResetOnExit reset(get_);
    sqlite3_bind_int64(get_, 1, period);
    int code;
    while ((code = sqlite3_step(get_)) == SQLITE_ROW) {
      ReviewEntry& e = out.emplace_back();
      e.period = sqlite3_column_int64(get_, 0);
      e.recordId = sqlite3_column_int64(get_, 1);
      e.reviewer = ColumnText(get_, 2);
      // A mark this version does not know reads as "unclear" rather than being dropped.
      e.mark = ReviewMarkFromName(ColumnText(get_, 3)).value_or(ReviewMark::Unclear);
      e.utcMillis = sqlite3_column_int64(get_, 4);
    }
    // Any code but DONE means the reading broke off; the entries gathered so far are still
    // returned.
    if (code != SQLITE_DONE)
      Log::Warning("review marks " + file_.string() + ": reading failed (" + sqlite3_errmsg(db_) +
                   ")");
    return out;
  }

 private:
  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* put_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
};

}  // namespace

std::unique_ptr<ReviewMarks> OpenSqliteReviewMarks(const std::filesystem::path& file,
                                                   std::chrono::milliseconds busyTimeout) {
  auto marks = std::make_unique<SqliteReviewMarks>();
  // An empty name is refused here because SQLite would accept it and open a temporary database
  // that vanishes on close.
  std::string why = file.empty() ? "no file name given" : marks->Init(file, busyTimeout);
  if (why.empty()) return marks;
  Log::Warning("review marks " + file.string() + ": cannot be used (" + why +
               "); marks are kept in memory only");
  return std::make_unique<MemoryReviewMarks>();
}

std::unique_ptr<ReviewMarks> OpenSqliteReviewMarksForReading(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code overload does not throw; a path that cannot be examined counts as missing.
  if (!std::filesystem::exists(file, ec)) return std::make_unique<MemoryReviewMarks>();
  auto marks = std::make_unique<SqliteReviewMarks>();
  // A file without the table (no marks were ever made) fails here, quietly.
  if (marks->Init(file, std::chrono::seconds(2), true).empty()) return marks;
  return std::make_unique<MemoryReviewMarks>();
}

}  // namespace keldrim
