#include "widgets/battery.h"

#include <string>

#include "platform/services/culture.h"

namespace keldrim {

void Battery::Tick() {
  BatteryInfo& battery = *Svc().battery;
  auto level = [&battery] { return battery.Level(); };
  auto status = [&battery] { return battery.Status(); };

  bLevel = level() * 100.0f;
  // A level that cannot be read (negative or not a number) shows no figure.
  if (bLevel >= 0)
    levelText_.Show(*bText, bLevel, Svc().culture, "%");
  else
    levelText_.ShowText(*bText, "--%");

  const bool anyFlag = isCharging || isNotCharging || isUnknown;
  bFULL->SetShown(level() >= 0.75f && !isCharging);
  bYellow->SetShown(level() >= 0.5f && level() <= 0.75f && !anyFlag);
  bOrange->SetShown(level() >= 0.25f && level() <= 0.5f && !anyFlag);
  // The 0.1 bound is compared in double precision, the others in single precision.
  bRed->SetShown(static_cast<double>(level()) >= 0.1 && level() <= 0.25f && !anyFlag);
  bRedLOW->SetShown(level() >= 0.0f && static_cast<double>(level()) <= 0.1 && !anyFlag);

  bCharging->SetShown(status() == BatteryStatus::Charging);
  isCharging = status() == BatteryStatus::Charging;
  bNotCharging->SetShown(status() == BatteryStatus::NotCharging);
  isNotCharging = status() == BatteryStatus::NotCharging;
  bUnknown->SetShown(status() == BatteryStatus::Unknown);
  isUnknown = status() == BatteryStatus::Unknown;
}

}  // namespace keldrim
