/*
 * Streams a recording through a ring with one writer and one reader. Fill copies blocks in and
 * advances written_; MixInto takes frames out and advances read_. Both counters only grow, their
 * difference is what the ring holds, and the sound is over once ended_ is set and they are equal.
 */
#include "platform/local/recording_stream.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>

#include "platform/services/log.h"

namespace keldrim {
namespace {

// How often the reading thread looks for room in the ring, and for a file that grew.
constexpr auto kPoll = std::chrono::milliseconds(10);

}  // namespace

RecordingStream::RecordingStream(std::shared_ptr<RecordingSound> sound, std::uint64_t from)
    : sound_(std::move(sound)),
      ring_(std::make_unique<float[]>(kRingFrames)),
      block_(kBlockFrames),
      next_(from) {
  if (!sound_) {
    ended_.store(true, std::memory_order_release);
    return;
  }
  Fill();
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error& e) {
    Log::Warning(std::string("audio: cannot stream the recording (") + e.what() + ")");
    ended_.store(true, std::memory_order_release);  // what was read plays
  }
}

RecordingStream::~RecordingStream() {
  {
    // Setting the flag under the mutex keeps the wake-up from falling between Run's check and its
    // wait.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

ClipPtr RecordingStream::Clip(std::shared_ptr<RecordingSound> sound, std::uint64_t from) {
  auto clip = std::make_shared<AudioClip>();
  clip->stream = std::make_shared<RecordingStream>(std::move(sound), from);
  return clip;
}

bool RecordingStream::Fill() {
  const std::uint64_t written = written_.load(std::memory_order_relaxed);
  // With 32768 written and 4000 read, 4000 frames are free: less than a block, so nothing is read
  // yet.
  const std::uint64_t room = kRingFrames - (written - read_.load(std::memory_order_acquire));
  if (room < kBlockFrames) return false;
  if (next_ >= sound_->Frames()) sound_->Refresh();
  const std::size_t got = sound_->Read(next_, block_.data(), kBlockFrames);
  for (std::size_t i = 0; i < got; ++i) ring_[(written + i) % kRingFrames] = block_[i];
  next_ += got;
  // Published after the samples, so a mixer that sees the new count also sees them.
  written_.store(written + got, std::memory_order_release);
  return got > 0;
}

void RecordingStream::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    lock.unlock();
    const bool more = Fill();
    // A false from Fill can also mean a full ring, so the end needs an empty ring and a last look
    // at the file's length.
    if (!more && next_ >= sound_->Frames() &&
        read_.load(std::memory_order_acquire) == written_.load(std::memory_order_relaxed) &&
        sound_->Refresh() <= next_) {
      // Everything read has been played and the file has not grown since.
      ended_.store(true, std::memory_order_release);
      return;
    }
    lock.lock();
    if (!more) wake_.wait_for(lock, kPoll, [this] { return stop_; });
  }
}

void RecordingStream::MixInto(float* out, std::size_t frames, float gain) {
  const std::uint64_t read = read_.load(std::memory_order_relaxed);
  const std::uint64_t held = written_.load(std::memory_order_acquire) - read;
  // Short of data, it mixes what is there: 300 held of 512 asked adds 300 frames and leaves the
  // rest of `out` as it was.
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(frames, held));
  if (out) {
    for (std::size_t i = 0; i < count; ++i) {
      const float v = ring_[(read + i) % kRingFrames] * gain;
      out[i * AudioClip::kChannels] += v;
      out[i * AudioClip::kChannels + 1] += v;
    }
  }
  // Release frees the slots only after they were read; a null `out` still advances.
  read_.store(read + count, std::memory_order_release);
}

bool RecordingStream::Finished() const {
  return ended_.load(std::memory_order_acquire) &&
         read_.load(std::memory_order_acquire) == written_.load(std::memory_order_acquire);
}

}  // namespace keldrim
