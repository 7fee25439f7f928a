#pragma once
// The archive's chain links (platform/services/record_chain.h), kept in the table
// archive_chain beside the archive's rows: one row per record filed since chaining began,
// written in the record's own transaction. Rows of an earlier version have no link and read
// as unchained; nothing of theirs is rewritten.
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/services/record_chain.h"

namespace keldrim {

class SqliteArchiveChain {
 public:
  SqliteArchiveChain() = default;
  ~SqliteArchiveChain();
  SqliteArchiveChain(const SqliteArchiveChain&) = delete;
  SqliteArchiveChain& operator=(const SqliteArchiveChain&) = delete;

  // With `create`, makes the table (and the trigger that erases a link with its record);
  // prepares the reads when the table is there (a file opened for reading may have none:
  // then there are no links). Empty on success, else what failed.
  std::string Init(sqlite3* db, bool create);
  // Links the record just inserted on `db` as `id` to the last live link, inside the
  // insert's transaction (on whichever connection makes it). False on a failure (the
  // caller rolls back).
  static bool Link(sqlite3* db, const ArchiveRecord& record, std::int64_t id);
  std::vector<ChainLink> Links(std::optional<std::int64_t> period);

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* all_ = nullptr;
  sqlite3_stmt* one_ = nullptr;
};

}  // namespace keldrim
