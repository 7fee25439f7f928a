#pragma once
// The panel's named animation clips.
//   "Open" (trigger and state) on the cover plates Iplate, Hplate and Splate: the two
//   halves of a plate part sideways and fade out, revealing the area beneath.
//   "ScanningUp" / "ScanningDown" (states) on Scanning: the signal meter fills and a scan
//   line rises while the receiver listens; both fall back when the scan ends.
#include <vector>

#include "platform/elements/animation_player.h"
#include "platform/elements/fill_image.h"

namespace keldrim {

inline constexpr float kPlateOpenSeconds = 0.9f;
inline constexpr float kScanUpSeconds = 0.8f;
inline constexpr float kScanDownSeconds = 0.45f;

// The parts of one cover plate: each moves with its half and fades with it.
struct CoverPlate {
  std::vector<Element*> left;
  std::vector<Element*> right;
  float travel = 0;  // how far each half slides, in canvas pixels
};

// Adds the "Open" and "Close" states to `player` and maps the triggers of those names to
// them.
void AddPlateOpen(AnimationPlayer& player, const CoverPlate& plate);

// Adds "ScanningUp" and "ScanningDown": `meter` fills 0 -> 1 (and back), `line` rises from
// `lineFrom` to `lineTo` (its y in its parent) and fades in, and both return.
struct ScanParts {
  FillImage* meter = nullptr;
  Element* line = nullptr;
  float lineFrom = 0;
  float lineTo = 0;
};
void AddScanning(AnimationPlayer& player, const ScanParts& parts);

}  // namespace keldrim
