#pragma once
// A recording's sound as the review plays it: backwards, through a band-pass filter, with
// the mains hum taken out, faster or slower at its own pitch. Reading through it never
// changes the file. At a speed other than 1, frame `from + k` of a stream read from `from`
// is the sound about `from + k * speed`.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/services/recording_files.h"
#include "platform/services/time_stretch.h"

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
  double speed = 1;       // 0.25 to 2, the pitch kept (with a stretcher)
  bool operator==(const PlayFilters&) const = default;
};

class PlayedSound final : public RecordingSound {
 public:
  // Plays `source` at `rate` with `filters`; reversed, frame 0 is the source's frame
  // `reverseEnd - 1`.
  PlayedSound(std::shared_ptr<RecordingSound> source, int rate, PlayFilters filters,
              std::uint64_t reverseEnd, std::unique_ptr<TimeStretch> stretch = nullptr);
  std::uint64_t Frames() const override;
  std::uint64_t Refresh() override;
  // Reads are expected in order (a stream's); a jump starts the filters afresh.
  std::size_t Read(std::uint64_t from, float* out, std::size_t count) override;
  // The source's frame that frame `played` of this sound is.
  std::uint64_t SourceFrame(std::uint64_t played) const;

 private:
  // Frames [from, from + count) reversed and filtered as asked, without the stretch.
  std::size_t ReadPlain(std::uint64_t from, float* out, std::size_t count);
  bool Stretched() const { return stretch_ && filters_.speed != 1; }
  std::shared_ptr<RecordingSound> source_;
  PlayFilters filters_;
  std::uint64_t reverseEnd_;
  std::mutex mutex_;
  std::vector<Biquad> chain_;
  std::uint64_t next_ = 0;  // where the filters' state continues
  std::mutex stretchMutex_;
  std::unique_ptr<TimeStretch> stretch_;
  std::uint64_t outNext_ = ~std::uint64_t{0};  // the next frame out of the stretch
  std::uint64_t base_ = 0;                     // where the stretched stream began
  std::uint64_t inNext_ = 0;                   // the next frame into the stretch
  bool pushedLast_ = false;
  std::vector<float> block_;
};

}  // namespace keldrim
