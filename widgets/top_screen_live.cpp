#include "widgets/top_screen_live.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace keldrim {

TopScreenLive::TopScreenLive(std::function<bool()> on, std::function<bool()> scanning,
                             Element& panel, Element& track, Element& blip, Label& time)
    : on_(std::move(on)),
      scanning_(std::move(scanning)),
      panel_(panel),
      track_(track),
      blip_(blip),
      time_(time) {}

void TopScreenLive::Tick() {
  const bool on = on_();
  if (on && !wasOn_) onSeconds_ = 0;
  wasOn_ = on;
  panel_.SetShown(on);
  if (!on) return;
  onSeconds_ += DeltaTime();
  const int whole = static_cast<int>(onSeconds_);
  timeText_.Show(time_, whole, [whole] {  // formatted once a second, not every frame
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", whole / 3600 % 100, whole / 60 % 60,
                  whole % 60);
    return std::string(text);
  });
  const bool scanning = scanning_();
  blip_.SetShown(scanning);
  if (!scanning) return;
  sweep_ += DeltaTime() / kSweepSeconds;
  const float phase = sweep_ - std::floor(sweep_);
  const float t = phase < 0.5f ? phase * 2 : 2 - phase * 2;  // there and back
  // An LCD segment jumps from cell to cell; it also keeps the panel from being
  // repainted every frame while the receiver scans.
  const float cell = std::round(t * kCells) / kCells;
  const float room = track_.Rect().w - blip_.Rect().w;
  blip_.SetPosition(track_.Rect().x + room * cell, blip_.Rect().y);
}

}  // namespace keldrim
