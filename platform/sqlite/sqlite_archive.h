#pragma once
// The session archive kept as a table of the app's SQLite file.
#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/services/archive.h"
#include "platform/sqlite/sqlite_store.h"

namespace keldrim {

// Opens the archive table in the store file (creating it when missing), in WAL mode with
// full sync, so that every appended record is durable when Append returns. Open it after
// OpenSqliteStore on the same file: the store sets an unreadable file aside and starts a
// fresh one, and the archive uses what the store left. A file or table that cannot be used
// gives an archive in memory (a warning logged, Notice() set). Never returns null.
std::unique_ptr<SessionArchive> OpenSqliteArchive(
    const std::filesystem::path& file,
    std::chrono::milliseconds busyTimeout = std::chrono::seconds(2));
// The same with options (a writer, or reading only). A file that can be read but not
// written gives an archive that shows its records, with a notice, and keeps this run's in
// memory after them.
std::unique_ptr<SessionArchive> OpenSqliteArchive(const std::filesystem::path& file,
                                                  const SqliteOpenOptions& options);

// The archive of `file` for reading only (an export): nothing in the file changes, a file
// without an archive has no records. Null, with `error` set, when the file cannot be read.
std::unique_ptr<SessionArchive> OpenSqliteArchiveForReading(const std::filesystem::path& file,
                                                            std::string& error);

// Makes the archive's tables in the store file, and derives the period summary of a file
// that has none yet (one of an earlier version: a pass over every record), so that the
// OpenSqliteArchive that follows is quick. For the thread that opens the store ahead of
// the first frames. Quiet: what fails shows at OpenSqliteArchive.
void PrepareSqliteArchive(const std::filesystem::path& file);

}  // namespace keldrim
