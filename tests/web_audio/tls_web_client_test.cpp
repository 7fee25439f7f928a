/*
 * Runs the HTTPS client over real sockets against a local speech server and checks how requests
 * end: body, status, error text, completion frame and logged warnings. The suite shares one
 * server, while settings_ and frame_ start fresh in each test. A test fills settings_ before it
 * builds a client, calls Get, then pumps with a rising frame number until IsDone and reads Result;
 * Fetch wraps these steps for one request. The shared server's log grows from test to test, so
 * checks on it use its last line or its growth, and counting from zero takes a separate server.
 */
#include "platform/tls/tls_web_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/services/log.h"
#include "tests/backends/saved_environment.h"
#include "tests/common/temp_dir.h"
#include "tests/web_audio/refusing_port.h"
#include "tests/web_audio/tts_server_fixture.h"

namespace keldrim::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using RequestPtr = std::shared_ptr<WebRequest>;

// Pumps once per "frame" until every request is done. The short sleep only lets real
// network I/O happen between pumps; the deadline bounds the loop.
bool PumpUntilDone(TlsWebClient& client, std::uint64_t& frame,
                   const std::vector<RequestPtr>& requests, std::chrono::milliseconds limit = 20s) {
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    // Raised before the pump, so on return the caller's frame is the number given to the last
    // pump. Tests compare it with CompletedFrame().
    client.Pump(++frame);
    bool all = true;
    for (const RequestPtr& r : requests) all = all && r->IsDone();
    if (all) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

class TlsWebClientTest : public ::testing::Test {
 protected:
  // Starting the server makes certificates and launches Python, so it happens once for the suite.
  // A server that did not come up is noticed in SetUp, through Running().
  static void SetUpTestSuite() { server_ = new TtsTestServer(); }
  static void TearDownTestSuite() { delete server_; }
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against port 0.
    ASSERT_TRUE(server_->Running()) << server_->StartError();
    settings_.caFile = server_->CaFile();
  }
  TtsTestServer& Server() { return *server_; }

  // Runs one request to its end and returns it; `warnings` gets the warning lines.
  RequestPtr Fetch(const std::string& url, std::vector<std::string>* warnings = nullptr) {
    // Lives for this call alone. A request still under way after the time limit is ended by the
    // client's destructor, and the shared pointer keeps the result readable after the client is
    // gone.
    TlsWebClient client(settings_);
    LogCapture log;
    RequestPtr request = client.Get(url);
    // EXPECT rather than ASSERT, because the fatal macros need a function that returns void.
    EXPECT_TRUE(PumpUntilDone(client, frame_, {request})) << url;
    if (warnings) {
      for (const LogEntry& e : log.Entries()) {
        if (e.level == LogLevel::Warning) warnings->push_back(e.text);
      }
    }
    return request;
  }

  WebClientSettings settings_;
  std::uint64_t frame_ = 0;

 private:
  static TtsTestServer* server_;
};
TtsTestServer* TlsWebClientTest::server_ = nullptr;

TEST_F(TlsWebClientTest, SpeechRequestGoesOutAsIsAndBringsTheMp3Back) {
  TlsWebClient client(settings_);
  RequestPtr request = client.Get(Server().SpeechUrl("hello"));
  EXPECT_FALSE(request->IsDone());
  ASSERT_TRUE(PumpUntilDone(client, frame_, {request}));
  const WebResult& result = request->Result();
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.error, "");
  // PumpUntilDone stops right after the pump that finished the request, so the two numbers must be
  // equal.
  EXPECT_EQ(request->CompletedFrame(), frame_);
  // The expected bytes are made here from the same word, which needs espeak-ng and lame to give
  // the same output on each run. A failed tool gives an empty vector, ruled out before the
  // comparison.
  std::vector<std::uint8_t> expected = MakeSpokenMp3("hello");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(std::vector<std::uint8_t>(result.body.begin(), result.body.end()), expected);
  std::vector<std::string> lines = Server().RequestLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "GET /translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=hello HTTP/1.1");
  // Only what the word itself holds is sent: an apostrophe goes out unescaped.
  ASSERT_TRUE(Fetch(Server().SpeechUrl("don't"))->Result().ok);
  EXPECT_EQ(Server().RequestLines().back(),
            "GET /translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=don't HTTP/1.1");
}

