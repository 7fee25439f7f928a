#pragma once
// The looping capture clip's samples: a capture device writes mono frames round a ring on
// its own thread while the mixer reads them on the audio thread, a short fixed distance
// behind the writer. One writer, one reader, no lock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace keldrim {

class CaptureRing {
 public:
  // Buffering of the live path, in frames at 44100 Hz: what the capture device gathers
  // before it hands samples over and the distance the reader keeps behind the writer. A
  // heard sample lags the microphone by their sum plus the output device's buffer, 512
  // frames (11.6 ms) with the 256-frame buffers the output device asks for; the reader
  // catches up once the distance has grown by another capture block, so the lag never
  // exceeds one capture block more (640 frames, 14.5 ms).
  static constexpr std::size_t kCaptureBlockFrames = 128;
  static constexpr std::size_t kLagFrames = 128;
  // The lag for an output device that pulls `outputBufferFrames` at a time (as granted).
  static constexpr std::size_t NominalLatencyFrames(std::size_t outputBufferFrames) {
    return kCaptureBlockFrames + kLagFrames + outputBufferFrames;
  }
  static constexpr std::size_t MaxLatencyFrames(std::size_t outputBufferFrames) {
    return NominalLatencyFrames(outputBufferFrames) + kCaptureBlockFrames;
  }

  explicit CaptureRing(std::size_t frames);
  std::size_t Capacity() const { return capacity_; }

  // Writer side (capture thread).
  void Write(const float* mono, std::size_t frames);
  std::uint64_t Written() const { return written_.load(std::memory_order_acquire); }
  // The capture has ended: from now on the clip plays silence rather than the last second
  // over and over.
  void End() { ended_.store(true, std::memory_order_release); }
  bool Ended() const { return ended_.load(std::memory_order_acquire); }

  // A second reader (a recorder's thread), by absolute position: copies the frames
  // [from, from + frames) to `out`. The caller keeps to frames written and still held,
  // well clear of the writer's next lap (see Held).
  void CopyOut(std::uint64_t from, float* out, std::size_t frames) const;
  // The oldest position CopyOut may read safely while the writer goes on.
  std::uint64_t Held() const;

  // Reader side (mixer thread). Adds the next `frames` frames, times `gain`, to interleaved
  // stereo `out` (null: only moves on). Where the writer has not yet got far enough, has
  // stalled or has ended, the reader holds back and adds silence. Returns the distance
  // behind the writer, in frames, at which the block ended.
  std::size_t MixInto(float* out, std::size_t frames, float gain);
  // The distance at which the reader's latest block ended (for measurements).
  std::size_t LastDistance() const { return lastDistance_.load(std::memory_order_relaxed); }

 private:
  std::size_t capacity_;
  std::unique_ptr<float[]> samples_;
  std::atomic<std::uint64_t> written_{0};
  std::atomic<bool> ended_{false};
  std::atomic<std::size_t> lastDistance_{0};
  std::uint64_t lastWritten_ = 0;  // reader only: the writer's count at the last block
  std::uint64_t read_ = 0;         // reader only
  bool reading_ = false;           // reader only: a block has been read since the last catch-up
};

}  // namespace keldrim
