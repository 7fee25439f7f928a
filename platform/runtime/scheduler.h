#pragma once
// Runs timed sequences. Flat: every frame it walks the live sequences in the order they
// started and resumes those whose wait has ended; nothing chains coroutine handles.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/frame_time.h"
#include "platform/runtime/sequence.h"

namespace keldrim {

class Component;

class Scheduler {
 public:
  explicit Scheduler(const FrameTime& time) : time_(time) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the first step now, then keeps the sequence until it ends or is stopped.
  // An empty name means started from its handle: StopByName never touches it.
  void Start(Component* owner, Sequence sequence, std::string name = {});
  // Stops every sequence `owner` started by `name`. Safe from inside a sequence, even
  // for the sequence that is running.
  void StopByName(const Component* owner, std::string_view name);
  void StopAll(const Component* owner);
  // Resumes, in start order, the sequences whose wait ended by this frame.
  void ResumeDue();
  // Real seconds from this frame until the earliest wait can end at `timeScale`: 0 when
  // one may end in the next frame (a frame wait, a web request), infinity when none waits.
  double SecondsToNextDue(float timeScale) const;
  // Sequence steps run so far (starts and resumptions): a loop that sleeps tells from it
  // a frame in which a sequence did something.
  std::uint64_t Steps() const { return steps_; }
  std::size_t LiveCount() const;
  std::size_t LiveCount(const Component* owner) const;
  const FrameTime& Time() const { return time_; }

 private:
  struct Entry {
    Sequence::Handle handle;
    const Component* owner;
    std::string name;
    bool stopped = false;
    bool running = false;
  };
  bool Due(const Entry& e) const;
  void Run(Entry& e);
  void Sweep();
  const FrameTime& time_;
  std::vector<std::unique_ptr<Entry>> entries_;
  int depth_ = 0;  // nested Run calls (a sequence starting another)
  std::uint64_t steps_ = 0;
};

}  // namespace keldrim
