// Construction defaults and the small helpers every concern of the receiver shares.
#include "core/itc_mod.h"

#include <utility>

#include "ads/ad_service.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/services/log.h"

namespace keldrim {

// Gives a new receiver its starting state and holds the helpers the other concerns call. The
// constructor copies the vocabulary into words1, so each receiver draws from its own list and
// changes to it leave the shared table alone. Ads and WordAt cope with incomplete scene wiring:
// each warns once per receiver, then falls back to null or an empty word. Note feeds history and
// journal together, which keeps their entries in step, and it must run before AddText, which shows
// the last history entry.
ITCmod::ITCmod() : words1(Vocabulary()) {
  showAds = true;
  delayMax = 100;
  justStarted = true;
  ttsEnabled = true;
}

// Picks the pair first, then switches both halves in one place, so exactly one of them is asked to
// show: SetPair(2, true) shows on2 and hides off2. The chosen pair's pointers must already be
// wired.
void ITCmod::SetPair(int n, bool lit) {
  Element* onElement = nullptr;
  Element* offElement = nullptr;
  switch (n) {
    case 1:
      onElement = on;
      offElement = off;
      break;
    case 2:
      onElement = on2;
      offElement = off2;
      break;
    case 3:
      onElement = on3;
      offElement = off3;
      break;
    case 4:
      onElement = on4;
      offElement = off4;
      break;
    // Returning here keeps the two null pointers from reaching the calls below.
    default:
      return;
  }
  onElement->SetShown(lit);
  offElement->SetShown(!lit);
}

// Looks the service up on each call instead of caching it, so a change to adObj takes effect at
// once. Callers must check for null.
AdService* ITCmod::Ads() {
  AdService* service = adObj ? adObj->GetComponent<AdService>() : nullptr;
  if (!service && !adsWarned_) {
    adsWarned_ = true;
    Log::Warning("ITCmod: adObj carries no AdService; advertising calls are skipped");
  }
  return service;
}

const std::string& ITCmod::WordAt(int index) {
  // The sign is tested before the cast to an unsigned type. With 1444 entries, index 1443 is the
  // last accepted and 1444 falls through to the empty word.
  if (index >= 0 && static_cast<std::size_t>(index) < words1.size()) return words1[index];
  if (!wordsWarned_) {
    wordsWarned_ = true;
    Log::Warning("ITCmod: drawn word index " + std::to_string(index) + " is outside words1 (" +
                 std::to_string(words1.size()) + " entries); an empty word is used");
  }
  // Static because the function returns a reference, which must outlive the call.
  static const std::string empty;
  return empty;
}

void ITCmod::Note(JournalRecord record) {
  const FrameTime& now = GetRuntime().Time();
  record.frame = now.frame;
  record.realTime = now.realTime;
  // The text is copied before the record is moved into the journal; after the move it could no
  // longer be relied on.
  history.push_back(record.text);
  journal.Append(std::move(record));
}

std::string ITCmod::DateNow() { return FormatDate(Svc().clock->Now(), Svc().culture); }

std::string ITCmod::TimeNow() { return FormatTimeLong(Svc().clock->Now(), Svc().culture); }

}  // namespace keldrim
