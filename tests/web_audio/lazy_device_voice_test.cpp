// The app's device voice: espeak-ng and the sound libraries it drags in come with the
// module, loaded when the voice is first wanted and kept; a module that will not load
// leaves the voice silent with a warning.
#include "platform/espeak/lazy_espeak_synthesizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <span>
#include <thread>

#include "core/itc_mod.h"
#include "platform/local/voice_web_client.h"
#include "platform/local/wav.h"
#include "platform/services/log.h"
#include "tests/common/mapped_libraries.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

using Clock = std::chrono::steady_clock;

// Loaded by path at run time rather than linked. The last test also uses its directory to find
// another module.
const std::filesystem::path kModule =
    std::filesystem::path(KELDRIM_BINARY_DIR) / "modules" / "keldrim_speech_espeak.so";

// The network side: every request completes at the next pump.
class AnsweringClient final : public WebClient {
 public:
  std::shared_ptr<WebRequest> Get(const std::string& url) override {
    pending_.push_back(std::make_shared<WebRequest>(url));
    return pending_.back();
  }
  void Pump(std::uint64_t frame) override {
    // The queue is emptied before any request completes, so a Get made during a completion would
    // wait for the next pump instead of changing the list being walked.
    for (auto& r : std::exchange(pending_, {})) r->Complete({true, 200, "online", ""}, frame);
  }

 private:
  std::vector<std::shared_ptr<WebRequest>> pending_;
};

// Returns false after 20 seconds of real time, so a voice that never answers fails the test
// instead of hanging it. The short sleep leaves time for work on other threads. Frame numbers
// start at 1 again on each call.
bool PumpUntilDone(WebClient& client, const WebRequest& request) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  for (std::uint64_t frame = 1; !request.IsDone() && Clock::now() < deadline; ++frame) {
    client.Pump(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request.IsDone();
}

// Gives 0 for a body that does not decode, so a check for a minimum length also rejects anything
// that is not a WAV.
double WavSeconds(const std::string& body) {
  ClipPtr clip = DecodeWav({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
  return clip ? clip->Seconds() : 0;
}

TEST(LazyEspeakSynthesizerTest, LoadsEspeakWhenTheDeviceVoiceIsChosenAndKeepsIt) {
  // Holds only while nothing in this process has loaded the module yet, because it stays mapped
  // once loaded.
  ASSERT_FALSE(IsMapped("libespeak-ng")) << "this test binary must not link espeak-ng";
  {
    // The client refers to both the online client and the voice, so it is declared last and
    // destroyed first. The inner scope ends all three before the final check.
    AnsweringClient online;
    LazyEspeakSynthesizer voice({}, kModule);
    VoiceWebClient client(online, &voice);
    // No voice has been chosen yet, so this request goes to the online client.
    auto fetched = client.Get(TtsUrl("h", "word"));
    ASSERT_TRUE(PumpUntilDone(client, *fetched));
    EXPECT_FALSE(voice.Loaded());
    EXPECT_FALSE(IsMapped("libespeak-ng")) << "the online voice needs no espeak-ng";

    client.SetVoice(VoiceKind::Device);
    auto spoken = client.Get(TtsUrl("h", EncodeTtsWord("together")));
    ASSERT_TRUE(PumpUntilDone(client, *spoken));
    ASSERT_TRUE(spoken->Result().ok) << spoken->Result().error;
    // The online client's body, "online", would measure 0 here, so this also shows that the device
    // voice made the answer.
    EXPECT_GT(WavSeconds(spoken->Result().body), 0.3);
    EXPECT_TRUE(voice.Loaded());
    EXPECT_TRUE(IsMapped("libespeak-ng"));
  }
  // Its thread owns the library until the process ends.
  EXPECT_TRUE(IsMapped("keldrim_speech_espeak"));
}

TEST(LazyEspeakSynthesizerTest, TextsAskedForWhileItLoadsKeepTheirIdsAndCancels) {
  LazyEspeakSynthesizer voice({}, kModule);
  const std::uint64_t kept = voice.Synthesize("kept");
  const std::uint64_t cancelled = voice.Synthesize("cancelled");
  EXPECT_NE(kept, cancelled);
  // Cancelled straight after being asked for, without waiting for the load to finish.
  voice.Cancel(cancelled);
  std::vector<SynthesizedSpeech> done;
  for (auto deadline = Clock::now() + std::chrono::seconds(20);
       done.empty() && Clock::now() < deadline;) {
    // Each call replaces `done`, and the loop stops at the first batch that is not empty. A
    // cancelled text in that same batch would make the size 2.
    done = voice.TakeFinished();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].id, kept);
  EXPECT_TRUE(done[0].ok) << done[0].error;
  // The cancelled text was asked for second and could finish later than the kept one, so it gets
  // time to turn up.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(voice.TakeFinished().empty()) << "the cancelled text never arrives";
}

TEST(LazyEspeakSynthesizerTest, AModuleThatWillNotLoadLeavesTheVoiceSilentWithAWarning) {
  TempDir dir;
  const std::filesystem::path broken = dir.Path() / "broken_voice.so";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // load is tried.
  std::ofstream(broken) << "not a shared object";
  // Missing, not a shared object, and a module without the voice's entry.
  for (const std::filesystem::path& file :
       {dir.Path() / "no_such_voice.so", broken,
        kModule.parent_path() / "keldrim_recordings_sndfile.so"}) {
    // A new capture for each file, so the count below covers one load and its two words.
    LogCapture log;
    AnsweringClient online;
    LazyEspeakSynthesizer voice({}, file);
    VoiceWebClient client(online, &voice);
    client.SetVoice(VoiceKind::Device);
    for (const char* word : {"one", "two"}) {
      // A failed load still has to complete the request, with an error naming the file; otherwise
      // the pump would run into its deadline.
      auto request = client.Get(TtsUrl("h", word));
      ASSERT_TRUE(PumpUntilDone(client, *request)) << file;
      EXPECT_FALSE(request->Result().ok);
      EXPECT_NE(request->Result().error.find(file.filename().string()), std::string::npos)
          << request->Result().error;
    }
    EXPECT_FALSE(voice.Loaded());
    // The load is tried, and logged, once; each word's failure is logged as any other.
    ASSERT_EQ(log.Entries().size(), 3u);
    // One entry for the load and one for each of the two words make three, with the load's first.
    EXPECT_NE(log.Entries()[0].text.find("every word stays silent"), std::string::npos);
    for (const auto& entry : log.Entries()) {
      EXPECT_EQ(entry.level, LogLevel::Warning);
      EXPECT_NE(entry.text.find(file.filename().string()), std::string::npos) << entry.text;
    }
  }
}

}  // namespace
}  // namespace keldrim::test
