#pragma once
// Where the review's playback is in a recording, from the frames its stream has played (the
// mixer's count, never the wall clock): playing, paused or stopped, and a loop window that
// sends the playback back to its start when the playhead reaches its end.
#include <cstdint>
#include <optional>

namespace keldrim {

struct FrameSpan {
  std::uint64_t from = 0, to = 0;  // [from, to)
  bool operator==(const FrameSpan&) const = default;
};

// A window of `seconds` either side of `frame`, within a recording `frames` long.
FrameSpan LoopAround(std::uint64_t frame, int rate, double seconds, std::uint64_t frames);

class Playhead {
 public:
  enum class State { Stopped, Playing, Paused };

  State GetState() const { return state_; }
  // The frame shown: where playback is, was paused, or starts next.
  std::uint64_t Position() const { return position_; }
  const std::optional<FrameSpan>& Loop() const { return loop_; }

  // Playback (re)starts at `frame` (within a loop, if one is set): a new stream begins there
  // and counts its played frames from 0.
  void PlayFrom(std::uint64_t frame);
  // Playback stops where it is, to go on from there.
  void Pause();
  // Playback stops and the playhead goes back to where it began (the loop's start, if any).
  void Stop();
  // A loop window (nothing: none). While playing outside it, the next Update restarts.
  void SetLoop(std::optional<FrameSpan> loop);
  // Where the playhead moved to for the stream's played frames; `ended`: the stream has
  // played everything it will. True when playback must restart at Position() (the loop
  // wrapped): the caller starts a new stream there.
  bool Update(std::uint64_t played, bool ended);

 private:
  State state_ = State::Stopped;
  std::uint64_t origin_ = 0;  // where the current stream began
  std::uint64_t began_ = 0;   // where the last Play began, for Stop
  std::uint64_t position_ = 0;
  std::optional<FrameSpan> loop_;
};

}  // namespace keldrim
