#pragma once
// Rows put straight into a store file's archive table in one transaction, as fast as SQLite
// takes them: how the archive benchmarks make an archive of 1e5 or 1e6 records in seconds.
// The store and the archive open the file first (its tables, triggers and summary), so the
// rows are filed as the app files them.
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "platform/sqlite/sqlite_archive.h"
#include "platform/sqlite/sqlite_store.h"

namespace keldrim::bench {

class ArchiveRows {
 public:
  // `values`: the statement's VALUES clause for the columns period, kind, word, session,
  // location, date, time, utc_ms, seed and record, in that order.
  ArchiveRows(const std::filesystem::path& file, const char* values) {
    OpenSqliteStore(file);
    OpenSqliteArchive(file);
    sqlite3_open(file.c_str(), &db_);
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    const std::string sql =
        std::string(
            "INSERT INTO archive(period, kind, word, session, location, date, time,"
            " utc_ms, seed, record) VALUES") +
        values;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &row_, nullptr);
  }
  ~ArchiveRows() { Commit(); }
  ArchiveRows(const ArchiveRows&) = delete;
  ArchiveRows& operator=(const ArchiveRows&) = delete;

  // The statement to bind a row's values to before Insert().
  sqlite3_stmt* Row() const { return row_; }
  void Insert() {
    sqlite3_step(row_);
    sqlite3_reset(row_);
  }
  // Commits every row inserted and closes the file; the end does it when not called.
  void Commit() {
    if (!db_) return;
    sqlite3_finalize(row_);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
    row_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* row_ = nullptr;
};

}  // namespace keldrim::bench
