#pragma once
// Speech made on the device. The work happens off the main thread: text goes in, PCM
// comes out through TakeFinished, and no call blocks on a synthesis. Nothing is logged
// from the synthesis thread; the results say what happened.
#include <cstdint>
#include <string>
#include <vector>

namespace keldrim {

struct SynthesizedSpeech {
  std::uint64_t id = 0;
  bool ok = false;
  int rate = 0;  // samples per second, mono
  std::vector<std::int16_t> samples;
  std::string error;  // what failed, empty when ok
  bool cut = false;   // longer than the synthesiser's limit: the rest is missing
};

class SpeechSynthesizer {
 public:
  virtual ~SpeechSynthesizer() = default;
  // Gets the voice ready in the background, so that the first word does not wait for it.
  virtual void Prepare() = 0;
  // Queues `text` and returns its id (never 0).
  virtual std::uint64_t Synthesize(std::string text) = 0;
  // Nobody waits for `id` any more: it is skipped if it has not started.
  virtual void Cancel(std::uint64_t id) = 0;
  // The syntheses finished since the last call, in the order they were queued.
  virtual std::vector<SynthesizedSpeech> TakeFinished() = 0;
};

}  // namespace keldrim
