#include "platform/runtime/sequence.h"

#include <cmath>
#include <exception>
#include <string>

#include "platform/runtime/scheduler.h"
#include "platform/services/log.h"

namespace keldrim {
namespace {

// Records a timed wait that ends `seconds` after now on the chosen clock. A wait of zero
// or less (or NaN) ends in the next frame, since a wait never ends in its own frame.
void BeginTimedWait(Sequence::Handle h, WaitKind kind, double seconds) {
  WaitState& w = h.promise().wait;
  w = {};
  w.kind = kind;
  if (std::isnan(seconds) || seconds < 0) seconds = 0;
  if (const Scheduler* s = h.promise().scheduler) {
    const FrameTime& t = s->Time();
    w.startFrame = t.frame;
    w.until = (kind == WaitKind::RealSeconds ? t.realTime : t.time) + seconds;
  } else {
    w.until = seconds;
  }
}

}  // namespace

void Sequence::promise_type::unhandled_exception() noexcept {
  // The sequence ends here (the coroutine goes to its final suspension); the app goes on.
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Warning(std::string("timed sequence stopped by an exception: ") + e.what());
  } catch (...) {
    Log::Warning("timed sequence stopped by an unknown exception");
  }
}

Sequence& Sequence::operator=(Sequence&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Sequence::~Sequence() {
  if (handle_) handle_.destroy();  // never started
}

void WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
  BeginTimedWait(h, WaitKind::ScaledSeconds, seconds_);
}

void WaitRealSeconds::await_suspend(Sequence::Handle h) const noexcept {
  BeginTimedWait(h, WaitKind::RealSeconds, seconds_);
}

void NextFrame::await_suspend(Sequence::Handle h) const noexcept {
  WaitState& w = h.promise().wait;
  w = {};
  w.kind = WaitKind::Frame;
  if (const Scheduler* s = h.promise().scheduler) w.startFrame = s->Time().frame;
}

void WaitFor::await_suspend(Sequence::Handle h) const noexcept {
  WaitState& w = h.promise().wait;
  w = {};
  w.kind = WaitKind::Condition;
  w.condition = condition_;
  if (const Scheduler* s = h.promise().scheduler) w.startFrame = s->Time().frame;
}

}  // namespace keldrim
