#pragma once
// The key-value store kept in an SQLite file.
#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/services/store.h"

namespace keldrim {

// Opens (creating it and its folders when missing) the store file. A file that is not a
// readable database is moved aside to "<file>.corrupt-<timestamp>" and a fresh store takes
// its place; when no file can be used at all the store lives in memory. Both cases log a
// warning. Never returns null. `busyTimeout` is how long a write waits for another process
// that holds the file's lock before it fails.
std::unique_ptr<KeyValueStore> OpenSqliteStore(
    const std::filesystem::path& file,
    std::chrono::milliseconds busyTimeout = std::chrono::seconds(2));

}  // namespace keldrim
