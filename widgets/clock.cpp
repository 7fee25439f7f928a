#include "widgets/clock.h"

#include "platform/services/culture.h"

namespace keldrim {

void Clock::Tick() {
  dateText->SetText(FormatDate(Svc().clock->Now(), Svc().culture));
  timeText->SetText(FormatTimeShort(Svc().clock->Now(), Svc().culture));
}

}  // namespace keldrim
