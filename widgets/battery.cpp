#include "widgets/battery.h"

#include <string>

#include "platform/services/culture.h"

namespace keldrim {

void Battery::Tick() {
  BatteryInfo& battery = *Svc().battery;
  // One reading of each per frame step: the marks and the flags the next step's bands
  // follow come from the same status, even when it changes within the step.
  const float level = battery.Level();
  const BatteryStatus status = battery.Status();

  bLevel = level * 100.0f;
  // A level that cannot be read (negative or not a number) shows no figure.
  if (bLevel >= 0)
    levelText_.Show(*bText, bLevel, Svc().culture, "%");
  else
    levelText_.ShowText(*bText, "--%");

  const bool anyFlag = isCharging || isNotCharging || isUnknown;
  bFULL->SetShown(level >= 0.75f && !isCharging);
  bYellow->SetShown(level >= 0.5f && level <= 0.75f && !anyFlag);
  bOrange->SetShown(level >= 0.25f && level <= 0.5f && !anyFlag);
  // The 0.1 bound is compared in double precision, the others in single precision.
  bRed->SetShown(static_cast<double>(level) >= 0.1 && level <= 0.25f && !anyFlag);
  bRedLOW->SetShown(level >= 0.0f && static_cast<double>(level) <= 0.1 && !anyFlag);

  isCharging = status == BatteryStatus::Charging;
  isNotCharging = status == BatteryStatus::NotCharging;
  isUnknown = status == BatteryStatus::Unknown;
  bCharging->SetShown(isCharging);
  bNotCharging->SetShown(isNotCharging);
  bUnknown->SetShown(isUnknown);
}

}  // namespace keldrim
