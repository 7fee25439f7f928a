// The volume and echo knobs as heard in the mixed output: the same spoken word played at
// two knob settings, measured over the word and over what follows it.
#include <gtest/gtest.h>

#include "tests/speech/pcm_measures.h"
#include "tests/speech/speech_fixture.h"

namespace keldrim::test {
namespace {

constexpr std::size_t kSecond = AudioClip::kRate;

class SpeechLevelsTest : public SpeechTest {
 protected:
  // Shows `word` in the next cycle and steps until it has been played out.
  void SpeakNext(const std::string& word) {
    const std::size_t before = rig->web.requests.size();
    rig->random.QueueWord(IndexOf(word));
    StepUntilRequests(before + 1);
    WaitForTransfers();
    StepUntilOneShots(static_cast<int>(before) + 1);
    PlayOut();
  }
};

TEST_F(SpeechLevelsTest, VolumeKnobScalesTheSpokenWord) {
  MakeRig();
  ASSERT_TRUE(rig->PowerOn());
  Itc().volumeFill->SetFill(1);
  SpeakNext("together");
  Itc().volumeFill->SetFill(0.25f);
  SpeakNext("together");

  const auto& onsets = rig->Onsets();
  ASSERT_EQ(onsets.size(), 2u);
  ASSERT_EQ(onsets[0].clip->samples, onsets[1].clip->samples) << "one word, two levels";
  const std::size_t n = onsets[0].clip->Frames();
  const auto& out = rig->output;
  const double loudRms = Rms(out, onsets[0].frame, onsets[0].frame + n);
  const double quietRms = Rms(out, onsets[1].frame, onsets[1].frame + n);
  const float loudPeak = Peak(out, onsets[0].frame, onsets[0].frame + n);
  const float quietPeak = Peak(out, onsets[1].frame, onsets[1].frame + n);
  ASSERT_GT(quietRms, 0.005) << "the quiet word is still heard";
  EXPECT_NEAR(loudRms / quietRms, 4.0, 0.04);
  EXPECT_NEAR(loudPeak / quietPeak, 4.0, 0.04);
  EXPECT_EQ(MaxDeviation(out, onsets[1].frame, *onsets[1].clip, 0.25f), 0.0f);
}

TEST_F(SpeechLevelsTest, EchoKnobLeavesATailAfterTheWord) {
  MakeRig();
  ASSERT_TRUE(rig->PowerOn());
  Itc().echoFill->SetFill(0);
  SpeakNext("together");
  rig->Step(120);
  // Three seconds on, what the delay line held of the dry word has died away.
  rig->Step(180);
  Itc().echoFill->SetFill(0.6f);
  SpeakNext("together");
  rig->Step(330);

  const auto& onsets = rig->Onsets();
  ASSERT_EQ(onsets.size(), 2u);
  const std::size_t n = onsets[0].clip->Frames();
  const auto& out = rig->output;
  const std::size_t dryEnd = onsets[0].frame + n;
  const std::size_t wetEnd = onsets[1].frame + n;
  const double wordRms = Rms(out, onsets[0].frame, dryEnd);
  ASSERT_GT(wordRms, 0.01);

  EXPECT_EQ(Peak(out, dryEnd, dryEnd + kSecond), 0.0f) << "no echo: silence after the word";
  const double tail = Rms(out, wetEnd, wetEnd + kSecond);
  EXPECT_GT(tail, 0.1 * wordRms) << "echo: the word rings on after it ends";
  EXPECT_GT(Peak(out, wetEnd, wetEnd + kSecond), 0.05f);
  // The repeats fade: four seconds later the tail is far below its first second.
  EXPECT_LT(Rms(out, wetEnd + 4 * kSecond, wetEnd + 5 * kSecond), 0.01 * tail);
}

}  // namespace
}  // namespace keldrim::test
