#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/element.h"

namespace keldrim {

// Keyframed animation of element properties. A clip has tracks; each track drives one
// property of one element through its keys (linear between keys, held after the last).
enum class AnimProperty { PositionX, PositionY, Rotation, Alpha, Fill };

struct AnimKey {
  float time;
  float value;
};
struct AnimTrack {
  Element* target = nullptr;
  AnimProperty property = AnimProperty::PositionY;
  std::vector<AnimKey> keys;
};
struct AnimClip {
  std::vector<AnimTrack> tracks;
  float Duration() const;
};

// Plays named states from their start; triggers name the state they play.
class AnimationPlayer : public Element {
 public:
  AnimationPlayer(Scene& scene, std::string name) : Element(scene, std::move(name)) {
    AdvanceEveryFrame();
  }
  ElementKind Kind() const override { return ElementKind::AnimationPlayer; }
  void AddState(std::string name, AnimClip clip);
  void MapTrigger(std::string trigger, std::string state);
  void SetTrigger(std::string_view trigger);  // unknown triggers are ignored
  void Play(std::string_view state);          // plays from its start; unknown: ignored
  const std::string& CurrentState() const { return current_; }
  bool IsRunning() const { return running_; }
  // The last triggers and states played, oldest first (tests read it); bounded, so a
  // player that runs all day does not grow.
  static constexpr std::size_t kPlayedKept = 64;
  const std::vector<std::string>& Played() const { return played_; }
  // Called by the runtime once per frame with the scaled delta.
  void Advance(float dt) override;
  bool Advancing() const override { return running_; }

 private:
  void Apply();
  std::map<std::string, AnimClip, std::less<>> states_;
  std::map<std::string, std::string, std::less<>> triggers_;
  std::vector<std::string> played_;
  std::string current_;
  float time_ = 0;
  bool running_ = false;
};

}  // namespace keldrim
