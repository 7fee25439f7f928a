#include "app/deferred_archive.h"

#include "platform/sqlite/sqlite_archive.h"

namespace keldrim {

SessionArchive& DeferredArchive::Get() const {
  if (!archive_) {
    store_.Ready();  // the store has opened (or set aside) the file
    archive_ = OpenSqliteArchive(file_);
  }
  return *archive_;
}

}  // namespace keldrim
