#pragma once
// The software mixer behind every audio source: voices per source, a master echo on the
// post-mix, float output at 44100 Hz stereo. A device backend pulls from Render on its own
// thread; every other call comes from the main thread. Backend-free, so tests render it
// directly.
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/audio.h"
#include "platform/services/capture_ring.h"

namespace keldrim {

class AudioMixerCore final : public AudioOutput {
 public:
  static constexpr int kRate = AudioClip::kRate;
  static constexpr int kChannels = AudioClip::kChannels;
  // Longest echo delay the delay line can hold.
  static constexpr double kMaxEchoDelaySeconds = 2.0;
  // One-shots a source keeps sounding at once; a further one replaces the oldest.
  static constexpr std::size_t kMaxOneShotsPerSource = 32;

  AudioMixerCore();
  ~AudioMixerCore() override;
  AudioMixerCore(const AudioMixerCore&) = delete;
  AudioMixerCore& operator=(const AudioMixerCore&) = delete;

  SourceId CreateSource() override;
  void DestroySource(SourceId id) override;
  void SetSourceVolume(SourceId id, float volume) override;
  void PlayOneShot(SourceId id, ClipPtr clip, float volumeScale) override;
  void Play(SourceId id, ClipPtr clip, bool loop) override;
  // Stops everything the source plays, its main voice and its one-shots.
  void Stop(SourceId id) override;
  // True while the source's main voice or any of its one-shots is sounding.
  bool IsPlaying(SourceId id) const override;
  // "WetMix" (echo wet level, 0..1, default 0), "EchoDelay" (seconds, default 0.25),
  // "EchoDecay" (feedback per repeat, 0..0.95, default 0.5). Other names are kept and read
  // back but affect nothing.
  void SetParameter(std::string_view name, float value) override;
  float GetParameter(std::string_view name) const override;

  // Mixes the next `frames` frames into `interleavedStereo` (overwriting it). Called from
  // the device thread; allocates nothing. Voices that end here are released later on the
  // main thread.
  void Render(float* interleavedStereo, std::size_t frames);

  // Voices currently sounding over all sources (for tests and diagnostics).
  std::size_t ActiveVoices() const;
  // Frames the echo's delay line has processed so far (for tests and diagnostics): it
  // stands still while nothing sounds and the line holds only silence.
  std::size_t EchoFramesRun() const;
  // True while nothing could be heard: no voice sounding or waiting to start in any source
  // (muted ones included, since they still move on), no live clip whose capture still runs,
  // and the echo's delay line all silence. A device may stop pulling then; Render would only return
  // zeros.
  bool Quiet() const;

 private:
  struct Voice {
    ClipPtr clip;
    std::size_t position = 0;  // next frame to play
    float scale = 1;
    bool loop = false;
    // A live clip plays for as long as its capture runs; once that has ended it only ever
    // gives silence, so it is finished as a clip that played to its end. A streamed clip is
    // finished when its stream says so.
    bool Finished() const {
      if (!clip) return true;
      if (clip->stream) return clip->stream->Finished();
      if (clip->live) return clip->live->Ended();
      return position >= clip->Frames();
    }
  };
  struct Source {
    float volume = 1;
    Voice main;
    std::vector<Voice> oneShots;
  };

  static bool SoundingLocked(const Source& source);
  bool EchoSilentLocked() const;
  // Drops voices that Render has finished (main thread, lock held).
  void ReapLocked();
  Source* FindLocked(SourceId id);
  const Source* FindLocked(SourceId id) const;
  static void MixVoice(Voice& voice, float gain, float* out, std::size_t frames);
  // Makes the delay line `frames` long (lock held).
  void ResizeDelayLocked(std::size_t frames);
  void ApplyEcho(float* out, std::size_t frames);

  mutable std::mutex mutex_;
  std::map<SourceId, Source> sources_;
  SourceId nextId_ = 1;

  std::map<std::string, float, std::less<>> otherParameters_;
  float wetMix_ = 0;
  float echoDelaySeconds_ = 0.25f;
  float echoDecay_ = 0.5f;

  // Feedback delay line, interleaved stereo, exactly the delay long (allocated when the
  // delay is set, on the main thread).
  std::vector<float> delayLine_;
  std::size_t writeFrame_ = 0;  // next frame of the line to write, and the one read
  // Frames written in a row with nothing but zeros, up to the line's capacity; at capacity
  // the whole line is silent, so it may stand still without changing what it plays later.
  std::size_t silentFrames_ = 0;
  std::size_t echoFramesRun_ = 0;
};

}  // namespace keldrim
