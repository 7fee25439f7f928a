#include "bench/speech/shown_word.h"

#include <array>
#include <chrono>
#include <thread>

namespace keldrim::bench {

FirstSample ShowWordUntilFirstSample(test::SpeechRig& rig, const std::string& word, Pacing pacing) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kFrame = std::chrono::duration<double>(1.0 / 60);
  ITCmod& itc = rig.Itc();
  itc.history.clear();  // keeps the history text the same size on every run
  itc.i1 = 1;
  itc.w1 = word;
  std::array<float, 64 * AudioClip::kChannels> block{};
  FirstSample l;

  const auto start = Clock::now();
  itc.SetWords();
  const std::size_t request = rig.web.requests.size() - 1;
  auto nextFrame = start;
  const auto giveUp = start + std::chrono::seconds(10);
  for (; !l.ok && Clock::now() < giveUp; ++l.frames) {
    rig.Step();  // the frame whose pump sends the request, then the ones that wait for it
    if (l.answered == 0 && rig.web.requests[request]->IsDone()) {
      l.answered = std::chrono::duration<double>(Clock::now() - start).count();
    }
    // The clip may open with a few zero samples: render through them at once.
    while (!l.ok && rig.mixer.ActiveVoices() > 0) {
      rig.mixer.Render(block.data(), block.size() / AudioClip::kChannels);
      for (float v : block) l.ok = l.ok || v != 0.0f;
    }
    if (l.ok) l.total = std::chrono::duration<double>(Clock::now() - start).count();
    if (pacing.paced && !l.ok) {
      nextFrame += std::chrono::duration_cast<Clock::duration>(kFrame);
      std::this_thread::sleep_until(nextFrame);
    }
  }
  if (itc._as->clip) l.clipSeconds = itc._as->clip->Seconds();
  // Plays the rest of the word out of the mixer before the next run.
  while (rig.mixer.ActiveVoices() > 0) {
    rig.mixer.Render(block.data(), block.size() / AudioClip::kChannels);
  }
  return l;
}

bool TimeShownWord(benchmark::State& state, test::SpeechRig& rig, const std::string& word,
                   Pacing pacing) {
  double frames = 0, answered = 0, after = 0;
  for (auto _ : state) {
    FirstSample l = ShowWordUntilFirstSample(rig, word, pacing);
    if (!l.ok) {
      state.SkipWithError("the word never sounded");
      return false;
    }
    state.SetIterationTime(l.total);
    frames += l.frames;
    answered += l.answered;
    after += l.total - l.answered;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frames"] = frames / n;
  state.counters["answered_ms"] = 1e3 * answered / n;
  state.counters["after_ms"] = 1e3 * after / n;
  return true;
}

}  // namespace keldrim::bench
