/*
 * Copies captured frames out of ring buffers into a recording file, away from the code that
 * captures them. Attach and Detach bound what is taken from a ring as a segment, Mark queues
 * words, and Round, run by the worker thread or by Step, empties both queues into the writer
 * through Pump. The mutex guards the segments, markers, flags and lost count shared by the two
 * sides; the writer, the read position and the commit counters are touched on Round's side alone.
 * Finish sets a flag that lets a last round drain the queues and close the file.
 */
#include "recording/recording_pump.h"

#include <algorithm>
#include <chrono>

#include "platform/services/log.h"

namespace keldrim {
namespace {
constexpr auto kPoll = std::chrono::milliseconds(20);
constexpr std::size_t kBlockFrames = 4096;
}  // namespace

RecordingPump::Mode RecordingPump::DefaultMode() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return Mode::Inline;
#else
  return Mode::Thread;
#endif
}

RecordingPump::RecordingPump(Opener open, int rate, Mode mode)
    : rate_(rate), mode_(mode), open_(std::move(open)), block_(kBlockFrames) {
  // The thread starts in the body, when the members Run uses are already constructed.
  if (mode_ == Mode::Thread) thread_ = std::thread([this] { Run(); });
}

// Inline mode has no thread to join, so the remaining rounds run here until Round returns false;
// otherwise what the ring still holds would not reach the file.
RecordingPump::~RecordingPump() {
  Finish();
  if (thread_.joinable()) thread_.join();
  while (mode_ == Mode::Inline && running_) running_ = Round(false);
}

void RecordingPump::Step() {
  if (mode_ == Mode::Inline && running_) running_ = Round(false);
}

void RecordingPump::Attach(std::shared_ptr<CaptureRing> ring) {
  std::lock_guard lock(mutex_);
  if (!segments_.empty() && segments_.back().end == UINT64_MAX) return;  // one at a time
  // The segment begins at what the ring has captured so far, so sound in it from before Attach is
  // not recorded.
  const std::uint64_t start = ring->Written();
  segments_.push_back({std::move(ring), start});
}

void RecordingPump::Detach() {
  std::lock_guard lock(mutex_);
  if (segments_.empty() || segments_.back().end != UINT64_MAX) return;
  Segment& s = segments_.back();
  s.end = s.ring->Written();
  // A segment from ring frame 1000 to 5800 moves base_ on by 4800, so the next ring's sound
  // follows straight on in the file whatever its own count says.
  base_ += s.end - s.start;
}

const CaptureRing* RecordingPump::Ring() const {
  std::lock_guard lock(mutex_);
  if (segments_.empty() || segments_.back().end != UINT64_MAX) return nullptr;
  return segments_.back().ring.get();
}

std::uint64_t RecordingPump::Position() const {
  std::lock_guard lock(mutex_);
  if (segments_.empty() || segments_.back().end != UINT64_MAX) return base_;
  return base_ + segments_.back().ring->Written() - segments_.back().start;
}

void RecordingPump::Mark(std::string word) {
  // Position takes the mutex itself and the mutex is not recursive, so it is called before the
  // lock below. At 48 kHz, frame 7200 gives a marker at 0.15 s.
  const std::uint64_t frame = Position();
  std::lock_guard lock(mutex_);
  markers_.push_back({std::move(word), static_cast<double>(frame) / rate_, frame});
  wake_.notify_one();
}

void RecordingPump::Finish() {
  // Detach locks for itself, so it runs before the lock here. It also fixes the last segment's
  // end, without which Pump would not let that segment go.
  Detach();
  std::lock_guard lock(mutex_);
  finishing_ = true;
  wake_.notify_one();
}

bool RecordingPump::Failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

bool RecordingPump::Done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

std::uint64_t RecordingPump::LostFrames() const {
  std::lock_guard lock(mutex_);
  return lost_;
}

void RecordingPump::Run() {
  while (Round(true)) {
  }
}

