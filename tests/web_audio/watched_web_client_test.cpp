// The link state the panel shows, noted by the watching client around the real HTTPS
// client and the HTTPS speech test server.
#include "platform/local/watched_web_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/tls/tls_web_client.h"
#include "tests/web_audio/refusing_port.h"
#include "tests/web_audio/tts_server_fixture.h"

namespace keldrim::test {
namespace {

using namespace std::chrono_literals;

bool PumpUntilDone(WebClient& client, std::uint64_t& frame, const std::shared_ptr<WebRequest>& r) {
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    client.Pump(++frame);
    if (r->IsDone()) return true;
    std::this_thread::sleep_for(1ms);  // lets the transfer's I/O happen between pumps
  }
  return false;
}

TEST(UrlHost, IsTheAuthorityWithoutUserInfo) {
  EXPECT_EQ(UrlHost("https://translate.example:8443/translate_tts?q=a"), "translate.example:8443");
  EXPECT_EQ(UrlHost("https://user@127.0.0.1:9?x"), "127.0.0.1:9");
  EXPECT_EQ(UrlHost("https://host"), "host");
  EXPECT_EQ(UrlHost("no scheme"), "");
}

TEST(WatchedWebClient, TheLatestFinishedRequestToAHostSetsItsState) {
  TtsTestServer server;
  ASSERT_TRUE(server.Running()) << server.StartError();
  WebClientSettings settings;
  settings.caFile = server.CaFile();
  TlsWebClient https(settings);
  WatchedWebClient web(https);
  const std::string host = UrlHost(server.Origin());
  std::uint64_t frame = 0;
  EXPECT_EQ(web.LastOutcome(host), LinkState::Unknown);

  struct Step {
    const char* what;
    std::string extra;
    LinkState after;
  };
  for (const Step& s : {Step{"a spoken word", "", LinkState::Ok},
                        Step{"a missing page", "&mode=404", LinkState::Failed},
                        Step{"the next success clears it", "", LinkState::Ok}}) {
    SCOPED_TRACE(s.what);
    auto request = web.Get(server.SpeechUrl("lantern", s.extra));
    // Still under way: the state is the previous request's.
    LinkState before = web.LastOutcome(host);
    ASSERT_TRUE(PumpUntilDone(web, frame, request));
    EXPECT_NE(before, s.after);
    EXPECT_EQ(web.LastOutcome(host), s.after);
  }
  // Other hosts are apart; a request given up by its waiter says nothing.
  RefusingPort port;
  ASSERT_NE(port.Port(), 0);
  const std::string refusing = "127.0.0.1:" + std::to_string(port.Port());
  auto refused = web.Get("https://" + refusing + "/translate_tts?q=a");
  ASSERT_TRUE(PumpUntilDone(web, frame, refused));
  EXPECT_EQ(web.LastOutcome(refusing), LinkState::Failed);
  EXPECT_EQ(web.LastOutcome(host), LinkState::Ok);
  web.Get(server.SpeechUrl("lantern", "&mode=404")).reset();
  for (int i = 0; i < 50; ++i) web.Pump(++frame);
  EXPECT_EQ(web.LastOutcome(host), LinkState::Ok);
}

}  // namespace
}  // namespace keldrim::test
