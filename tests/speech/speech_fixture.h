#pragma once
// A speech test server and the speech rig pointed at it, plus the waits the tests share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/itc_mod.h"
#include "platform/runtime/scene.h"
#include "tests/speech/speech_rig.h"
#include "tests/web_audio/tts_server_fixture.h"

namespace keldrim::test {

// The vocabulary index of `word`, so the tests name words rather than numbers.
inline int IndexOf(const std::string& word) {
  const auto& v = Vocabulary();
  auto it = std::find(v.begin(), v.end(), word);
  if (it == v.end()) throw std::runtime_error("not in the vocabulary: " + word);
  return static_cast<int>(it - v.begin());
}

inline SpeechRigOptions OptionsFor(const TtsTestServer& server, bool render = true) {
  SpeechRigOptions o;
  o.ttsHost = "127.0.0.1:" + std::to_string(server.Port());
  o.web.caFile = server.CaFile();
  o.renderEachFrame = render;
  return o;
}

class SpeechTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Running()) << server.StartError(); }
  void MakeRig(bool render = true) {
    rig = std::make_unique<SpeechRig>(OptionsFor(server, render));
  }
  ITCmod& Itc() { return rig->Itc(); }

  // Steps until `n` speech requests have been made (words shown while speech is on).
  void StepUntilRequests(std::size_t n) {
    ASSERT_TRUE(rig->StepUntil([&] { return rig->web.requests.size() >= n; }, 20))
        << "only " << rig->web.requests.size() << " of " << n << " requests were made";
  }
  void WaitForTransfers() { ASSERT_TRUE(rig->WaitForTransfers(30)) << "a transfer never ended"; }
  // Steps until `n` one-shots have started on `_as`.
  void StepUntilOneShots(int n) {
    ASSERT_TRUE(rig->StepUntil([&] { return Itc()._as->OneShotCount() >= n; }, 2))
        << Itc()._as->OneShotCount() << " of " << n << " words played";
  }
  // Steps until the speech source has finished what it plays.
  void PlayOut() {
    ASSERT_TRUE(rig->StepUntil([&] { return !Itc()._as->IsPlaying(); }, 10));
  }

  TtsTestServer server;
  std::unique_ptr<SpeechRig> rig;
};

}  // namespace keldrim::test
