#include "app/deferred_archive.h"

namespace keldrim {

SessionArchive& DeferredArchive::Get() const {
  if (!archive_) {
    store_.Ready();  // the store has opened (or set aside) the file
    archive_ = open_();
  }
  return *archive_;
}

}  // namespace keldrim
