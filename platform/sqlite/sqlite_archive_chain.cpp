/*
 * Keeps a hash chain over the archive's records. Link runs once for each record filed: it reads
 * the hash of the last live link, hashes it together with the new record, and stores both hashes
 * as a row under the record's id. Links hands the stored rows back in id order, for one period or
 * for all, through the two statements that Init prepares. Links at or below the last cut are
 * ignored on both paths, so the chain begins anew after a clear.
 */
#include "platform/sqlite/sqlite_archive_chain.h"

#include <cstring>

#if !defined(__EMSCRIPTEN__)
#include "platform/nettle/sha256.h"
#endif
#include "platform/services/log.h"
#include "platform/sqlite/sqlite_statement.h"

namespace keldrim {
namespace {

// The records after the last clear's cut (archive_cut, see sqlite_archive.cpp).
#define KELDRIM_CHAIN_LIVE "(SELECT coalesce(max(through), 0) FROM archive_cut)"

// The trigger names the table archive, so that table must exist before this runs.
constexpr const char* kChainSchema =
    "CREATE TABLE IF NOT EXISTS archive_chain("
    " id INTEGER PRIMARY KEY,"
    " prev BLOB NOT NULL,"
    " hash BLOB NOT NULL,"
    " targets TEXT NOT NULL DEFAULT '');"
    "CREATE TRIGGER IF NOT EXISTS archive_chain_erase AFTER DELETE ON archive BEGIN"
    " DELETE FROM archive_chain WHERE id = OLD.id; END;";

// Links reads these columns by position, and the clauses appended in Init rely on the alias c.
constexpr const char* kLinkColumns = "SELECT c.id, c.prev, c.hash, c.targets FROM archive_chain c";

// The length is checked before the copy, so a NULL or a blob of another size gives false and
// leaves `out` as it was.
bool ReadHash(sqlite3_stmt* statement, int column, ChainHash& out) {
  if (sqlite3_column_bytes(statement, column) != static_cast<int>(out.size())) return false;
  std::memcpy(out.data(), sqlite3_column_blob(statement, column), out.size());
  return true;
}

}  // namespace

// The connection stays open, as it belongs to the caller of Init. Finalizing a null statement does
// nothing, so an Init that stopped early needs no special case.
SqliteArchiveChain::~SqliteArchiveChain() {
  for (sqlite3_stmt* s : {all_, one_}) sqlite3_finalize(s);
}

std::string SqliteArchiveChain::Init(sqlite3* db, bool create) {
  db_ = db;
  if (create && sqlite3_exec(db_, kChainSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(db_);
  // Preparing a read of a missing table would fail, so the schema is asked first. Without the
  // table both statements stay null, which Links answers with an empty list.
  if (!create) {
    sqlite3_stmt* check = nullptr;
    bool present = false;
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE name = 'archive_chain'", -1,
                           &check, nullptr) == SQLITE_OK)
      present = sqlite3_step(check) == SQLITE_ROW;
    sqlite3_finalize(check);
    if (!present) return {};
  }
  const std::string links = kLinkColumns;
  // With a cut through 7 the reads start at id 8; with no cut, coalesce gives 0 and every positive
  // id counts. The period is a column of archive alone, hence the join in the second statement.
  if (sqlite3_prepare_v3(db_,
                         (links + " WHERE c.id > " KELDRIM_CHAIN_LIVE " ORDER BY c.id").c_str(), -1,
                         SQLITE_PREPARE_PERSISTENT, &all_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(db_,
                         (links + " JOIN archive a ON a.id = c.id WHERE a.period = ?1"
                                  " AND c.id > " KELDRIM_CHAIN_LIVE " ORDER BY c.id")
                             .c_str(),
                         -1, SQLITE_PREPARE_PERSISTENT, &one_, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(db_);
  return {};
}

bool SqliteArchiveChain::Link(sqlite3* db, const ArchiveRecord& record, std::int64_t id) {
#if defined(__EMSCRIPTEN__)
  // The browser build has no nettle: its records are filed without links (unchained).
  (void)db, (void)record, (void)id;
  // False would make the caller roll back the record itself.
  return true;
#else
  ChainHash prev = kChainStart;
  sqlite3_stmt* last = nullptr;
  int code = sqlite3_prepare_v2(db,
                                "SELECT hash FROM archive_chain WHERE id > " KELDRIM_CHAIN_LIVE
                                " ORDER BY id DESC LIMIT 1",
                                -1, &last, nullptr);
  if (code == SQLITE_OK) code = sqlite3_step(last);
  // No row means no live link, and prev keeps kChainStart. A stored hash of the wrong size is a
  // failure instead, so the chain does not silently restart in the middle.
  const bool read = code == SQLITE_DONE || (code == SQLITE_ROW && ReadHash(last, 0, prev));
  sqlite3_finalize(last);
  if (!read) return false;
  // ChainBytes gets a copy carrying the id of the inserted row, whatever id the caller's record
  // holds.
  ArchiveRecord filed = record;
  filed.id = id;
  const ChainHash hash = Sha256Of(ChainBytes(prev, filed));
  sqlite3_stmt* insert = nullptr;
  // The first step that fails skips the rest, and the finalize below runs either way. A second
  // link for the same id breaks the primary key and gives false.
  bool ok = sqlite3_prepare_v2(db,
                               "INSERT INTO archive_chain(id, prev, hash, targets)"
                               " VALUES(?1, ?2, ?3, ?4)",
                               -1, &insert, nullptr) == SQLITE_OK &&
            sqlite3_bind_int64(insert, 1, id) == SQLITE_OK &&
            sqlite3_bind_blob(insert, 2, prev.data(), static_cast<int>(prev.size()),
                              SQLITE_TRANSIENT) == SQLITE_OK &&
            sqlite3_bind_blob(insert, 3, hash.data(), static_cast<int>(hash.size()),
                              SQLITE_TRANSIENT) == SQLITE_OK &&
            BindText(insert, 4, record.targets) == SQLITE_OK && sqlite3_step(insert) == SQLITE_DONE;
  sqlite3_finalize(insert);
  return ok;
#endif
}

std::vector<ChainLink> SqliteArchiveChain::Links(std::optional<std::int64_t> period) {
  sqlite3_stmt* statement = period ? one_ : all_;
  std::vector<ChainLink> out;
  if (statement == nullptr) return out;
  ResetOnExit reset(statement);
  if (period) sqlite3_bind_int64(statement, 1, *period);
  int code;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    ChainLink link;
    link.id = sqlite3_column_int64(statement, 0);
    // A row with a malformed hash is left out, so its record appears to have no link.
    if (!ReadHash(statement, 1, link.prev) || !ReadHash(statement, 2, link.hash)) continue;
    link.targets = ColumnText(statement, 3);
    out.push_back(std::move(link));
  }
  // The loop also ends on an error; the links read up to then are still returned.
  if (code != SQLITE_DONE)
    Log::Warning(std::string("archive: reading the chain failed (") + sqlite3_errmsg(db_) + ")");
  return out;
}

}  // namespace keldrim
