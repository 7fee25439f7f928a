/*
 * Builds the keyframe clips for the cover plates and the scanning display and registers them with
 * an animation player under fixed state names. Positions and alphas are read from the elements
 * while a clip is built, not while it plays, so the layout must be final before these functions
 * run.
 */
#include "app/animations.h"

#include <utility>

#include "platform/elements/animation_player.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"

namespace keldrim {
namespace {

AnimTrack Track(Element* target, AnimProperty property, std::vector<AnimKey> keys) {
  AnimTrack t;
  t.target = target;
  t.property = property;
  t.keys = std::move(keys);
  return t;
}

// The alpha an element is drawn with now; the fade scales it, so a faint sheen stays faint.
float OwnAlpha(const Element& e) {
  // Elements that are neither images nor labels have no colour to read here and count as fully
  // opaque.
  if (const auto* image = dynamic_cast<const Image*>(&e)) return image->GetColor().a;
  if (const auto* label = dynamic_cast<const Label*>(&e)) return label->GetColor().a;
  return 1;
}

// The sign of dx picks the side. With dx -100, a part at x 20 is at 16 after 0.135 s, at -55 after
// 0.54 s and at -80 after 0.9 s; it keeps its own alpha until 0.315 s and then fades to 0.
void AddHalf(AnimClip& clip, const std::vector<Element*>& parts, float dx) {
  for (Element* e : parts) {
    float x = e->Rect().x;
    float a = OwnAlpha(*e);
    // Eases out: most of the travel happens early, like a sprung shutter.
    clip.tracks.push_back(Track(e, AnimProperty::PositionX,
                                {{0, x},
                                 {kPlateOpenSeconds * 0.15f, x + dx * 0.04f},
                                 {kPlateOpenSeconds * 0.6f, x + dx * 0.75f},
                                 {kPlateOpenSeconds, x + dx}}));
    clip.tracks.push_back(Track(e, AnimProperty::Alpha,
                                {{0, a}, {kPlateOpenSeconds * 0.35f, a}, {kPlateOpenSeconds, 0}}));
  }
}

// The shutters coming back from where AddHalf left them: they slide in while they fade
// in, and end where they were built, as opaque as they were.
void AddHalfBack(AnimClip& clip, const std::vector<Element*>& parts, float dx) {
  // The end keys use the x and alpha read now, so the part must still stand where it was built.
  for (Element* e : parts) {
    float x = e->Rect().x;
    float a = OwnAlpha(*e);
    clip.tracks.push_back(
        Track(e, AnimProperty::PositionX,
              {{0, x + dx}, {kPlateOpenSeconds * 0.4f, x + dx * 0.25f}, {kPlateOpenSeconds, x}}));
    clip.tracks.push_back(Track(e, AnimProperty::Alpha,
                                {{0, 0}, {kPlateOpenSeconds * 0.65f, a}, {kPlateOpenSeconds, a}}));
  }
}

}  // namespace

// Both clips are built before either can play, so they share the same resting values. Call this
// while the plate is closed: on an opened plate the shifted x and zero alpha would be taken as its
// resting state.
void AddPlateOpen(AnimationPlayer& player, const CoverPlate& plate) {
  AnimClip clip;
  AddHalf(clip, plate.left, -plate.travel);
  AddHalf(clip, plate.right, plate.travel);
  player.AddState("Open", std::move(clip));
  player.MapTrigger("Open", "Open");
  AnimClip close;
  AddHalfBack(close, plate.left, -plate.travel);
  AddHalfBack(close, plate.right, plate.travel);
  player.AddState("Close", std::move(close));
  player.MapTrigger("Close", "Close");
}

// A null part simply gets no tracks, and both states are added even so. The down clip starts from
// the values the up clip ends on (fill 1, lineTo, alpha 0.35), so nothing jumps when it follows a
// finished rise; change those keys in pairs.
void AddScanning(AnimationPlayer& player, const ScanParts& parts) {
  AnimClip up;
  AnimClip down;
  if (parts.meter) {
    up.tracks.push_back(Track(parts.meter, AnimProperty::Fill,
                              {{0, 0}, {kScanUpSeconds * 0.7f, 0.85f}, {kScanUpSeconds, 1}}));
    down.tracks.push_back(Track(parts.meter, AnimProperty::Fill, {{0, 1}, {kScanDownSeconds, 0}}));
  }
  if (parts.line) {
    up.tracks.push_back(Track(parts.line, AnimProperty::PositionY,
                              {{0, parts.lineFrom}, {kScanUpSeconds, parts.lineTo}}));
    up.tracks.push_back(
        Track(parts.line, AnimProperty::Alpha,
              {{0, 0}, {0.1f, 0.9f}, {kScanUpSeconds * 0.8f, 0.9f}, {kScanUpSeconds, 0.35f}}));
    down.tracks.push_back(Track(parts.line, AnimProperty::PositionY,
                                {{0, parts.lineTo}, {kScanDownSeconds, parts.lineFrom}}));
    down.tracks.push_back(
        Track(parts.line, AnimProperty::Alpha, {{0, 0.35f}, {kScanDownSeconds, 0}}));
  }
  player.AddState("ScanningUp", std::move(up));
  player.AddState("ScanningDown", std::move(down));
}

}  // namespace keldrim