bool RecordingPump::Round(bool wait) {
  if (!opened_) {
    opened_ = true;
    writer_ = open_();
    if (!writer_) {
      std::lock_guard lock(mutex_);
      failed_ = done_ = true;
      segments_.clear();
      return false;
    }
    lastCommit_ = std::chrono::steady_clock::now();
  }
  bool finishing;
  {
    std::unique_lock lock(mutex_);
    if (wait) wake_.wait_for(lock, kPoll, [this] { return finishing_ || !markers_.empty(); });
    // The flag is copied before Pump and acted on after it: if Finish comes in between, the next
    // round completes the file.
    finishing = finishing_;
  }
  Pump();
  if (broken_) {
    // What was written stays readable; the recorder sees the failure and stops.
    writer_->Close();
    std::lock_guard lock(mutex_);
    failed_ = done_ = true;
    segments_.clear();
    markers_.clear();
    return false;
  }
  // Once a second (of sound or of time) the file is made readable to here.
  const auto now = std::chrono::steady_clock::now();
  if (sinceCommit_ > 0 && (sinceCommit_ >= static_cast<std::uint64_t>(rate_) ||
                           now - lastCommit_ >= std::chrono::seconds(1))) {
    writer_->Commit();
    sinceCommit_ = 0;
    lastCommit_ = now;
  }
  if (finishing) {
    Pump();  // everything detached before the flag was seen
    writer_->Close();
    std::lock_guard lock(mutex_);
    done_ = true;
    return false;
  }
  return true;
}

bool RecordingPump::Put(const float* frames, std::size_t n) {
  if (!broken_ && !writer_->Write(frames, n)) broken_ = true;
  return !broken_;
}

void RecordingPump::Pump() {
  std::vector<RecordingMarker> markers;
  {
    std::lock_guard lock(mutex_);
    markers.swap(markers_);
  }
  for (const RecordingMarker& m : markers) writer_->AddMarker(m);
  for (;;) {
    Segment s;
    {
      // The segment is copied and the lock released, so Attach and Position do not wait for a disk
      // write; the copy's shared pointer keeps the ring alive meanwhile.
      std::lock_guard lock(mutex_);
      if (segments_.empty()) return;
      s = segments_.front();
    }
    if (fresh_) {
      pos_ = s.start;
      fresh_ = false;
    }
    const std::uint64_t limit = std::min(s.end, s.ring->Written());
    const std::uint64_t held = s.ring->Held();
    // With pos_ 1000, Held() 9000 and limit 20000, 8000 silent frames go out in blocks of 4096 and
    // 3904, and copying resumes at 9000.
    if (pos_ < held && pos_ < limit) {
      // Fell a ring behind (the disk stalled): the gap is kept as silence so the markers
      // stay where their words were.
      const std::uint64_t gap = std::min(held, limit) - pos_;
      std::fill(block_.begin(), block_.end(), 0.0f);
      for (std::uint64_t left = gap; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlockFrames));
        if (!Put(block_.data(), n)) return;
        left -= n;
      }
      {
        std::lock_guard lock(mutex_);
        if (lost_ == 0)
          Log::Warning("recording: the file fell behind the microphone; a gap is silent");
        lost_ += gap;
      }
      sinceCommit_ += gap;
      pos_ += gap;
    }
    while (pos_ < limit) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(limit - pos_, kBlockFrames));
      s.ring->CopyOut(pos_, block_.data(), n);
      if (!Put(block_.data(), n)) return;
      pos_ += n;
      sinceCommit_ += n;
    }
    std::lock_guard lock(mutex_);
    // This tests the copy taken above: if Detach has fixed the end since, the copy still says open
    // and the next pass finishes the segment.
    if (s.end == UINT64_MAX || pos_ < s.end) return;
    segments_.pop_front();
    fresh_ = true;
  }
}

}  // namespace keldrim