TEST_F(TlsWebClientTest, ResponsesWithoutAudioStillCompleteAsTransfers) {
  // The client judges the transfer and not the content: an empty body, or 4096 bytes that are no
  // MP3, still gives ok.
  RequestPtr empty = Fetch(Server().SpeechUrl("x", "&mode=empty"));
  EXPECT_TRUE(empty->Result().ok);
  EXPECT_EQ(empty->Result().body, "");
  RequestPtr random = Fetch(Server().SpeechUrl("x", "&mode=random"));
  EXPECT_TRUE(random->Result().ok);
  EXPECT_EQ(random->Result().body.size(), 4096u);
}

struct FailureCase {
  const char* name;
  std::string url;          // "{origin}" stands for the test server's origin
  std::string errorPrefix;  // start of WebResult::error
  // 0 where the request fails before a response status is known; a body stopped by the size cap
  // keeps the 200 already received.
  long status;
  // May be empty. It runs after the loop has put the settings back, so one row's change does not
  // reach the next.
  std::function<void(WebClientSettings&)> adjust;
};

TEST_F(TlsWebClientTest, FailuresCompleteWithAClearErrorAndOneWarning) {
  RefusingPort refusing;
  TempDir otherCa;
  // A second authority, made apart from the server's. Its ca.pem loads normally but does not vouch
  // for the server's certificate.
  ASSERT_TRUE(MakeTestCertificates(otherCa.Path()));
  std::string word = "/translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=hello";
  std::vector<FailureCase> cases = {
      {"404 with an HTML body", "{origin}" + word + "&mode=404", "HTTP status 404", 404, {}},
      {"certificate of an authority not trusted", "{origin}" + word, "certificate not trusted", 0,
       [&](WebClientSettings& s) { s.caFile = (otherCa.Path() / "ca.pem").string(); }},
      {"test authority not in the system store", "{origin}" + word, "certificate not trusted", 0,
       [](WebClientSettings& s) { s.caFile.clear(); }},
      {"connection refused",
       "https://127.0.0.1:" + std::to_string(refusing.Port()) + word,
       "connection failed",
       0,
       {}},
      {"endless chunked body", "{origin}" + word + "&mode=endless", "body larger than 262144 bytes",
       200, [](WebClientSettings& s) { s.maxBodyBytes = 256 * 1024; }},
      {"declared body over the cap", "{origin}" + word, "body larger than 1000 bytes", 200,
       [](WebClientSettings& s) { s.maxBodyBytes = 1000; }},
      {"server that never answers", "{origin}" + word + "&mode=hang", "timed out", 0,
       [](WebClientSettings& s) { s.totalTimeout = 400ms; }},
      {"plain http", "http://127.0.0.1:1" + word, "scheme not allowed (https only)", 0, {}},
      {"other scheme", "ftp://127.0.0.1/file", "scheme not allowed (https only)", 0, {}},
      {"not a URL", "::nonsense::", "malformed URL", 0, {}},
  };
  for (FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // These three settings are the ones the rows change. A row that adjusts another field needs a
    // reset for it here too.
    settings_.caFile = Server().CaFile();
    settings_.maxBodyBytes = WebClientSettings{}.maxBodyBytes;
    settings_.totalTimeout = WebClientSettings{}.totalTimeout;
    if (c.adjust) c.adjust(settings_);
    std::string url = c.url;
    if (url.starts_with("{origin}")) url = Server().Origin() + url.substr(8);
    std::vector<std::string> warnings;
    auto started = Clock::now();
    RequestPtr request = Fetch(url, &warnings);
    ASSERT_TRUE(request->IsDone());
    const WebResult& result = request->Result();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.starts_with(c.errorPrefix)) << result.error;
    EXPECT_EQ(result.status, c.status);
    // Fatal, since warnings[0] is read next. A failure logged twice is caught here as well as one
    // not logged.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].find(result.error) != std::string::npos) << warnings[0];
    if (url.find("127.0.0.1") != std::string::npos) {
      EXPECT_TRUE(warnings[0].starts_with("web: request to 127.0.0.1 failed: ")) << warnings[0];
    }
    // The body is kept up to the cap and no further: 256 * 1024 = 262144 bytes, the number in the
    // error text.
    if (std::string(c.name) == "endless chunked body") {
      EXPECT_EQ(result.body.size(), settings_.maxBodyBytes);
    }
    // The row's timeout is 400 ms. The 5 s bound leaves room for a slow machine yet stays well
    // under the 20 s limit of PumpUntilDone.
    if (c.errorPrefix == "timed out") {
      EXPECT_LT(Clock::now() - started, 5s);
    }
    if (c.status == 404) {
      EXPECT_NE(result.body.find("404 Not Found"), std::string::npos);
    }
  }
}

