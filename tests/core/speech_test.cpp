// Speech: the request built for a word, playing in completion order, and the toggle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/scene.h"
#include "platform/services/log.h"
#include "tests/common/temp_dir.h"
#include "tests/core/receiver_rig.h"

namespace keldrim::test {
namespace {

// Checks the encoding functions with a table, then follows a word from display to sound. A shown
// word sends a request that the rig records in web.urls; nothing answers until the test calls
// Complete with that request's index, and a few frames later the body is decoded and played as a
// one-shot. Because the test picks the moment and order of each answer, it can switch speech or
// power off, or swap answers, while requests are open.
constexpr const char* kUrlPrefix =
    "https://127.0.0.1:8443/translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=";

// A run of whitespace becomes a single %20, also at the ends, where it is not trimmed. Letters,
// digits, the apostrophe and - _ . ~ pass through, and other bytes are escaped one by one, so a
// two-byte character gives two escapes.
TEST(TtsEncodingTest, QueryEncoding) {
  struct Case {
    const char* word;
    const char* encoded;
  };
  // The no-break space case is split into two literals because a hex escape takes in every hex
  // digit after it, and the b would become part of it.
  const Case cases[] = {
      {"don't", "don't"},
      {"a  b\tc", "a%20b%20c"},
      {" lead\r\n\ttrail  ", "%20lead%20trail%20"},
      {"a&b", "a%26b"},
      {"50%", "50%25"},
      {"\xC3\xA9", "%C3%A9"},
      {"#", "%23"},
      {"+", "%2B"},
      {"?", "%3F"},
      {"=", "%3D"},
      {"A-z_0.9~", "A-z_0.9~"},
      {"a\xC2\xA0"
       "b",
       "a%20b"},  // no-break space is whitespace too
      {"\xF0\x9F\x91\xBB", "%F0%9F%91%BB"},
      {"\xFF", "%FF"},  // a stray byte is escaped as it is
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeTtsWord(c.word), c.encoded) << c.word;
  EXPECT_EQ(TtsUrl("tts.example:8443", "don't"),
            "https://tts.example:8443/translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=don't");
}

class SpeechTest : public ::testing::Test {
 protected:
  TempDir temp;
  std::filesystem::path dir = temp.Path();
  // Declared before m, which binds to the receiver inside this rig. It is held by pointer so that
  // TearDown can end it early; m must not be used after that.
  std::unique_ptr<ReceiverRig> rig = std::make_unique<ReceiverRig>(dir / "store.sqlite");
  ITCmod& m = *rig->itc;
  void TearDown() override { rig.reset(); }
  // Queues cycles that show the given vocabulary entries one after another (no scan).
  void QueueWords(std::vector<int> indices) {
    // Outcome 1 picks the first index, so the zeros in the other four places are never shown.
    for (int i : indices) rig->random.QueueCycle(0, 1, {i, 0, 0, 0, 0});
  }
  void WaitForRequests(std::size_t n) {
    // The list keeps every request since the rig was built, so n is a running total and not the
    // number of new requests.
    ASSERT_TRUE(rig->RunUntil([&] { return rig->web.urls.size() >= n; }, 10));
  }
  // Enough frames for a queued completion to be pumped and its waiter resumed.
  void Settle() { rig->Step(3); }
};

TEST_F(SpeechTest, RequestForShownWordIsLoggedAndPlayedOnce) {
  rig->SetSession("s");
  QueueWords({241});  // "don't"
  // Starts before power-on so that the line logged along with the request is caught.
  LogCapture log;
  rig->PowerOn();
  WaitForRequests(1);
  EXPECT_EQ(rig->web.urls[0], std::string(kUrlPrefix) + "don't");
  EXPECT_EQ(m.result, "don't");
  EXPECT_EQ(m.url, rig->web.urls[0]);
  const auto lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "don't"), 1);
  EXPECT_EQ(m._as->OneShotCount(), 0) << "waits for the response";
  // Half a second of frames without an answer, to show that playing waits for the response and not
  // for a timer.
  rig->Step(30);
  EXPECT_EQ(m._as->OneShotCount(), 0);
  rig->web.Complete(0, true, "MP3:spoken");
  Settle();
  EXPECT_EQ(m._as->OneShotCount(), 1);
  ASSERT_TRUE(m._as->clip);
  // The rig's decoder gives 441 frames per byte of the body, and "MP3:spoken" has 10 bytes. Other
  // tests use the length the same way to tell which clip was played.
  EXPECT_EQ(m._as->clip->Frames(), 441u * 10);
  EXPECT_EQ(rig->decoder.decoded, std::vector<std::string>{"MP3:spoken"});
}

TEST_F(SpeechTest, SpeechOffSendsAndLogsNothing) {
  m.ClickedTTS();
  rig->SetSession("s");
  QueueWords({241, 20});
  LogCapture log;
  rig->PowerOn();
  // The power-on record and two word records make three, so both words have been shown when the
  // checks run.
  ASSERT_TRUE(rig->RunUntil([&] { return m.history.size() == 3; }, 10));
  EXPECT_TRUE(rig->web.urls.empty());
  for (const std::string& line : log.Lines()) {
    EXPECT_NE(line, "don't");
    EXPECT_NE(line, "be");
  }
  // Turning it on again does not speak the word already shown.
  m.ClickedTTS();
  rig->Step();
  EXPECT_TRUE(rig->web.urls.empty());
}

