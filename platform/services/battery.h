#pragma once
// The handset's battery: a level (1 for full) and a status. Backends cache what they read,
// since a gauge asks several times per frame.
namespace keldrim {

enum class BatteryStatus { Unknown = 0, Charging = 1, Discharging = 2, NotCharging = 3, Full = 4 };

class BatteryInfo {
 public:
  virtual ~BatteryInfo() = default;
  // The charge, 1 for full; negative when no level can be read.
  virtual float Level() = 0;
  virtual BatteryStatus Status() = 0;
};

// A battery whose readings are set: the stand-in on machines without a battery backend
// (mains power by default: level 1, not charging) and in tests.
class FixedBattery final : public BatteryInfo {
 public:
  FixedBattery() = default;
  FixedBattery(float level, BatteryStatus status) : level_(level), status_(status) {}
  float Level() override { return level_; }
  BatteryStatus Status() override { return status_; }
  void Set(float level, BatteryStatus status) {
    level_ = level;
    status_ = status;
  }
  void SetLevel(float level) { level_ = level; }
  void SetStatus(BatteryStatus status) { status_ = status; }

 private:
  float level_ = 1;
  BatteryStatus status_ = BatteryStatus::NotCharging;
};

}  // namespace keldrim
