// The receiver speaks: each shown word goes to the local HTTPS endpoint as one GET, comes
// back as MP3 made from that word, and sounds in the output; speech off, power-off and
// responses that overtake each other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/sdl/sdl_audio_device.h"
#include "platform/services/log.h"
#include "tests/speech/pcm_measures.h"
#include "tests/speech/speech_fixture.h"

namespace keldrim::test {
namespace {

using namespace std::chrono_literals;

// The start of the request line as the server logs it; tests append the word, any extra query and
// ` HTTP/1.1`.
constexpr const char* kRequestPrefix = "GET /translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=";

// Reads the raw file as native floats. The integer division drops an incomplete float at the end,
// and the copy avoids reading floats through a byte pointer.
std::vector<float> ReadFloats(const std::filesystem::path& file) {
  std::vector<std::uint8_t> bytes = ReadFileBytes(file);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// Compares sample values, not pointers, since the expected clip is decoded separately from the one
// played. A null on either side gives false, so two missing clips never pass as equal.
bool SameSamples(const ClipPtr& a, const ClipPtr& b) { return a && b && a->samples == b->samples; }

TEST_F(SpeechTest, ShownWordIsRequestedOnceAndSoundsThroughTheDiskDriver) {
  MakeRig(/*render=*/false);  // SDL's disk driver pulls from the mixer here
  const ClipPtr expected = ExpectedClip("don't");
  ASSERT_TRUE(expected);
  rig->random.QueueWord(IndexOf("don't"));
  LogCapture log;
  ASSERT_TRUE(rig->PowerOn());
  StepUntilRequests(1);
  EXPECT_EQ(Itc().ITC1->Text(), "don't");
  WaitForTransfers();

  EXPECT_EQ(server.RequestLines(),
            std::vector<std::string>{std::string(kRequestPrefix) + "don't HTTP/1.1"});
  const auto lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "don't"), 1) << "the word logged once";
  EXPECT_TRUE(rig->web.requests[0]->Result().ok) << rig->web.requests[0]->Result().error;

  TempDir dir;
  const auto file = dir.Path() / "speech.raw";
  // The SDL settings have to be in place before the device opens, as SDL picks its driver and
  // output file then.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  {
    SdlAudioDevice device(rig->mixer);
    ASSERT_TRUE(device.Open());
    ASSERT_EQ(device.DriverName(), "disk");
    // The answer has already arrived, but the word starts only when frames are stepped again. The
    // device is therefore open and pulling before the first sample of speech, and the file may
    // begin with silence.
    StepUntilOneShots(1);
    // Without a delay the driver drains as fast as it can; wait until the word is out.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The deadline keeps a stalled driver from blocking the test; the expectation after the loop
    // tells the two ways out apart.
    while (rig->mixer.ActiveVoices() > 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(rig->mixer.ActiveVoices(), 0u);
    std::this_thread::sleep_for(30ms);  // the last buffers reach the file
  }
  ASSERT_TRUE(SameSamples(Itc()._as->clip, expected)) << "the body decoded is the word's MP3";

