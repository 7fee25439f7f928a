/*
 * Opens the archive on first use; if that throws, the next call retries.
 */
#include "archive/deferred_archive.h"

namespace keldrim {

SessionArchive& DeferredArchive::Get() const {
  if (!archive_) {
    storeReady_();
    archive_ = open_();
  }
  return *archive_;
}

}  // namespace keldrim
