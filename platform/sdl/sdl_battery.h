#pragma once
// The battery through SDL's power info, read at most once a second and cached: a gauge
// asks several times per frame, and each read may walk sysfs or ask UPower. Free of SDL's
// own headers.
#include <functional>

#include "platform/services/battery.h"

namespace keldrim {

struct BatteryReading {
  float level = 1;
  BatteryStatus status = BatteryStatus::NotCharging;
};

// SDL's power state (an SDL_PowerState) and percentage (-1: unknown) as a reading. No
// battery means mains power: level 1, not charging. An unknown percentage is a negative
// level, except when SDL says the battery is charged.
BatteryReading ReadingFromPowerInfo(int sdlPowerState, int percent);

class SdlBattery final : public BatteryInfo {
 public:
  static constexpr double kReadIntervalSeconds = 1.0;
  // `now` gives seconds on a steady clock; `read` asks SDL (both replaceable for tests).
  explicit SdlBattery(std::function<double()> now = {}, std::function<BatteryReading()> read = {});
  float Level() override;
  BatteryStatus Status() override;
  int Reads() const { return reads_; }

 private:
  void Refresh();
  std::function<double()> now_;
  std::function<BatteryReading()> read_;
  BatteryReading cached_;
  double readAt_ = 0;
  int reads_ = 0;
};

}  // namespace keldrim
