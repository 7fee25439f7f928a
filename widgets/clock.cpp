/*
 * Shows the date and time through keyed texts; the time's key holds 0 in place of the seconds, so
 * passing seconds alone do not remake it.
 */
#include "widgets/clock.h"

namespace keldrim {

void Clock::Tick() {
  const Culture& culture = Svc().culture;
  const LocalDateTime day = Svc().clock->Now();
  date_.Show(*dateText, {{day.year, day.month, day.day}, culture.dateSeparator, {}},
             [&] { return FormatDate(day, culture); });
  const LocalDateTime now = Svc().clock->Now();
  time_.Show(*timeText, {{now.hour, now.minute, 0}, culture.amDesignator, culture.pmDesignator},
             [&] { return FormatTimeShort(now, culture); });
}

}  // namespace keldrim
