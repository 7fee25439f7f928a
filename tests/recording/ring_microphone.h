#pragma once
// One capture device whose ring the caller fills, one block at a time: a microphone for runs
// on the virtual clock and for benchmarks, where no sound card is.
#include <memory>
#include <string>
#include <vector>

#include "platform/services/capture_ring.h"
#include "platform/services/microphone.h"

namespace keldrim::test {

class RingMicrophone final : public Microphone {
 public:
  // `ringFrames`: the ring's size; 0 takes the size the capture asks for.
  explicit RingMicrophone(std::size_t ringFrames = 0) : ringFrames_(ringFrames) {}
  std::vector<std::string> Devices() override {
    return present ? std::vector<std::string>{"Test Microphone"} : std::vector<std::string>{};
  }
  ClipPtr Start(const std::string& device, bool, int seconds, int frequency) override {
    ++starts;
    End(device);
    ring = std::make_shared<CaptureRing>(
        ringFrames_ ? ringFrames_ : static_cast<std::size_t>(seconds) * frequency);
    auto clip = std::make_shared<AudioClip>();
    clip->live = ring;
    return clip;
  }
  void End(const std::string&) override {
    if (ring) ring->End();
    ring.reset();
  }
  bool IsRecording(const std::string&) override { return ring != nullptr; }
  // What the device hears next.
  void Capture(const std::vector<float>& block) {
    if (ring) ring->Write(block.data(), block.size());
  }

  bool present = true;
  int starts = 0;
  std::shared_ptr<CaptureRing> ring;

 private:
  std::size_t ringFrames_;
};

}  // namespace keldrim::test
