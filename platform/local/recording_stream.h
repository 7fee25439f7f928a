#pragma once
// A recording played from its file. A thread of its own reads the sound in blocks from a
// frame on into a ring that the mixer drains on the audio thread; nothing but the ring is
// held. The first block is read before the stream is handed to the mixer, so the sound
// starts with the next block the device asks for. A recording still being written is
// followed as its header grows; the stream ends once it has played what the file holds.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/services/audio.h"
#include "platform/services/recording_files.h"
#include "platform/services/review_tools.h"

namespace keldrim {

class RecordingStream final : public PlayedStream {
 public:
  static constexpr std::size_t kRingFrames = 32768;  // 0.74 s
  static constexpr std::size_t kBlockFrames = 4096;

  // Plays `sound` (mono, at the mixer's rate) from frame `from`.
  RecordingStream(std::shared_ptr<RecordingSound> sound, std::uint64_t from);
  ~RecordingStream() override;
  RecordingStream(const RecordingStream&) = delete;
  RecordingStream& operator=(const RecordingStream&) = delete;

  // A clip for an audio source that plays the stream.
  static ClipPtr Clip(std::shared_ptr<RecordingSound> sound, std::uint64_t from);

  void MixInto(float* out, std::size_t frames, float gain) override;
  bool Finished() const override;
  std::uint64_t Played() const override { return read_.load(std::memory_order_acquire); }

 private:
  // Reads the next block into the ring when it has room; false when it had no room or the
  // file nothing more.
  bool Fill();
  void Run();

  std::shared_ptr<RecordingSound> sound_;
  std::unique_ptr<float[]> ring_;
  std::vector<float> block_;               // the reading thread's
  std::uint64_t next_;                     // the file's next frame to read (the reading thread's)
  std::atomic<std::uint64_t> written_{0};  // frames put into the ring
  std::atomic<std::uint64_t> read_{0};     // frames the mixer took
  std::atomic<bool> ended_{false};         // nothing more comes into the ring
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace keldrim