// The server's chain is checked against the authorities of a bundle (the system's, or
// --ca-file), of which only the issuer is kept, and the certificate against the name asked.
TEST_F(TlsWebClientTest, TrustsTheIssuerFoundInABundleForTheNamesOfTheCertificate) {
  TempDir dir;
  const std::filesystem::path bundle = dir.Path() / "bundle.pem";
  {
    // The block closes the stream, and so flushes the bundle to disk, before a client reads it.
    std::ofstream out(bundle);
    std::ifstream system("/etc/ssl/certs/ca-certificates.crt");
    out << system.rdbuf() << std::ifstream(Server().CaFile()).rdbuf();
  }
  const std::string path = "/translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=hello";
  const std::string port = std::to_string(Server().Port());
  struct Case {
    const char* name;
    std::string url;
    bool viaEnvironment;  // the bundle as the system's store ($SSL_CERT_FILE)
    std::string errorPrefix;
  };
  const std::vector<Case> cases = {
      {"the issuer among many", "https://127.0.0.1:" + port + path, false, ""},
      {"the bundle as the system's store", "https://127.0.0.1:" + port + path, true, ""},
      {"a name looked up", "https://localhost:" + port + path, false, ""},
      {"an address the certificate does not name", "https://127.1:" + port + path, false,
       "certificate not trusted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavedEnvironment saved{"SSL_CERT_FILE"};
    // An empty caFile selects the system's store, which the variable set below then points at the
    // bundle.
    settings_.caFile = c.viaEnvironment ? "" : bundle.string();
    if (c.viaEnvironment) setenv("SSL_CERT_FILE", bundle.c_str(), 1);
    std::vector<std::string> warnings;
    RequestPtr request = Fetch(c.url, &warnings);
    const WebResult& result = request->Result();
    // An empty errorPrefix marks a row that must succeed. The prefix check after this one then
    // holds for any text, so this line is what decides such a row.
    EXPECT_EQ(result.ok, c.errorPrefix.empty()) << result.error;
    EXPECT_TRUE(result.error.starts_with(c.errorPrefix)) << result.error;
  }
}

TEST_F(TlsWebClientTest, RefusedSchemesFailAtTheNextPumpWithoutTouchingTheNetwork) {
  TlsWebClient client(settings_);
  std::size_t before = Server().LogLines().size();
  RequestPtr request = client.Get("http://127.0.0.1:" + std::to_string(Server().Port()) + "/x");
  EXPECT_FALSE(request->IsDone());
  // A refused URL never becomes a transfer, yet the request stays open until a pump, so callers
  // see failures at the same point as other results.
  EXPECT_EQ(client.ActiveTransfers(), 0u);
  // An arbitrary number, to show that the completion frame is the one passed in and not a count
  // kept by the client.
  client.Pump(41);
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->CompletedFrame(), 41u);
  EXPECT_EQ(Server().LogLines().size(), before);
}

