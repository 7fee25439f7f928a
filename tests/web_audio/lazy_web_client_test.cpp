// The app's web client: the HTTPS client and GnuTLS come with the first request.
#include "platform/tls/lazy_web_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/services/log.h"
#include "tests/common/mapped_libraries.h"
#include "tests/web_audio/tts_server_fixture.h"

namespace keldrim::test {
namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path kModule =
    std::filesystem::path(KELDRIM_BINARY_DIR) / "modules" / "keldrim_web_tls.so";

// Waits in real time, at most 20 seconds, because the answer comes over a live connection. The
// request is looked at only after a pump, since completion is delivered there; frame numbers start
// at 1 and rise with each pump.
bool PumpUntilDone(WebClient& client, const std::shared_ptr<WebRequest>& request) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  for (std::uint64_t frame = 1; Clock::now() < deadline; ++frame) {
    client.Pump(frame);
    if (request->IsDone()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(LazyWebClientTest, LoadsTheTlsStackAtTheFirstRequest) {
  TtsTestServer server;
  ASSERT_TRUE(server.Running()) << server.StartError();
  WebClientSettings settings;
  settings.caFile = server.CaFile();
  {
    LazyWebClient client(settings, kModule);
    // A pump with nothing to do must not count as first use.
    client.Pump(1);
    EXPECT_FALSE(client.Loaded());
    EXPECT_FALSE(IsMapped("libgnutls")) << "this test binary must not link GnuTLS";

    const std::vector<std::uint8_t> expected = MakeSpokenMp3("hello");
    ASSERT_FALSE(expected.empty());
    // Get itself has to bring the module in, so the mappings are checked before any further pump.
    auto request = client.Get(server.SpeechUrl("hello"));
    EXPECT_TRUE(client.Loaded());
    EXPECT_TRUE(IsMapped("libgnutls"));
    EXPECT_FALSE(IsMapped("libcurl")) << "one TLS stack, no other HTTP library";
    EXPECT_FALSE(IsMapped("libssl"));
    ASSERT_TRUE(PumpUntilDone(client, request));
    EXPECT_TRUE(request->Result().ok) << request->Result().error;
    EXPECT_EQ(request->Result().body, std::string(expected.begin(), expected.end()));
  }
  // The client went out of scope with the block above, and the module must be unmapped along with
  // it.
  EXPECT_FALSE(IsMapped("keldrim_web_tls"));
}

TEST(LazyWebClientTest, AModuleThatWillNotLoadFailsEveryRequestWithOneWarning) {
  LogCapture log;
  // The directory is the real one; only the file name does not exist, so loading fails at the
  // first Get.
  LazyWebClient client({}, kModule.parent_path() / "no_such_module.so");
  auto first = client.Get("https://127.0.0.1:9/a");
  auto second = client.Get("https://127.0.0.1:9/b");
  EXPECT_FALSE(first->IsDone()) << "a failure completes at the next pump, as any other";
  client.Pump(7);
  for (const auto& request : {first, second}) {
    ASSERT_TRUE(request->IsDone());
    EXPECT_FALSE(request->Result().ok);
    EXPECT_EQ(request->CompletedFrame(), 7u);
    EXPECT_NE(request->Result().error.find("no_such_module.so"), std::string::npos)
        << request->Result().error;
  }
  // Two requests failed, yet the log holds one entry: a module that will not load does not repeat
  // its warning per request.
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
  EXPECT_FALSE(client.Loaded());
}

}  // namespace
}  // namespace keldrim::test
