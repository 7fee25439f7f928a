#include "platform/local/audio_mixer_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/services/capture_ring.h"

namespace keldrim {
namespace {

constexpr std::string_view kWetMix = "WetMix";
constexpr std::string_view kEchoDelay = "EchoDelay";
constexpr std::string_view kEchoDecay = "EchoDecay";
constexpr float kMaxDecay = 0.95f;  // keeps the feedback loop from ringing for ever
// What the delay line keeps: less than this (-120 dB) is flushed to silence, so a decayed
// tail ends in true zeros and the line never runs on denormals.
constexpr float kInaudible = 1e-6f;

float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

AudioMixerCore::AudioMixerCore() { SetParameter(kEchoDelay, echoDelaySeconds_); }

AudioMixerCore::~AudioMixerCore() = default;

SourceId AudioMixerCore::CreateSource() {
  std::lock_guard lock(mutex_);
  ReapLocked();
  SourceId id = nextId_++;
  Source& source = sources_[id];
  source.oneShots.reserve(4);
  return id;
}

void AudioMixerCore::DestroySource(SourceId id) {
  Source removed;
  {
    std::lock_guard lock(mutex_);
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    removed = std::move(it->second);
    sources_.erase(it);
  }
  // `removed` releases its clips here, outside the lock.
}

void AudioMixerCore::SetSourceVolume(SourceId id, float volume) {
  std::lock_guard lock(mutex_);
  if (Source* source = FindLocked(id)) source->volume = Clamp01(volume);
}

void AudioMixerCore::PlayOneShot(SourceId id, ClipPtr clip, float volumeScale) {
  if (!clip || clip->Frames() == 0) return;
  std::lock_guard lock(mutex_);
  ReapLocked();
  Source* source = FindLocked(id);
  if (!source) return;
  if (source->oneShots.size() >= kMaxOneShotsPerSource) {
    source->oneShots.erase(source->oneShots.begin());
  }
  Voice voice;
  voice.clip = std::move(clip);
  voice.scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
  source->oneShots.push_back(std::move(voice));
}

void AudioMixerCore::Play(SourceId id, ClipPtr clip, bool loop) {
  ClipPtr previous;
  std::lock_guard lock(mutex_);
  Source* source = FindLocked(id);
  if (!source) return;
  previous = std::move(source->main.clip);
  source->main = Voice{};
  if (clip && (clip->Frames() > 0 || clip->live || clip->stream))
    source->main.clip = std::move(clip);
  source->main.loop = loop;
}

void AudioMixerCore::Stop(SourceId id) {
  std::lock_guard lock(mutex_);
  Source* source = FindLocked(id);
  if (!source) return;
  source->main = Voice{};
  source->oneShots.clear();
}

bool AudioMixerCore::IsPlaying(SourceId id) const {
  std::lock_guard lock(mutex_);
  const Source* source = FindLocked(id);
  return source && SoundingLocked(*source);
}

bool AudioMixerCore::SoundingLocked(const Source& source) {
  return !source.main.Finished() || std::any_of(source.oneShots.begin(), source.oneShots.end(),
                                                [](const Voice& v) { return !v.Finished(); });
}

bool AudioMixerCore::EchoSilentLocked() const {
  return silentFrames_ >= delayLine_.size() / kChannels;
}

bool AudioMixerCore::Quiet() const {
  std::lock_guard lock(mutex_);
  if (!EchoSilentLocked()) return false;
  return std::none_of(sources_.begin(), sources_.end(),
                      [](const auto& entry) { return SoundingLocked(entry.second); });
}

void AudioMixerCore::SetParameter(std::string_view name, float value) {
  std::lock_guard lock(mutex_);
  if (!std::isfinite(value)) value = 0;
  if (name == kWetMix) {
    wetMix_ = Clamp01(value);
  } else if (name == kEchoDecay) {
    echoDecay_ = std::clamp(value, 0.0f, kMaxDecay);
  } else if (name == kEchoDelay) {
    constexpr double kCapacity = static_cast<double>(kMaxEchoDelaySeconds) * kRate;
    double frames = std::clamp(static_cast<double>(value) * kRate, 1.0, kCapacity);
    ResizeDelayLocked(static_cast<std::size_t>(frames));
    echoDelaySeconds_ =
        static_cast<float>(static_cast<double>(delayLine_.size() / kChannels) / kRate);
  } else {
    otherParameters_.insert_or_assign(std::string(name), value);
  }
}

float AudioMixerCore::GetParameter(std::string_view name) const {
  std::lock_guard lock(mutex_);
  if (name == kWetMix) return wetMix_;
  if (name == kEchoDecay) return echoDecay_;
  if (name == kEchoDelay) return echoDelaySeconds_;
  auto it = otherParameters_.find(name);
  return it == otherParameters_.end() ? 0.0f : it->second;
}

std::size_t AudioMixerCore::ActiveVoices() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& [id, source] : sources_) {
    if (!source.main.Finished()) ++count;
    for (const Voice& v : source.oneShots) count += v.Finished() ? 0 : 1;
  }
  return count;
}

std::size_t AudioMixerCore::EchoFramesRun() const {
  std::lock_guard lock(mutex_);
  return echoFramesRun_;
}

