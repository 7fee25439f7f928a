#pragma once
// A recording's sound as the review plays it: backwards, through a band-pass filter, with
// the mains hum taken out. Reading through it never changes the file.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/services/recording_files.h"

namespace keldrim {

// A second-order filter from the audio EQ cookbook (direct form I).
class Biquad {
 public:
  static Biquad BandPass(double rate, double centre, double q);
  static Biquad Notch(double rate, double frequency, double q);
  float Process(float x);
  void Reset();
  // The gain of the filter at `frequency` (its magnitude response).
  double GainAt(double rate, double frequency) const;

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

struct PlayFilters {
  bool reverse = false;
  bool bandPass = false;  // the voice band, 300 Hz to 3.4 kHz
  int humHz = 0;          // 0, 50 or 60: a notch at the mains and its first two harmonics
  bool operator==(const PlayFilters&) const = default;
};

class PlayedSound final : public RecordingSound {
 public:
  // Plays `source` at `rate` with `filters`; reversed, frame 0 is the source's frame
  // `reverseEnd - 1`.
  PlayedSound(std::shared_ptr<RecordingSound> source, int rate, PlayFilters filters,
              std::uint64_t reverseEnd);
  std::uint64_t Frames() const override;
  std::uint64_t Refresh() override;
  // Reads are expected in order (a stream's); a jump starts the filters afresh.
  std::size_t Read(std::uint64_t from, float* out, std::size_t count) override;
  // The source's frame that frame `played` of this sound is.
  std::uint64_t SourceFrame(std::uint64_t played) const;

 private:
  std::shared_ptr<RecordingSound> source_;
  PlayFilters filters_;
  std::uint64_t reverseEnd_;
  std::mutex mutex_;
  std::vector<Biquad> chain_;
  std::uint64_t next_ = 0;  // where the filters' state continues
};

}  // namespace keldrim
