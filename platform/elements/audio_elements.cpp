/*
 * Connects audio elements to the scene's audio output, which may be null. A source creates its id
 * in the constructor, uses it in each call to the output and gives it back in the destructor. The
 * mixer keeps its own values and forwards each one set.
 */
#include <algorithm>
#include <cmath>

#include "platform/elements/audio_mixer.h"
#include "platform/elements/audio_source.h"
#include "platform/runtime/scene.h"

namespace keldrim {

AudioSource::AudioSource(Scene& scene, std::string name)
    : Element(scene, std::move(name)), output_(scene.Svc().audio) {
  if (output_) id_ = output_->CreateSource();
}

AudioSource::~AudioSource() {
  if (output_) output_->DestroySource(id_);
}

void AudioSource::SetVolume(float v) {
  // NaN is tested first because std::clamp would let it through.
  volume_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
  if (output_) output_->SetSourceVolume(id_, volume_);
}

void AudioSource::Play() {
  // Counts the request even when there is no output or clip to play.
  ++playCount_;
  if (output_ && clip) output_->Play(id_, clip, loop);
}

void AudioSource::PlayOneShot(ClipPtr oneShot, float volumeScale) {
  ++oneShotCount_;
  if (output_ && oneShot) output_->PlayOneShot(id_, std::move(oneShot), volumeScale);
}

void AudioSource::Stop() {
  if (output_) output_->Stop(id_);
}

bool AudioSource::IsPlaying() const { return output_ && output_->IsPlaying(id_); }

void AudioMixer::SetFloat(std::string_view name, float value) {
  auto it = values_.find(name);
  if (it == values_.end())
    values_.emplace(std::string(name), value);
  else
    it->second = value;
  if (AudioOutput* out = GetScene().Svc().audio) out->SetParameter(name, value);
}

float AudioMixer::GetFloat(std::string_view name) const {
  auto it = values_.find(name);
  if (it != values_.end()) return it->second;
  // A name not set through this mixer falls back to the output's value, or to 0 without an output.
  if (AudioOutput* out = GetScene().Svc().audio) return out->GetParameter(name);
  return 0;
}

}  // namespace keldrim
