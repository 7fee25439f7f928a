/*
 * Turns SDL's power query into a battery level and status. Both getters go through Refresh, so a
 * level and a status asked for within a second of a read come from the same reading; the clock and
 * the query are callables, with defaults filled in when empty ones are passed.
 */
#include "platform/sdl/sdl_battery.h"

#include <SDL.h>

#include <chrono>
#include <utility>

namespace keldrim {

BatteryReading ReadingFromPowerInfo(int sdlPowerState, int percent) {
  const float level = percent >= 0 ? static_cast<float>(percent) / 100.0f : -1.0f;
  switch (static_cast<SDL_PowerState>(sdlPowerState)) {
    case SDL_POWERSTATE_NO_BATTERY:
      return {1.0f, BatteryStatus::NotCharging};
    case SDL_POWERSTATE_ON_BATTERY:
      return {level, BatteryStatus::Discharging};
    case SDL_POWERSTATE_CHARGING:
      return {level, BatteryStatus::Charging};
    case SDL_POWERSTATE_CHARGED:
      return {percent >= 0 ? level : 1.0f, BatteryStatus::Full};
    case SDL_POWERSTATE_UNKNOWN:
    default:
      return {level, BatteryStatus::Unknown};
  }
}

SdlBattery::SdlBattery(std::function<double()> now, std::function<BatteryReading()> read)
    : now_(std::move(now)), read_(std::move(read)) {
  if (!now_)
    now_ = [] {
      using namespace std::chrono;
      return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
  if (!read_)
    read_ = [] {
      int percent = -1;
      SDL_PowerState state = SDL_GetPowerInfo(nullptr, &percent);
      return ReadingFromPowerInfo(state, percent);
    };
}

void SdlBattery::Refresh() {
  double now = now_();
  // The count, not the time, tells that nothing was read yet: a clock starting near 0 would
  // otherwise make the default reading pass for a fresh one.
  if (reads_ > 0 && now - readAt_ < kReadIntervalSeconds) return;
  cached_ = read_();
  readAt_ = now;
  ++reads_;
}

float SdlBattery::Level() {
  Refresh();
  return cached_.level;
}

BatteryStatus SdlBattery::Status() {
  Refresh();
  return cached_.status;
}

}  // namespace keldrim