void AudioMixerCore::Render(float* out, std::size_t frames) {
  if (!out || frames == 0) return;
  std::memset(out, 0, frames * kChannels * sizeof(float));
  std::lock_guard lock(mutex_);
  bool sounding = false;
  for (auto& [id, source] : sources_) {
    if (source.volume <= 0) {
      // Silent sources still move on, so a muted word does not resume later.
      auto skip = [frames](Voice& v) {
        if (v.Finished()) return;
        if (v.clip->live) {
          v.clip->live->MixInto(nullptr, frames, 0);
          return;
        }
        if (v.clip->stream) {
          v.clip->stream->MixInto(nullptr, frames, 0);
          return;
        }
        std::size_t length = v.clip->Frames();
        v.position =
            v.loop ? (v.position + frames) % length : std::min(length, v.position + frames);
      };
      skip(source.main);
      for (Voice& v : source.oneShots) skip(v);
      continue;
    }
    sounding = sounding || SoundingLocked(source);
    MixVoice(source.main, source.volume, out, frames);
    for (Voice& v : source.oneShots) MixVoice(v, source.volume * v.scale, out, frames);
  }
  // Silence in and a silent line out: the block stays silent and the line, all zeros, reads
  // the same from wherever it stands.
  if (!sounding && EchoSilentLocked()) return;
  ApplyEcho(out, frames);
}

void AudioMixerCore::MixVoice(Voice& voice, float gain, float* out, std::size_t frames) {
  if (voice.clip && voice.clip->live) {
    voice.clip->live->MixInto(out, frames, gain);
    return;
  }
  if (voice.clip && voice.clip->stream) {
    voice.clip->stream->MixInto(out, frames, gain);
    return;
  }
  std::size_t done = 0;
  while (done < frames && !voice.Finished()) {
    const AudioClip& clip = *voice.clip;
    std::size_t length = clip.Frames();
    std::size_t count = std::min(frames - done, length - voice.position);
    const float* in = clip.samples.data() + voice.position * kChannels;
    float* dst = out + done * kChannels;
    for (std::size_t i = 0; i < count * kChannels; ++i) dst[i] += in[i] * gain;
    voice.position += count;
    done += count;
    if (voice.loop && voice.position >= length) voice.position = 0;
  }
}

void AudioMixerCore::ResizeDelayLocked(std::size_t frames) {
  const std::size_t capacity = delayLine_.size() / kChannels;
  if (frames == capacity) return;
  // The newest frames move over, oldest first, so the line reads on as it would have; a
  // longer line starts with silence for the time the shorter one did not hold.
  std::vector<float> line(frames * kChannels, 0.0f);
  const std::size_t kept = std::min(frames, capacity);
  for (std::size_t i = 0; i < kept; ++i) {
    const std::size_t from = (writeFrame_ + capacity - kept + i) % capacity;
    std::copy_n(&delayLine_[from * kChannels], kChannels, &line[(frames - kept + i) * kChannels]);
  }
  const bool silent = silentFrames_ >= capacity;
  delayLine_ = std::move(line);
  writeFrame_ = 0;
  silentFrames_ = silent ? frames : std::min(silentFrames_, frames);
}

void AudioMixerCore::ApplyEcho(float* out, std::size_t frames) {
  // A feedback delay line on the whole mix: it runs on after the voices have ended, so the
  // echo of a word rings on until it has decayed to silence. The line is as long as the
  // delay, so the frame read is the one about to be written over.
  const std::size_t capacity = delayLine_.size() / kChannels;
  const float wet = wetMix_;
  const float decay = echoDecay_;
  std::size_t sinceSound = silentFrames_;  // zero frames written in a row
  for (std::size_t f = 0; f < frames; ++f) {
    bool silent = true;
    for (int c = 0; c < kChannels; ++c) {
      float dry = out[f * kChannels + c];
      float delayed = delayLine_[writeFrame_ * kChannels + c];
      float feed = dry + delayed * decay;
      if (std::fabs(feed) < kInaudible) feed = 0;
      silent = silent && feed == 0;
      delayLine_[writeFrame_ * kChannels + c] = feed;
      out[f * kChannels + c] = std::clamp(dry + wet * delayed, -1.0f, 1.0f);
    }
    writeFrame_ = (writeFrame_ + 1) % capacity;
    sinceSound = silent ? std::min(sinceSound + 1, capacity) : 0;
  }
  silentFrames_ = sinceSound;
  echoFramesRun_ += frames;
}

void AudioMixerCore::ReapLocked() {
  for (auto& [id, source] : sources_) {
    if (source.main.clip && source.main.Finished()) source.main.clip.reset();
    std::erase_if(source.oneShots, [](const Voice& v) { return v.Finished(); });
  }
}

AudioMixerCore::Source* AudioMixerCore::FindLocked(SourceId id) {
  auto it = sources_.find(id);
  return it == sources_.end() ? nullptr : &it->second;
}

const AudioMixerCore::Source* AudioMixerCore::FindLocked(SourceId id) const {
  auto it = sources_.find(id);
  return it == sources_.end() ? nullptr : &it->second;
}

}  // namespace keldrim