TEST_F(TlsWebClientTest, RequestsCompleteInTheOrderTheirAnswersArrive) {
  TlsWebClient client(settings_);
  // The slow request is made first, so finishing in the order of the calls would fail the test.
  RequestPtr slow = client.Get(Server().SpeechUrl("first", "&delay_ms=700"));
  RequestPtr fast = client.Get(Server().SpeechUrl("second", "&delay_ms=50"));
  std::uint64_t fastFrame = 0;
  auto deadline = Clock::now() + 20s;
  while (!slow->IsDone() && Clock::now() < deadline) {
    client.Pump(++frame_);
    // 0 means not seen yet, which works because the first pump here has frame 1.
    if (fast->IsDone() && fastFrame == 0) fastFrame = frame_;
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(slow->IsDone() && fast->IsDone());
  EXPECT_TRUE(slow->Result().ok && fast->Result().ok);
  EXPECT_LT(fast->CompletedFrame(), slow->CompletedFrame());
  EXPECT_EQ(fast->CompletedFrame(), fastFrame);
}

TEST_F(TlsWebClientTest, SequentialRequestsShareOneConnectionAndLeaveWhenMade) {
  TtsTestServer server;  // its own log, so only these requests count
  ASSERT_TRUE(server.Running()) << server.StartError();
  settings_.caFile = server.CaFile();
  TlsWebClient client(settings_);
  RequestPtr a = client.Get(server.SpeechUrl("one"));
  // The first request must be finished, so that its connection is free for the second one to
  // reuse.
  ASSERT_TRUE(PumpUntilDone(client, frame_, {a}));
  RequestPtr b = client.Get(server.SpeechUrl("two"));
  // On the kept connection the request leaves inside Get, before any pump.
  const auto deadline = Clock::now() + 10s;
  while (server.RequestLines().size() < 2 && Clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(server.RequestLines().size(), 2u) << "the second request waited for a pump";
  ASSERT_TRUE(PumpUntilDone(client, frame_, {b}));
  EXPECT_TRUE(a->Result().ok && b->Result().ok);
  // Still two after the pumps: the second request was not sent again.
  EXPECT_EQ(server.RequestLines().size(), 2u);
  EXPECT_EQ(server.ConnectionsUsed(), 1u);
}

TEST_F(TlsWebClientTest, DroppedRequestsLeaveAtTheNextPump) {
  TlsWebClient client(settings_);
  RequestPtr kept = client.Get(Server().SpeechUrl("kept", "&delay_ms=100"));
  // The server never answers this one, so it can leave the count by being dropped but not by
  // finishing.
  RequestPtr dropped = client.Get(Server().SpeechUrl("dropped", "&mode=hang"));
  client.Pump(++frame_);
  EXPECT_EQ(client.ActiveTransfers(), 2u);
  // Letting go of the last pointer is how a caller gives up; the transfer itself goes at the
  // following pump.
  dropped.reset();
  LogCapture log;
  client.Pump(++frame_);
  EXPECT_EQ(client.ActiveTransfers(), 1u);
  ASSERT_TRUE(PumpUntilDone(client, frame_, {kept}));
  EXPECT_TRUE(kept->Result().ok);
  EXPECT_EQ(client.ActiveTransfers(), 0u);
  // Entries of every level count here, so the success of the kept request must be silent too.
  EXPECT_TRUE(log.Entries().empty()) << "a dropped request is no failure";
}

TEST_F(TlsWebClientTest, RequestsStillUnderWayFailWhenTheClientGoes) {
  // Declared outside the block to outlive the client, whose destructor has to complete it.
  RequestPtr request;
  {
    TlsWebClient client(settings_);
    request = client.Get(Server().SpeechUrl("late", "&mode=hang"));
    client.Pump(++frame_);
  }
  ASSERT_TRUE(request->IsDone());
  EXPECT_FALSE(request->Result().ok);
  EXPECT_EQ(request->Result().error, "client shut down");
}

}  // namespace
}  // namespace keldrim::test