  // The device was destroyed at the end of the block above, so nothing is still writing to the
  // file when it is read.
  const std::vector<float> out = ReadFloats(file);
  // Both searches use the same threshold, so quiet edges of the word are trimmed alike and the two
  // durations can be compared.
  const Sounding heard = FindSounding(out, 1e-4f);
  const Sounding inClip = FindSounding(expected->samples, 1e-4f);
  ASSERT_FALSE(heard.Empty()) << "the disk driver wrote silence only (" << out.size()
                              << " samples)";
  EXPECT_GT(expected->Seconds(), 0.2);
  EXPECT_NEAR(heard.Seconds(), inClip.Seconds(), 0.001);
  // Volume knob at full: the samples are the clip's, unchanged.
  ASSERT_GE(heard.first, inClip.first);
  // The difference is where the clip's frame 0 lies in the file: sound first heard at file frame
  // 5000 and at clip frame 400 puts the start at 4600. The check before it keeps this unsigned
  // subtraction from wrapping.
  EXPECT_EQ(MaxDeviation(out, heard.first - inClip.first, *expected, 1.0f), 0.0f);
}

TEST_F(SpeechTest, SpeechOffSendsNothingAndLogsNothing) {
  MakeRig();
  Itc().ClickedTTS();
  ASSERT_FALSE(Itc().ttsEnabled);
  rig->random.QueueWord(IndexOf("together"));
  rig->random.QueueWord(IndexOf("sentence"));
  LogCapture log;
  ASSERT_TRUE(rig->PowerOn());
  // When the second word is on ITC1 the first has moved down to ITC2, so two words have been shown
  // with speech off. The 60 frames after it leave time for a late request to show up.
  ASSERT_TRUE(rig->StepUntil([&] { return Itc().ITC1->Text() == "sentence"; }, 20));
  rig->Step(60);
  EXPECT_EQ(Itc().ITC2->Text(), "together");

  EXPECT_TRUE(rig->web.urls.empty());
  EXPECT_EQ(rig->https.ActiveTransfers(), 0u);
  EXPECT_TRUE(server.LogLines().empty());
  for (const std::string& line : log.Lines()) {
    EXPECT_NE(line, "together");
    EXPECT_NE(line, "sentence");
  }
  EXPECT_EQ(Itc()._as->OneShotCount(), 0);
  // An exact zero is possible because the rig also mutes the panel's own sounds.
  EXPECT_EQ(Peak(rig->output, 0, FrameCount(rig->output)), 0.0f);
}

TEST_F(SpeechTest, SpeechTurnedOffWhileARequestIsPendingStillPlaysThatWord) {
  MakeRig();
  const ClipPtr expected = ExpectedClip("together");
  ASSERT_TRUE(expected);
  rig->random.QueueWord(IndexOf("together"));
  rig->random.QueueWord(IndexOf("sentence"));
  ASSERT_TRUE(rig->PowerOn());
  StepUntilRequests(1);
  ASSERT_EQ(Itc()._as->OneShotCount(), 0) << "the request is still under way";
  // Speech goes off between request and playback: the first word must still sound, while the
  // second, shown later, must not be requested.
  Itc().ClickedTTS();
  ASSERT_TRUE(rig->StepUntil([&] { return Itc().ITC1->Text() == "sentence"; }, 20));
  WaitForTransfers();
  StepUntilOneShots(1);
  PlayOut();
  // The extra frames would bring out a second one-shot, which the onset count below rules out.
  rig->Step(30);

  EXPECT_EQ(rig->web.urls.size(), 1u) << "the word shown with speech off is not fetched";
  EXPECT_EQ(server.RequestLines(),
            std::vector<std::string>{std::string(kRequestPrefix) + "together HTTP/1.1"});
  ASSERT_EQ(rig->Onsets().size(), 1u);
  EXPECT_TRUE(SameSamples(rig->Onsets()[0].clip, expected));
  EXPECT_EQ(MaxDeviation(rig->output, rig->Onsets()[0].frame, *expected, 1.0f), 0.0f);
}

TEST_F(SpeechTest, WordIsStillHeardAfterTheReceiverHasGoneOff) {
  MakeRig();
  const ClipPtr expected = ExpectedClip("together");
  ASSERT_TRUE(expected);
  rig->random.QueueWord(IndexOf("together"));
  // The key is the request's position, so only the first request carries the delay. The server
  // waits in real time while frames are stepped without waiting for the clock, which lets the
  // power-off finish first; the IsDone check below confirms that it did.
  rig->web.extraQuery[0] = "&delay_ms=1500";  // the answer comes after the power-off
  ASSERT_TRUE(rig->PowerOn());
  StepUntilRequests(1);
  ASSERT_TRUE(rig->PowerOffAndWait());
  ASSERT_FALSE(rig->web.requests[0]->IsDone())
      << "the response came before the power-off ended; nothing is shown by this run";
  EXPECT_FALSE(Itc().isStarted);
  ASSERT_FALSE(Itc().history.empty());
  EXPECT_NE(Itc().history.back().find("***SYSTEM OFF***"), std::string::npos);
  // Splits the recording at the power-off: everything before this frame must be silent, and the
  // word must start at or after it.
  const std::size_t offFrame = FrameCount(rig->output);

  WaitForTransfers();
  StepUntilOneShots(1);
  PlayOut();
  ASSERT_EQ(rig->Onsets().size(), 1u);
  EXPECT_GE(rig->Onsets()[0].frame, offFrame);
  EXPECT_EQ(Peak(rig->output, 0, offFrame), 0.0f);
  EXPECT_TRUE(SameSamples(rig->Onsets()[0].clip, expected));
  EXPECT_EQ(MaxDeviation(rig->output, rig->Onsets()[0].frame, *expected, 1.0f), 0.0f);
}

TEST_F(SpeechTest, WordsPlayInTheOrderTheirResponsesComplete) {
  MakeRig();
  const ClipPtr first = ExpectedClip("together");
  const ClipPtr second = ExpectedClip("sentence");
  ASSERT_TRUE(first && second);
  // If the two words decoded to the same samples, the order of playback could not be told from the
  // clips.
  ASSERT_NE(first->samples, second->samples);
  rig->random.QueueWord(IndexOf("together"));
  rig->random.QueueWord(IndexOf("sentence"));
  rig->web.extraQuery[0] = "&delay_ms=1500";  // the first word's answer is overtaken
  ASSERT_TRUE(rig->PowerOn());
  StepUntilRequests(2);
  // The second answer arrives first.
  ASSERT_TRUE(rig->WaitForTransfer(1, 20));
  ASSERT_FALSE(rig->web.requests[0]->IsDone()) << "the delayed answer was not overtaken";
  StepUntilOneShots(1);
  // The second word is played out before the first one's answer is awaited. Overlapping words
  // would be mixed together, and neither stretch of output could then be compared with a single
  // clip.
  PlayOut();
  WaitForTransfers();
  StepUntilOneShots(2);
  PlayOut();

  // Sent in the order shown; the two go over separate connections, so the server may log
  // them in either order.
  EXPECT_NE(rig->web.requests[0]->Url().find("q=together&"), std::string::npos);
  EXPECT_THAT(server.RequestLines(),
              ::testing::UnorderedElementsAre(
                  std::string(kRequestPrefix) + "together&delay_ms=1500 HTTP/1.1",
                  std::string(kRequestPrefix) + "sentence HTTP/1.1"));
  const auto& onsets = rig->Onsets();
  ASSERT_EQ(onsets.size(), 2u);
  EXPECT_TRUE(SameSamples(onsets[0].clip, second)) << "the word whose answer came first";
  EXPECT_TRUE(SameSamples(onsets[1].clip, first));
  // The earlier word has to end before the later one starts, which makes the two exact comparisons
  // below valid.
  EXPECT_LT(onsets[0].frame + second->Frames(), onsets[1].frame);
  EXPECT_EQ(MaxDeviation(rig->output, onsets[0].frame, *second, 1.0f), 0.0f);
  EXPECT_EQ(MaxDeviation(rig->output, onsets[1].frame, *first, 1.0f), 0.0f);
}

}  // namespace
}  // namespace keldrim::test
