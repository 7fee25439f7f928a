/*
 * Polls the failure sources in order each late step and shows the first non-empty notice.
 */
#include "widgets/store_notice.h"

#include "platform/services/archive.h"
#include "platform/services/store.h"

namespace keldrim {

std::string StoreNotice::Current() const {
  std::string notice = Svc().store->Notice();
  if (notice.empty() && Svc().archive) notice = Svc().archive->Notice();
  if (notice.empty() && otherNotice) notice = otherNotice();
  return notice;
}

void StoreNotice::Show(const std::string& notice) {
  // Both setters run only on a change, so a steady notice costs just two comparisons.
  if (notice != text->Text()) text->SetText(notice);
  if (strip->IsShownSelf() != !notice.empty()) strip->SetShown(!notice.empty());
}

void StoreNotice::LateTick() { Show(Current()); }

}  // namespace keldrim
