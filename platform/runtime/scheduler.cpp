#include "platform/runtime/scheduler.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/services/log.h"

namespace keldrim {
namespace {

// Sums of frame deltas carry rounding error: sixty frames of 1/60 s must make one second.
constexpr double kTimeTolerance = 1e-9;

}  // namespace

Scheduler::~Scheduler() {
  ++depth_;  // frames destroyed here must not sweep under this loop
  for (auto& e : entries_) {
    if (e->handle) std::exchange(e->handle, {}).destroy();
  }
  entries_.clear();
}

void Scheduler::Start(Component* owner, Sequence sequence, std::string name) {
  Sequence::Handle h = sequence.Release();
  if (!h) {
    Log::Warning("scheduler: an empty sequence was started; nothing runs");
    return;
  }
  if (h.done()) {
    h.destroy();
    return;
  }
  h.promise().scheduler = this;
  h.promise().wait = {};
  h.promise().wait.startFrame = time_.frame;
  auto entry = std::make_unique<Entry>();
  entry->handle = h;
  entry->owner = owner;
  entry->name = std::move(name);
  Entry& e = *entry;
  entries_.push_back(std::move(entry));
  Run(e);
  if (depth_ == 0) Sweep();
}

void Scheduler::Run(Entry& e) {
  e.running = true;
  ++steps_;
  ++depth_;
  e.handle.resume();
  --depth_;
  e.running = false;
  // A sequence that ended, or was stopped while it ran, is destroyed now that it has
  // suspended and nothing is executing inside its frame.
  if (e.handle && (e.stopped || e.handle.done())) std::exchange(e.handle, {}).destroy();
}

bool Scheduler::Due(const Entry& e) const {
  const WaitState& w = e.handle.promise().wait;
  if (time_.frame <= w.startFrame) return false;
  switch (w.kind) {
    case WaitKind::None:
    case WaitKind::Frame:
      return true;
    case WaitKind::ScaledSeconds:
      return time_.time + kTimeTolerance >= w.until;
    case WaitKind::RealSeconds:
      return time_.realTime + kTimeTolerance >= w.until;
    case WaitKind::Condition:
      return !w.condition || w.condition->Ended(time_);
  }
  return false;
}

void Scheduler::ResumeDue() {
  ++depth_;
  // Sequences started during the walk are appended past `count` and wait for a later frame.
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Entry& e = *entries_[i];
    if (!e.handle || e.stopped || e.running) continue;
    if (Due(e)) Run(e);
  }
  --depth_;
  if (depth_ == 0) Sweep();
}

double Scheduler::SecondsToNextDue(float timeScale) const {
  double next = std::numeric_limits<double>::infinity();
  for (const auto& e : entries_) {
    if (!e->handle || e->stopped || e->handle.done()) continue;
    const WaitState& w = e->handle.promise().wait;
    switch (w.kind) {
      case WaitKind::ScaledSeconds:
        if (timeScale > 0) next = std::min(next, (w.until - time_.time) / timeScale);
        break;
      case WaitKind::RealSeconds:
        next = std::min(next, w.until - time_.realTime);
        break;
      default:  // frame waits, and web requests whose completion is seen at a pump
        return 0;
    }
  }
  return std::max(next, 0.0);
}

void Scheduler::StopByName(const Component* owner, std::string_view name) {
  if (name.empty()) return;  // handle-started sequences are never stopped by name
  ++depth_;
  std::vector<Sequence::Handle> doomed;
  for (auto& e : entries_) {
    if (!e->handle || e->stopped || e->owner != owner || e->name != name) continue;
    e->stopped = true;
    // A running sequence is destroyed by Run once it suspends.
    if (!e->running) doomed.push_back(std::exchange(e->handle, {}));
  }
  for (Sequence::Handle h : doomed) h.destroy();
  --depth_;
  if (depth_ == 0) Sweep();
}

void Scheduler::StopAll(const Component* owner) {
  ++depth_;
  std::vector<Sequence::Handle> doomed;
  for (auto& e : entries_) {
    if (!e->handle || e->stopped || e->owner != owner) continue;
    e->stopped = true;
    if (!e->running) doomed.push_back(std::exchange(e->handle, {}));
  }
  for (Sequence::Handle h : doomed) h.destroy();
  --depth_;
  if (depth_ == 0) Sweep();
}

void Scheduler::Sweep() {
  std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->handle; });
}

std::size_t Scheduler::LiveCount() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(),
                    [](const auto& e) { return e->handle && !e->stopped && !e->handle.done(); }));
}

std::size_t Scheduler::LiveCount(const Component* owner) const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [owner](const auto& e) {
        return e->owner == owner && e->handle && !e->stopped && !e->handle.done();
      }));
}

}  // namespace keldrim
