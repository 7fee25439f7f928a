#pragma once
#include <string>

#include "platform/runtime/element.h"
#include "platform/services/audio.h"

namespace keldrim {

// Plays clips into the scene's audio output (silent when there is none).
class AudioSource : public Element {
 public:
  AudioSource(Scene& scene, std::string name);
  ~AudioSource() override;
  ElementKind Kind() const override { return ElementKind::AudioSource; }
  ClipPtr clip;
  float Volume() const { return volume_; }
  void SetVolume(float v);  // 0..1
  void Play();              // plays `clip` from its start
  void PlayOneShot(ClipPtr oneShot, float volumeScale);
  void Stop();
  bool IsPlaying() const;
  bool loop = false;
  // Counters for tests: how often each kind of play was asked for.
  int PlayCount() const { return playCount_; }
  int OneShotCount() const { return oneShotCount_; }

 private:
  AudioOutput* output_;
  SourceId id_ = -1;
  float volume_ = 1;
  int playCount_ = 0;
  int oneShotCount_ = 0;
};

}  // namespace keldrim
