#include "platform/services/capture_ring.h"

#include <algorithm>

namespace keldrim {

CaptureRing::CaptureRing(std::size_t frames)
    : capacity_(std::max<std::size_t>(frames, 1)), samples_(new float[capacity_]()) {}

void CaptureRing::Write(const float* mono, std::size_t frames) {
  std::uint64_t w = written_.load(std::memory_order_relaxed);
  if (frames > capacity_) {  // only the newest second can be kept
    mono += frames - capacity_;
    w += frames - capacity_;
    frames = capacity_;
  }
  for (std::size_t i = 0; i < frames; ++i) samples_[(w + i) % capacity_] = mono[i];
  written_.store(w + frames, std::memory_order_release);
}

void CaptureRing::CopyOut(std::uint64_t from, float* out, std::size_t frames) const {
  for (std::size_t i = 0; i < frames; ++i) out[i] = samples_[(from + i) % capacity_];
}

std::uint64_t CaptureRing::Held() const {
  const std::uint64_t w = Written();
  // A quarter of a second (or half a small ring) clear of the writer, which can go on for
  // that long while a copy is under way.
  const std::uint64_t keep = capacity_ - std::min<std::size_t>(capacity_ / 2, 11025);
  return w > keep ? w - keep : 0;
}

std::size_t CaptureRing::MixInto(float* out, std::size_t frames, float gain) {
  if (Ended()) return 0;
  const std::uint64_t w = written_.load(std::memory_order_acquire);
  frames = std::min(frames, capacity_);
  if (w < frames + kLagFrames) return 0;  // not enough recorded yet: silence
  const std::uint64_t target = w - frames - kLagFrames;
  const bool stalled = reading_ && w == lastWritten_;
  lastWritten_ = w;
  if (stalled && read_ > w - frames) return static_cast<std::size_t>(w - read_);
  // Contiguous reading keeps the sound clean; the reader starts afresh at the target when it
  // would overtake the writer or has fallen a capture block further behind.
  if (!reading_ || read_ > w - frames || read_ + kCaptureBlockFrames < target) read_ = target;
  reading_ = true;
  if (out) {
    for (std::size_t f = 0; f < frames; ++f) {
      float s = samples_[(read_ + f) % capacity_] * gain;
      out[2 * f] += s;
      out[2 * f + 1] += s;
    }
  }
  read_ += frames;
  const auto distance = static_cast<std::size_t>(w - read_);
  lastDistance_.store(distance, std::memory_order_relaxed);
  return distance;
}

}  // namespace keldrim
