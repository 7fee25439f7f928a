#pragma once
// The key-value store kept in an SQLite file.
#include <filesystem>
#include <memory>

#include "platform/store.h"

namespace keldrim {

// Opens (creating it and its folders when missing) the store file. A file that is not a
// readable database is moved aside to "<file>.corrupt-<timestamp>" and a fresh store takes
// its place; when no file can be used at all the store lives in memory. Both cases log a
// warning. Never returns null.
std::unique_ptr<KeyValueStore> OpenSqliteStore(const std::filesystem::path& file);

}  // namespace keldrim
