#pragma once
// What the review of a recording plays and draws with that only the build knows: a stream
// that plays a recording's sound from its file, and where the build has their libraries a
// spectrum and a time stretcher. The app wires one in; the review never sees how.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/services/audio.h"
#include "platform/services/recording_files.h"
#include "platform/services/spectrum.h"
#include "platform/services/time_stretch.h"

namespace keldrim {

// A sound the mixer plays, and how far it got.
class PlayedStream : public ClipStream {
 public:
  // Frames the mixer has taken so far.
  virtual std::uint64_t Played() const = 0;
};

class ReviewTools {
 public:
  virtual ~ReviewTools() = default;
  // Plays `sound` (mono, at the mixer's rate) from frame `from`.
  virtual std::shared_ptr<PlayedStream> Stream(std::shared_ptr<RecordingSound> sound,
                                               std::uint64_t from) = 0;
  // The spectrum of blocks of `frames` frames; null where the build has no transform.
  virtual std::unique_ptr<Spectrum> NewSpectrum(std::size_t frames) = 0;
  // A stretcher for sound at `rate`; null where the build has none.
  virtual std::unique_ptr<TimeStretch> NewStretch(int rate) = 0;
};

}  // namespace keldrim