TEST_F(SpeechTest, PendingWordPlaysAfterSpeechOffAndAfterPowerOff) {
  rig->SetSession("s");
  QueueWords({20});
  rig->PowerOn();
  WaitForRequests(1);
  m.ClickedTTS();
  // Neither the toggle nor the power-off cancels a request already sent; its answer is still
  // handled while the receiver is off.
  rig->PowerOffAndWait();
  rig->web.Complete(0, true, "MP3:be");
  Settle();
  EXPECT_EQ(m._as->OneShotCount(), 1);
}

TEST_F(SpeechTest, WordsPlayInCompletionOrder) {
  rig->SetSession("s");
  QueueWords({20, 21});  // "be", "at"
  rig->PowerOn();
  WaitForRequests(2);
  EXPECT_EQ(rig->web.urls[1], std::string(kUrlPrefix) + "at");
  // Answers the second request first. Its body has 9 bytes and the later one 5, so the clip
  // lengths prove that each plays as it arrives, without waiting for earlier words.
  rig->web.Complete(1, true, "MP3:at-at");
  Settle();
  EXPECT_EQ(m._as->OneShotCount(), 1);
  EXPECT_EQ(m._as->clip->Frames(), 441u * 9);
  rig->web.Complete(0, true, "MP3:b");
  Settle();
  EXPECT_EQ(m._as->OneShotCount(), 2);
  EXPECT_EQ(m._as->clip->Frames(), 441u * 5);
  EXPECT_EQ(rig->decoder.decoded, (std::vector<std::string>{"MP3:at-at", "MP3:b"}));
}

TEST_F(SpeechTest, FailedOrNonAudioResponsePlaysNothingAndCyclingGoesOn) {
  rig->SetSession("s");
  QueueWords({20, 21, 22});
  rig->PowerOn();
  WaitForRequests(1);
  rig->web.Complete(0, false, "");
  WaitForRequests(2);
  // This request succeeds, but its body is not audio, so the failure comes up only in decoding.
  // The wait for a third request then shows that the cycle went on.
  rig->web.Complete(1, true, "<html>quota exceeded</html>");
  WaitForRequests(3);
  Settle();
  EXPECT_EQ(m._as->OneShotCount(), 0);
  EXPECT_TRUE(m.isStarted);
  EXPECT_EQ(m.ITC1->Text(), "one");
  // Both bodies reached the decoder, even the empty one from the failed request. The third request
  // is never answered.
  EXPECT_EQ(rig->decoder.decoded.size(), 2u);
}

TEST_F(SpeechTest, ToggleFacesAndStatusText) {
  EXPECT_TRUE(m.ttsEnabled);
  m.ClickedTTS();
  EXPECT_FALSE(m.ttsEnabled);
  EXPECT_FALSE(m.ttsBtn->IsShownSelf());
  EXPECT_TRUE(m.ttsBtnOff->IsShownSelf());
  EXPECT_EQ(m.ttsText->Text(), "TTS OFF");
  EXPECT_EQ(m.ttsText->GetColor(), Color::Red());
  // The message lasts 2 s, which is 120 frames: after 119 it is still there, and the next step
  // blanks it.
  rig->Step(119);
  EXPECT_EQ(m.ttsText->Text(), "TTS OFF");
  rig->Step();
  EXPECT_EQ(m.ttsText->Text(), "");
  EXPECT_EQ(m.ttsText->GetColor(), Color::Red()) << "the colour stays";

  // Two presses a second apart: the first sequence blanks the second message.
  const double first = rig->Now();
  m.ClickedTTS();
  EXPECT_TRUE(m.ttsEnabled);
  EXPECT_TRUE(m.ttsBtn->IsShownSelf());
  EXPECT_FALSE(m.ttsBtnOff->IsShownSelf());
  EXPECT_EQ(m.ttsText->Text(), "TTS ON");
  EXPECT_EQ(m.ttsText->GetColor(), Color::Green());
  rig->Step(60);
  m.ClickedTTS();
  EXPECT_EQ(m.ttsText->Text(), "TTS OFF");
  ASSERT_TRUE(rig->RunUntil([&] { return m.ttsText->Text().empty(); }, 3));
  // The first press was at 0 s and the second at 1 s. The text goes at 2 s, on the first press's
  // schedule, within half a frame.
  EXPECT_NEAR(rig->Now() - first, 2.0, 0.5 / 60);
  EXPECT_EQ(m.ttsText->GetColor(), Color::Red());
  m.ttsText->SetText("marker");
  // Reaches 3 s, two seconds after the second press. That sequence blanks the label whatever it
  // holds by then, even the marker.
  rig->Step(60);
  EXPECT_EQ(m.ttsText->Text(), "") << "the second sequence blanks it again";
}

}  // namespace
}  // namespace keldrim::test
