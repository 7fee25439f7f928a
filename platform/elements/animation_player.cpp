/*
 * Plays keyframed clips by writing sampled values into their target elements. Play, called
 * directly or through SetTrigger, selects a state, rewinds time_ and applies the first pose; each
 * Advance then moves time_ on and applies the clip again until its duration is reached. Apply
 * hands each track to ApplyTrack, which gets its value from Sample and sets one property of the
 * target.
 */
#include <algorithm>

#include "platform/elements/animation_player.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"

namespace keldrim {
namespace {

float Sample(const std::vector<AnimKey>& keys, float t) {
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // The two returns above leave t strictly between the first and last times, so next is neither
  // begin nor end and prev exists.
  auto next = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float time, const AnimKey& k) { return time < k.time; });
  auto prev = next - 1;
  float span = next->time - prev->time;
  if (span <= 0) return next->value;
  float u = (t - prev->time) / span;
  return prev->value + (next->value - prev->value) * u;
}

void ApplyTrack(const AnimTrack& track, float t) {
  if (!track.target || track.keys.empty()) return;
  float v = Sample(track.keys, t);
  Element& e = *track.target;
  switch (track.property) {
    case AnimProperty::PositionX:
      // The other axis is read back from the element, so separate X and Y tracks can drive the
      // same target.
      e.SetPosition(v, e.Rect().y);
      break;
    case AnimProperty::PositionY:
      e.SetPosition(e.Rect().x, v);
      break;
    case AnimProperty::Rotation:
      e.SetLocalRotation(v);
      break;
    // Only images and labels have a colour to fade; other targets are left as they are.
    case AnimProperty::Alpha:
      if (auto* image = dynamic_cast<Image*>(&e)) {
        Color c = image->GetColor();
        c.a = v;
        image->SetColor(c);
      } else if (auto* label = dynamic_cast<Label*>(&e)) {
        Color c = label->GetColor();
        c.a = v;
        label->SetColor(c);
      }
      break;
    case AnimProperty::Fill:
      if (auto* fill = dynamic_cast<FillImage*>(&e)) fill->SetFill(v);
      break;
  }
}

}  // namespace

float AnimClip::Duration() const {
  float d = 0;
  for (const AnimTrack& track : tracks)
    for (const AnimKey& k : track.keys) d = std::max(d, k.time);
  return d;
}

void AnimationPlayer::AddState(std::string name, AnimClip clip) {
  states_[std::move(name)] = std::move(clip);
}

void AnimationPlayer::MapTrigger(std::string trigger, std::string state) {
  triggers_[std::move(trigger)] = std::move(state);
}

void AnimationPlayer::SetTrigger(std::string_view trigger) {
  auto it = triggers_.find(trigger);
  if (it == triggers_.end() || !states_.contains(it->second)) return;
  Play(it->second);
  // The check above ensures that Play has pushed an entry, so back() is the one to rename.
  played_.back() = std::string(trigger);  // the history names what was asked for
}

void AnimationPlayer::Play(std::string_view state) {
  if (!states_.contains(state)) return;
  current_ = std::string(state);
  time_ = 0;
  running_ = true;
  if (played_.size() >= kPlayedKept) played_.erase(played_.begin());
  played_.push_back(current_);
  Apply();  // the first pose shows at once
}

void AnimationPlayer::Advance(float dt) {
  if (!running_) return;
  if (dt > 0) time_ += dt;
  auto it = states_.find(current_);
  if (it == states_.end()) {
    running_ = false;
    return;
  }
  float duration = it->second.Duration();
  if (time_ >= duration) {
    // Stopping exactly at the end lets the Apply below set the final pose even when a long frame
    // overshoots: 1.9 plus 0.3 in a 2 second clip becomes 2.
    time_ = duration;
    running_ = false;
  }
  Apply();
}

void AnimationPlayer::Apply() {
  auto it = states_.find(current_);
  if (it == states_.end()) return;
  for (const AnimTrack& track : it->second.tracks) ApplyTrack(track, time_);
}

}  // namespace keldrim
