// Answers that hold no speech: each leaves the output silent (a cut-short MP3 gives only
// what arrived), warns once per request where something failed, and the receiver cycles on
// and shows its later words.
#include <gtest/gtest.h>

#include <optional>

#include "platform/services/log.h"
#include "tests/speech/pcm_measures.h"
#include "tests/speech/speech_fixture.h"
#include "tests/web_audio/refusing_port.h"

namespace keldrim::test {
namespace {

enum class Endpoint { Refusing, OtherCa, ServerMode };

struct BadAnswer {
  const char* name;
  Endpoint endpoint;
  const char* mode;     // the server's mode for ServerMode
  const char* warning;  // in the one warning each request logs; empty: none expected
  bool transferFails;   // the web client reports a failure (else a 200 with a bad body)
  bool partialSound;    // the part of the word that arrived is played
};

const BadAnswer kBadAnswers[] = {
    {"ConnectionRefused", Endpoint::Refusing, "", "connection failed", true, false},
    {"UntrustedCertificate", Endpoint::OtherCa, "ok", "certificate not trusted", true, false},
    {"NotFoundWithHtml", Endpoint::ServerMode, "404", "HTTP status 404", true, false},
    {"EmptyBody", Endpoint::ServerMode, "empty", "", false, false},
    {"RandomBytes", Endpoint::ServerMode, "random", "holds no MPEG audio", false, false},
    {"TruncatedMp3", Endpoint::ServerMode, "truncated", "", false, true},
    {"EndlessChunkedBody", Endpoint::ServerMode, "endless", "body larger than", true, false},
    {"NeverAnswers", Endpoint::ServerMode, "hang", "timed out", true, false},
};

// Test names and failure messages show the case by its name.
void PrintTo(const BadAnswer& c, std::ostream* os) { *os << c.name; }

class SpeechFailureTest : public ::testing::TestWithParam<BadAnswer> {};

TEST_P(SpeechFailureTest, PlaysOnlyWhatArrivedAndTheReceiverCyclesOn) {
  const BadAnswer& c = GetParam();
  std::optional<TtsTestServer> server;
  RefusingPort refusing;
  TempDir otherCa;
  ASSERT_TRUE(MakeTestCertificates(otherCa.Path()));

  SpeechRigOptions options;
  options.web.caFile = (otherCa.Path() / "ca.pem").string();
  options.web.connectTimeout = std::chrono::seconds(10);
  // Short, so the server that never answers fails soon; far above what any answer takes.
  options.web.totalTimeout = std::chrono::milliseconds(
      c.endpoint == Endpoint::ServerMode && std::string(c.mode) == "hang" ? 1000 : 20'000);
  options.web.maxBodyBytes = 256 * 1024;
  if (c.endpoint == Endpoint::Refusing) {
    ASSERT_GT(refusing.Port(), 0);
    options.ttsHost = "127.0.0.1:" + std::to_string(refusing.Port());
  } else {
    server.emplace(c.mode);
    ASSERT_TRUE(server->Running()) << server->StartError();
    options.ttsHost = "127.0.0.1:" + std::to_string(server->Port());
    if (c.endpoint == Endpoint::ServerMode) options.web.caFile = server->CaFile();
  }
  SpeechRig rig(options);
  ITCmod& itc = rig.Itc();
  const char* words[] = {"together", "sentence", "children"};
  for (const char* w : words) rig.random.QueueWord(IndexOf(w));

  LogCapture log;
  ASSERT_TRUE(rig.PowerOn());
  // The second word is shown while the first answer may still be outstanding.
  ASSERT_TRUE(rig.StepUntil([&] { return rig.web.requests.size() >= 2; }, 20));
  ASSERT_TRUE(rig.WaitForTransfers(30));
  rig.Step(10);
  ASSERT_TRUE(rig.StepUntil([&] { return rig.web.requests.size() >= 3; }, 20))
      << "the receiver stopped cycling after the failures";
  ASSERT_TRUE(rig.WaitForTransfers(30));
  rig.Step(120);

  EXPECT_TRUE(itc.isStarted);
  EXPECT_EQ(itc.ITC1->Text(), "children");
  EXPECT_EQ(itc.ITC2->Text(), "sentence");
  EXPECT_EQ(itc.ITC3->Text(), "together");
  EXPECT_EQ(rig.random.misses, 0);
  for (const auto& r : rig.web.requests) EXPECT_EQ(r->Result().ok, !c.transferFails) << r->Url();

  int warnings = 0;
  for (const LogEntry& e : log.Entries()) {
    if (e.level != LogLevel::Warning) continue;
    if (*c.warning && e.text.find(c.warning) != std::string::npos) {
      ++warnings;
    } else if (!c.transferFails) {
      ADD_FAILURE() << "unexpected warning: " << e.text;
    }
  }
  EXPECT_EQ(warnings, *c.warning ? 3 : 0);

  const float peak = Peak(rig.output, 0, FrameCount(rig.output));
  if (!c.partialSound) {
    EXPECT_EQ(itc._as->OneShotCount(), 0);
    EXPECT_EQ(peak, 0.0f);
    return;
  }
  // A 200 answer with half an MP3: the receiver plays the half that came.
  ASSERT_EQ(rig.Onsets().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const ClipPtr full = ExpectedClip(words[i]);
    ASSERT_TRUE(full);
    const ClipPtr& got = rig.Onsets()[i].clip;
    EXPECT_GT(got->Frames(), full->Frames() / 5) << words[i];
    EXPECT_LT(got->Frames(), full->Frames() * 4 / 5) << words[i];
  }
  EXPECT_GT(peak, 0.01f);
}

// A host that takes the request and never answers, with the transport's own limit out of
// reach: the receiver gives the word up after its timeout on its own clock, warns, marks
// the voice as failed, and the next word that is answered clears the mark.
TEST(SpeechTimeoutTest, AnUnansweredWordIsGivenUpAndMarksTheVoiceAsFailed) {
  TtsTestServer server("hang");
  ASSERT_TRUE(server.Running()) << server.StartError();
  SpeechRigOptions options;
  options.ttsHost = "127.0.0.1:" + std::to_string(server.Port());
  options.web.caFile = server.CaFile();
  options.web.totalTimeout = std::chrono::minutes(10);
  options.speechTimeoutSeconds = 3;
  SpeechRig rig(options);
  ITCmod& itc = rig.Itc();
  Element& mark = *rig.Itc().ttsBtn->Parent()->FindChild("voiceLinkFault");
  rig.random.QueueWord(IndexOf("together"));
  rig.random.QueueWord(IndexOf("children"));
  // The second word's request asks the server to answer after all.
  rig.web.extraQuery[1] = "&mode=ok";

  LogCapture log;
  ASSERT_TRUE(rig.PowerOn());
  ASSERT_TRUE(rig.StepUntil([&] { return rig.web.requests.size() >= 1; }, 20));
  const double asked = rig.Now();
  ASSERT_TRUE(rig.StepUntil([&] { return itc.ttsTimedOut; }, 10));
  EXPECT_NEAR(rig.Now() - asked, 3, 2 * SpeechRig::kFrameSeconds);
  EXPECT_FALSE(rig.web.requests[0]->IsDone());  // given up by the receiver, not the transport
  rig.Step();
  EXPECT_TRUE(mark.IsShown());
  std::vector<std::string> warnings;
  for (const LogEntry& e : log.Entries())
    if (e.level == LogLevel::Warning) warnings.push_back(e.text);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "speech: no answer from " + options.ttsHost +
                             " within 3 s; \"together\" is not spoken");
  EXPECT_EQ(itc._as->OneShotCount(), 0);

  // The receiver cycles on; an answered word is spoken and the mark goes.
  ASSERT_TRUE(rig.StepUntil([&] { return rig.web.requests.size() >= 2; }, 20));
  ASSERT_TRUE(rig.WaitForTransfer(1, 30));
  rig.Step(2);
  EXPECT_FALSE(itc.ttsTimedOut);
  EXPECT_FALSE(mark.IsShown());
  EXPECT_EQ(itc._as->OneShotCount(), 1);
}

std::string CaseName(const ::testing::TestParamInfo<BadAnswer>& p) { return p.param.name; }

INSTANTIATE_TEST_SUITE_P(BadAnswers, SpeechFailureTest, ::testing::ValuesIn(kBadAnswers), CaseName);

}  // namespace
}  // namespace keldrim::test
