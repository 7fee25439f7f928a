#include "review/playhead.h"

#include <algorithm>
#include <cmath>

namespace keldrim {

FrameSpan LoopAround(std::uint64_t frame, int rate, double seconds, std::uint64_t frames) {
  const auto half = static_cast<std::uint64_t>(std::max(0.0, seconds) * std::max(rate, 0));
  FrameSpan s;
  s.from = frame > half ? frame - half : 0;
  s.to = std::min(frames, frame + half);
  if (s.to < s.from) s.to = s.from;
  return s;
}

void Playhead::PlayFrom(std::uint64_t frame) {
  if (loop_ && (frame < loop_->from || frame >= loop_->to)) frame = loop_->from;
  origin_ = began_ = position_ = frame;
  state_ = State::Playing;
}

void Playhead::Pause() {
  if (state_ == State::Playing) state_ = State::Paused;
}

void Playhead::Stop() {
  state_ = State::Stopped;
  position_ = loop_ ? loop_->from : began_;
}

void Playhead::SetLoop(std::optional<FrameSpan> loop) {
  if (loop && loop->to <= loop->from) loop.reset();
  loop_ = loop;
}

bool Playhead::Update(std::uint64_t played, bool ended) {
  if (state_ != State::Playing) return false;
  position_ = origin_ + played;
  if (loop_ && (position_ >= loop_->to || (ended && position_ >= loop_->from))) {
    // The frames past the end start the loop again (a stream restarts on a frame, so what it
    // played past the end is dropped).
    origin_ = position_ = loop_->from;
    return true;
  }
  if (ended) {
    state_ = State::Stopped;
    position_ = began_;
  }
  return false;
}

}  // namespace keldrim
