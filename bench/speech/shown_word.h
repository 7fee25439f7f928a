#pragma once
// Shared by the speech benchmarks: a word shown on the display as an outcome of the word
// cycle would, timed to the first non-zero sample out of the mixer.
#include <benchmark/benchmark.h>

#include <string>

#include "tests/speech/speech_rig.h"

namespace keldrim::bench {

struct FirstSample {
  bool ok = false;
  double total = 0;     // seconds, shown word to first sample
  double answered = 0;  // seconds, shown word to the answer seen
  int frames = 0;
  double clipSeconds = 0;  // the word's clip
};

struct Pacing {
  bool paced = true;  // frames 60 times a second, else back to back
};

// Steps frames until the word sounds (at most ten seconds), then plays it out of the mixer.
FirstSample ShowWordUntilFirstSample(test::SpeechRig& rig, const std::string& word, Pacing pacing);

// Times `word` shown again and again (manual time: shown word to first sample), with the
// counters frames, answered_ms and after_ms (answer seen to first sample). False (and the
// run skipped with an error) when the word once did not sound.
bool TimeShownWord(benchmark::State& state, test::SpeechRig& rig, const std::string& word,
                   Pacing pacing);

}  // namespace keldrim::bench
