#pragma once
// The key-value store kept in an SQLite file.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/services/store.h"

namespace keldrim {

class SqliteWriter;

struct SqliteOpenOptions {
  // How long a write waits for another process that holds the file's lock before it fails.
  std::chrono::milliseconds busyTimeout = std::chrono::seconds(2);
  // Writes are queued on it and commit at its next seal; null: each write commits in its
  // call. It must outlive what is opened with it.
  SqliteWriter* writer = nullptr;
  // Only read the file, never create, write or move it (another copy of the app holds the
  // data folder); `readOnlyNotice` is what Notice() then says.
  bool readOnly = false;
  std::string readOnlyNotice;
};

// Opens (creating it and its folders when missing) the store file. A file that is not a
// readable database is moved aside to "<file>.corrupt-<timestamp>" and a fresh store takes
// its place; when no file can be used at all the store lives in memory. Both cases log a
// warning. Never returns null. `busyTimeout` is how long a write waits for another process
// that holds the file's lock before it fails.
std::unique_ptr<KeyValueStore> OpenSqliteStore(
    const std::filesystem::path& file,
    std::chrono::milliseconds busyTimeout = std::chrono::seconds(2));
// The same with options. A file that opens but cannot be written (its folder is full, say,
// so that SQLite cannot make its side files), and a read-only open, give its values in
// memory for the run, with a notice.
std::unique_ptr<KeyValueStore> OpenSqliteStore(const std::filesystem::path& file,
                                               const SqliteOpenOptions& options);

}  // namespace keldrim
