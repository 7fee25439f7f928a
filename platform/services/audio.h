#pragma once
// Audio as the components see it: decoded clips, sources that play them, a mixer with
// named float parameters. The mixing itself is backend-free
// (platform/local/audio_mixer_core.h); the device that consumes it is a backend.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keldrim {

class CaptureRing;

// Sound made while it plays (a recording read from its file as it goes). The mixer pulls it
// on the audio thread: neither call may block or allocate.
class ClipStream {
 public:
  virtual ~ClipStream() = default;
  // Adds the next `frames` frames times `gain` to interleaved stereo `out` (null: skips
  // them). Where the sound is not there yet, adds silence and holds its place.
  virtual void MixInto(float* out, std::size_t frames, float gain) = 0;
  // True once every frame of the sound has been played.
  virtual bool Finished() const = 0;
};

// Interleaved float PCM at the mixer's rate (44100 Hz, stereo). A live clip (a microphone's
// looping capture clip) has no samples of its own: the mixer plays its ring as it fills; a
// streamed clip neither: the mixer plays its stream until it is finished.
struct AudioClip {
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;
  std::vector<float> samples;
  std::shared_ptr<CaptureRing> live;
  std::shared_ptr<ClipStream> stream;
  std::size_t Frames() const { return samples.size() / kChannels; }
  double Seconds() const { return static_cast<double>(Frames()) / kRate; }
};
using ClipPtr = std::shared_ptr<const AudioClip>;

// A clip shorter than this counts as no sound.
inline constexpr double kMinClipSeconds = 0.005;

class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  // Decodes an MPEG audio body; null when it holds no sound (not MPEG, empty, too short).
  virtual ClipPtr DecodeMpeg(std::span<const std::uint8_t> bytes) = 0;
};

using SourceId = int;

// The engine every audio source plays into. Implementations serialise against their
// device thread; all calls come from the main thread.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual SourceId CreateSource() = 0;
  virtual void DestroySource(SourceId id) = 0;
  // Scales everything the source plays, including one-shots already sounding.
  virtual void SetSourceVolume(SourceId id, float volume) = 0;
  // Plays `clip` once on the source at `volumeScale`, over whatever the source plays.
  virtual void PlayOneShot(SourceId id, ClipPtr clip, float volumeScale) = 0;
  // Plays `clip` as the source's main voice, restarting it (loops when `loop`).
  virtual void Play(SourceId id, ClipPtr clip, bool loop) = 0;
  virtual void Stop(SourceId id) = 0;
  virtual bool IsPlaying(SourceId id) const = 0;
  // Named exposed parameters of the mixer ("WetMix": echo wet level 0..1).
  virtual void SetParameter(std::string_view name, float value) = 0;
  virtual float GetParameter(std::string_view name) const = 0;
};

}  // namespace keldrim
