// The speech client's two voices: online requests pass to the network client; with the
// device voice a speech request is answered by espeak-ng (on its own thread) with a WAV
// body, and nothing else is asked of the network.
#include "platform/local/voice_web_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/itc_mod.h"
#include "platform/espeak/espeak_synthesizer.h"
#include "platform/local/wav.h"
#include "platform/services/log.h"

namespace keldrim::test {
namespace {

// Counts what reaches the network side and completes it at the next pump.
class CountingClient final : public WebClient {
 public:
  // Holds a strong pointer until the next pump, so here a request completes even if its caller has
  // dropped it.
  std::shared_ptr<WebRequest> Get(const std::string& url) override {
    urls.push_back(url);
    auto r = std::make_shared<WebRequest>(url);
    pending.push_back(r);
    return r;
  }
  void Pump(std::uint64_t frame) override {
    ++pumps;
    // The exchange empties the list before anything completes, so a request is completed once and
    // a Get made meanwhile would wait for the next pump.
    for (auto& r : std::exchange(pending, {})) r->Complete({true, 200, "online", ""}, frame);
  }
  std::vector<std::string> urls;
  std::vector<std::shared_ptr<WebRequest>> pending;
  int pumps = 0;
};

// The same frame number goes to every pump, so a test knows CompletedFrame() beforehand however
// many pumps the speech thread needs.
bool PumpUntilDone(WebClient& client, const WebRequest& request, std::uint64_t frame = 1) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
    client.Pump(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request.IsDone();
}

// A view without ownership: the string must outlive the span.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(SpeechRequestText, ReadsTheWordOfASpeechRequestOnly) {
  struct Case {
    std::string url;
    std::optional<std::string> text;
  };
  // Beyond plain words, the rows fix these rules: %C3%A9 decodes to its two UTF-8 bytes, a
  // fragment is cut off ("50%25#part" gives "50%"), a broken escape such as %zz stays as written,
  // and the path must match exactly. A URL without q gives nullopt rather than an empty text.
  const std::vector<Case> cases = {
      {TtsUrl("translate.google.com", EncodeTtsWord("don't")), "don't"},
      {TtsUrl("127.0.0.1:8443", EncodeTtsWord("two  words")), "two words"},
      {"https://h/translate_tts?q=caf%C3%A9&tl=en", "caf\xC3\xA9"},
      {"https://h/translate_tts?tl=en&q=50%25#part", "50%"},
      {"https://h/translate_tts?q=%zz", "%zz"},
      {"https://h/translate_tts?ie=UTF-8", std::nullopt},
      {"https://h/translate_tts", std::nullopt},
      {"https://h/other?q=word", std::nullopt},
      {"https://h/translate_tts_x?q=word", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SpeechRequestText(c.url), c.text) << c.url;
}

TEST(VoiceWebClient, OnlineVoicePassesEveryRequestToTheNetwork) {
  CountingClient online;
  EspeakSynthesizer espeak;
  // SetVoice is not called, so this also shows that a new client starts with the online voice even
  // when a synthesiser is at hand.
  VoiceWebClient client(online, &espeak);
  const std::string url = TtsUrl("h", "word");
  auto request = client.Get(url);
  client.Pump(3);
  EXPECT_EQ(online.urls, std::vector<std::string>{url});
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->Result().body, "online");
  EXPECT_EQ(request->CompletedFrame(), 3u);
}

TEST(VoiceWebClient, DeviceVoiceAnswersASpeechRequestWithAWavOfTheWord) {
  CountingClient online;
  EspeakSynthesizer espeak;
  VoiceWebClient client(online, &espeak);
  auto before = client.Get("https://h/before");  // under way when the voice changed
  // The switch affects later calls of Get; the request already handed to the network client stays
  // there and finishes at a pump.
  client.SetVoice(VoiceKind::Device);
  auto request = client.Get(TtsUrl("h", EncodeTtsWord("together")));
  EXPECT_FALSE(request->IsDone()) << "answered at a pump, never inside Get";
  ASSERT_TRUE(PumpUntilDone(client, *request, 7));
  EXPECT_TRUE(before->IsDone()) << "the network client is still pumped";
  // The speech URL is absent from the list, so the word never reached the network client.
  EXPECT_EQ(online.urls, std::vector<std::string>{"https://h/before"});
  const WebResult& result = request->Result();
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(request->CompletedFrame(), 7u);
  ASSERT_TRUE(LooksLikeWav(Bytes(result.body)));
  ClipPtr clip = DecodeWav(Bytes(result.body));
  ASSERT_TRUE(clip);
  // Loose bounds, since the exact length depends on the voice: they catch a clip that is nearly
  // empty or far too long for one word.
  EXPECT_GT(clip->Seconds(), 0.3);
  EXPECT_LT(clip->Seconds(), 1.5);
  EXPECT_NE(clip->samples[0], 0.0f) << "leading silence is trimmed";
}

TEST(VoiceWebClient, DeviceVoiceRefusesOtherRequestsWithoutTheNetwork) {
  CountingClient online;
  // A null synthesiser is allowed: speech requests then fail with an error instead of waiting.
  VoiceWebClient client(online, nullptr);
  client.SetVoice(VoiceKind::Device);
  LogCapture log;
  auto other = client.Get("https://h/ads?x=1");
  auto speech = client.Get(TtsUrl("h", "word"));  // and no synthesiser at all
  // One pump is enough, as neither refusal waits for the speech thread.
  client.Pump(2);
  for (const auto& r : {other, speech}) {
    ASSERT_TRUE(r->IsDone());
    EXPECT_FALSE(r->Result().ok);
    EXPECT_FALSE(r->Result().error.empty());
  }
  EXPECT_TRUE(online.urls.empty());
  EXPECT_EQ(log.Entries().size(), 2u);
}

TEST(VoiceWebClient, DroppedRequestIsNeitherCompletedNorKept) {
  CountingClient online;
  EspeakSynthesizer espeak;
  VoiceWebClient client(online, &espeak);
  client.SetVoice(VoiceKind::Device);
  // The shared pointer returned by Get dies at the end of this statement, so the weak one has
  // expired unless the client kept a strong reference.
  std::weak_ptr<WebRequest> dropped = client.Get(TtsUrl("h", "dropped"));
  EXPECT_TRUE(dropped.expired()) << "the client holds its requests weakly";
  auto kept = client.Get(TtsUrl("h", "kept"));
  ASSERT_TRUE(PumpUntilDone(client, *kept));
  EXPECT_TRUE(kept->Result().ok);
}

TEST(EspeakSynthesizer, SpeechBeyondTheLimitIsCutWithAWarning) {
  // 0.25 is the limit in seconds that the clip length is checked against below.
  EspeakSynthesizer espeak({"en", 0.25});
  CountingClient online;
  VoiceWebClient client(online, &espeak);
  client.SetVoice(VoiceKind::Device);
  LogCapture log;
  auto r = client.Get(TtsUrl("h", EncodeTtsWord("a sentence far longer than a quarter second")));
  ASSERT_TRUE(PumpUntilDone(client, *r));
  ASSERT_TRUE(r->Result().ok);
  ClipPtr clip = DecodeWav(Bytes(r->Result().body));
  ASSERT_TRUE(clip);
  EXPECT_LE(clip->Seconds(), 0.25);
  // The lower bound shows that the speech was shortened and not thrown away; the request itself
  // still counts as ok.
  EXPECT_GT(clip->Seconds(), 0.1);
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_NE(log.Entries()[0].text.find("cut off"), std::string::npos);
}

TEST(EspeakSynthesizer, SynthesizersShareTheOneThreadAndGetOnlyTheirOwnSpeech) {
  EspeakSynthesizer first;
  CountingClient online;
  VoiceWebClient client(online, &first);
  client.SetVoice(VoiceKind::Device);
  auto a = client.Get(TtsUrl("h", "one"));
  {
    // Gone with texts still queued: they are dropped, nobody else receives them.
    EspeakSynthesizer gone;
    // Nobody takes these results, and the synthesiser is destroyed right after queueing, while the
    // first one's word may still be in work.
    for (int i = 0; i < 5; ++i) gone.Synthesize("dropped words");
  }
  // Made after the other is gone, so anything left over from it could wrongly turn up here.
  EspeakSynthesizer second;
  VoiceWebClient other(online, &second);
  other.SetVoice(VoiceKind::Device);
  auto b = other.Get(TtsUrl("h", "two"));
  ASSERT_TRUE(PumpUntilDone(client, *a));
  ASSERT_TRUE(PumpUntilDone(other, *b));
  EXPECT_TRUE(a->Result().ok);
  EXPECT_TRUE(b->Result().ok);
  // Different words must give different audio; equal bodies would mean that one synthesiser
  // received the other's speech.
  EXPECT_NE(a->Result().body, b->Result().body);
  // Nothing more arrives for either.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The clients have already taken their own results, so a late "dropped words" would show up in
  // one of these lists.
  EXPECT_TRUE(first.TakeFinished().empty());
  EXPECT_TRUE(second.TakeFinished().empty());
}

}  // namespace
}  // namespace keldrim::test
