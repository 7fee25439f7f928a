#pragma once
// Timed sequences: C++20 coroutines run by the runtime's scheduler.
//
//   Sequence Blink() {
//     lamp->Show();
//     co_await WaitSeconds(1);   // scaled time; 0 resumes in the next frame
//     lamp->Hide();
//   }
//   StartSequence(Blink());            // from its handle
//   StartSequence("Blink", Blink());   // by name; StopSequence("Blink") stops it
//
// A sequence does nothing until started; its first step runs inside the start call.
// Write sequences as member functions or free functions with by-value parameters: with
// g++ 12 a lambda whose own body is a coroutine dangles its captures, and a reference
// parameter dangles after the first suspension.
#include <coroutine>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/runtime/frame_time.h"

namespace keldrim {

class Scheduler;

// The open end of the waits: whatever else a sequence waits on (a web request, work on
// another thread) is a condition of its own kind. It is asked once a frame, when the
// sequences resume, from the frame after the wait began, until it holds.
class WaitCondition {
 public:
  virtual ~WaitCondition() = default;
  virtual bool Ended(const FrameTime& now) const = 0;
};

// The clocks the scheduler keeps itself, and a condition for everything else.
enum class WaitKind { None, ScaledSeconds, RealSeconds, Frame, Condition };

struct WaitState {
  WaitKind kind = WaitKind::None;
  std::uint64_t startFrame = 0;  // the frame the wait began in; it never ends in it
  double until = 0;              // scaled or real time at which it ends
  std::shared_ptr<const WaitCondition> condition;  // null: ends in the next frame
};

class Sequence {
 public:
  struct promise_type {
    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
    Scheduler* scheduler = nullptr;
    WaitState wait;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Sequence& operator=(Sequence&& o) noexcept;
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence();
  // Hands the coroutine over to the scheduler.
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_;
};

// Awaiters. Each has a constructor (no aggregates: g++ 12 destroys an aggregate awaiter
// with a non-trivial member twice).
class WaitSeconds {
 public:
  explicit WaitSeconds(double seconds) : seconds_(seconds) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept;
  void await_resume() const noexcept {}

 private:
  double seconds_;
};

class WaitRealSeconds {
 public:
  explicit WaitRealSeconds(double seconds) : seconds_(seconds) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept;
  void await_resume() const noexcept {}

 private:
  double seconds_;
};

class NextFrame {
 public:
  NextFrame() = default;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Waits until `condition` holds, and never ends in the frame it began in; a null condition
// ends in the next frame. Wait kinds outside the runtime are built on it (WaitWeb).
class WaitFor {
 public:
  explicit WaitFor(std::shared_ptr<const WaitCondition> condition)
      : condition_(std::move(condition)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept;
  void await_resume() const noexcept {}

 private:
  std::shared_ptr<const WaitCondition> condition_;
};

}  // namespace keldrim
