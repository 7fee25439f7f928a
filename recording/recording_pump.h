#pragma once
// Carries captured sound from capture rings into a recording file on a thread of its own,
// so that no frame waits for the disk. The rings it reads follow one another (the capture
// may move between the monitor's and the recorder's own); the file's position counts the
// frames taken from each, in order. Markers are stamped with the position of the newest
// captured frame.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/capture_ring.h"
#include "platform/services/recording_files.h"

namespace keldrim {

class RecordingPump {
 public:
  using Opener = std::function<std::unique_ptr<AudioFileWriter>()>;
  // Thread: a thread of its own does the work. Inline: the owner's frames do it through
  // Step (where no thread can start: a browser build without threads).
  enum class Mode { Thread, Inline };
  static Mode DefaultMode();
  // `open` creates the file, on the pump's thread (creating it may wait on the disk).
  RecordingPump(Opener open, int rate, Mode mode = DefaultMode());
  ~RecordingPump();  // finishes and waits for the file to be complete
  RecordingPump(const RecordingPump&) = delete;
  RecordingPump& operator=(const RecordingPump&) = delete;

  // From now on the frames `ring` captures are recorded (after those of earlier rings).
  void Attach(std::shared_ptr<CaptureRing> ring);
  // The ring attached last stops being read after the frames it holds now.
  void Detach();
  const CaptureRing* Ring() const;  // attached; null when detached
  // The file position of the newest captured frame.
  std::uint64_t Position() const;
  void Mark(std::string word);
  // Detaches and lets the thread write what is left and complete the file; returns at once.
  void Finish();
  bool Done() const;  // finished and the file complete
  // The file could not be created, or a write to it failed (a full disk; logged): the
  // thread has completed what it holds and records nothing more.
  bool Failed() const;

  // Frames lost because the thread fell a ring's length behind (written as silence).
  std::uint64_t LostFrames() const;
  // Inline mode: one round of the work, without waiting; nothing in Thread mode.
  void Step();

 private:
  struct Segment {
    std::shared_ptr<CaptureRing> ring;
    std::uint64_t start = 0;
    std::uint64_t end = UINT64_MAX;  // open while attached
  };
  void Run();
  // One round: opens the file on the first, writes what the rings hold, commits once a
  // second, completes the file when finishing. False once there is nothing more to do.
  bool Round(bool wait);
  void Pump();  // one pass on the thread
  bool Put(const float* frames, std::size_t n);

  const int rate_;
  const Mode mode_;
  Opener open_;
  std::unique_ptr<AudioFileWriter> writer_;  // the thread's
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Segment> segments_;
  std::vector<RecordingMarker> markers_;  // waiting for the thread
  std::uint64_t base_ = 0;                // file position where the open segment begins
  bool finishing_ = false;
  bool done_ = false;
  bool failed_ = false;
  std::uint64_t lost_ = 0;
  // The thread's own.
  std::uint64_t pos_ = 0;  // ring position in the front segment
  bool fresh_ = true;      // the front segment has not been read yet
  bool broken_ = false;    // a write failed
  std::uint64_t sinceCommit_ = 0;
  bool opened_ = false;
  bool running_ = true;  // Round has more to do
  std::chrono::steady_clock::time_point lastCommit_;
  std::vector<float> block_;
  std::thread thread_;
};

}  // namespace keldrim
