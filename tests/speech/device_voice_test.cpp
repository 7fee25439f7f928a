// The receiver speaking with the device voice: the same speech steps, each request
// answered by espeak-ng on its own thread with a WAV body, played through `_as` like a
// fetched word. The HTTPS test server stays up to prove that nothing reaches it.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/services/log.h"
#include "tests/speech/pcm_measures.h"
#include "tests/speech/speech_fixture.h"

namespace keldrim::test {
namespace {

class DeviceVoiceTest : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    SpeechRigOptions o = OptionsFor(server);
    o.deviceVoice = true;
    rig = std::make_unique<SpeechRig>(o);
  }
  // Waits (in real time, the clock standing still) for the voice to answer every request
  // made so far, then steps until `n` words have started playing.
  void SpeakUntilOneShots(int n) {
    WaitForTransfers();
    StepUntilOneShots(n);
  }
  // Shows `word` on the display as the word cycle's outcome would.
  void ShowWord(const std::string& word) {
    Itc().i1 = 1;
    Itc().w1 = word;
    Itc().SetWords();
  }
  void ExpectNothingReachedTheNetwork() {
    EXPECT_TRUE(server.RequestLines().empty());
    EXPECT_EQ(server.ConnectionsUsed(), 0u);
    EXPECT_EQ(rig->https.ActiveTransfers(), 0u);
  }
};

TEST_F(DeviceVoiceTest, ASampleOfTheVocabularySoundsWithoutTheNetwork) {
  std::vector<std::string> words = {"don't"};
  const auto& vocabulary = Vocabulary();
  for (std::size_t i = 0; i < vocabulary.size(); i += 151) words.push_back(vocabulary[i]);
  for (const std::string& w : words) rig->random.QueueWord(IndexOf(w));
  LogCapture log;
  ASSERT_TRUE(rig->PowerOn());
  for (std::size_t k = 0; k < words.size(); ++k) {
    SCOPED_TRACE(words[k]);
    StepUntilRequests(k + 1);
    SpeakUntilOneShots(static_cast<int>(k + 1));
    ASSERT_TRUE(rig->web.requests[k]->Result().ok) << rig->web.requests[k]->Result().error;
    const SpeechRig::Onset& onset = rig->Onsets()[k];
    ASSERT_TRUE(onset.clip);
    EXPECT_GT(FindSounding(onset.clip->samples, 1e-3f).Seconds(), 0.1);
    PlayOut();
    // Volume at full, no echo: the output is the clip as decoded.
    EXPECT_LT(MaxDeviation(rig->output, onset.frame, *onset.clip, 1.0f), 1e-6f);
    EXPECT_GT(Rms(rig->output, onset.frame, onset.frame + onset.clip->Frames()), 0.01);
  }
  // The receiver asked as it always does, and logged each word once.
  for (std::size_t k = 0; k < words.size(); ++k) {
    EXPECT_EQ(rig->web.urls[k], TtsUrl(Itc().ttsHost, EncodeTtsWord(words[k])));
    const auto lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), EncodeTtsWord(words[k])), 1) << words[k];
  }
  ExpectNothingReachedTheNetwork();
}

TEST_F(DeviceVoiceTest, SpeechOffSpeaksNothingAndSpeechOnSpeaksTheNextWord) {
  rig->random.QueueWord(IndexOf("together"));
  rig->random.QueueWord(IndexOf("sentence"));
  Itc().ClickedTTS();  // off
  ASSERT_TRUE(rig->PowerOn());
  ASSERT_TRUE(rig->StepUntil([&] { return Itc().ITC1->Text() == "together"; }, 10));
  rig->Step(30);
  EXPECT_TRUE(rig->web.urls.empty());
  EXPECT_EQ(Itc()._as->OneShotCount(), 0);

  Itc().ClickedTTS();  // on: the word on the display is not spoken, the next one is
  StepUntilRequests(1);
  SpeakUntilOneShots(1);
  EXPECT_EQ(Itc().ITC1->Text(), "sentence");
  EXPECT_EQ(rig->web.urls.size(), 1u);
  ExpectNothingReachedTheNetwork();
}

TEST_F(DeviceVoiceTest, AWordShownWhileThePreviousStillSpeaksSoundsOverIt) {
  ShowWord("investigation");
  SpeakUntilOneShots(1);
  const SpeechRig::Onset first = rig->Onsets()[0];
  rig->Step(6);  // a tenth of a second into the first word
  ASSERT_TRUE(Itc()._as->IsPlaying());
  ShowWord("together");
  SpeakUntilOneShots(2);
  const SpeechRig::Onset second = rig->Onsets()[1];
  PlayOut();

  ASSERT_NE(first.clip, second.clip);
  const std::size_t firstEnd = first.frame + first.clip->Frames();
  ASSERT_LT(second.frame + 1000, firstEnd) << "the second word began after the first ended";
  // Where both sound, the output is their sum: neither cut the other off.
  float worst = 0;
  for (std::size_t f = second.frame; f < std::min(firstEnd, second.frame + second.clip->Frames());
       ++f) {
    for (std::size_t c = 0; c < kCh; ++c) {
      float want = first.clip->samples[(f - first.frame) * kCh + c] +
                   second.clip->samples[(f - second.frame) * kCh + c];
      worst = std::max(worst, std::fabs(rig->output[f * kCh + c] - want));
    }
  }
  EXPECT_LT(worst, 1e-5f);
  ExpectNothingReachedTheNetwork();
}

}  // namespace
}  // namespace keldrim::test
