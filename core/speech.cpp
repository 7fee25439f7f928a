// Speech: each shown word fetched from the text-to-speech endpoint and played once.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "core/itc_mod.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/runtime/web_wait.h"
#include "platform/services/log.h"

namespace keldrim {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Length in bytes of the whitespace character starting at `pos`, or 0. Covers ASCII
// whitespace and the Unicode White_Space characters written in UTF-8.
std::size_t WhitespaceAt(const std::string& s, std::size_t pos) {
  const auto byte = [&](std::size_t i) {
    return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u;
  };
  unsigned char c = byte(pos);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c == 0xC2 && (byte(pos + 1) == 0x85 || byte(pos + 1) == 0xA0)) return 2;  // NEL, NBSP
  if (c == 0xE1 && byte(pos + 1) == 0x9A && byte(pos + 2) == 0x80) return 3;    // U+1680
  if (c == 0xE2 && byte(pos + 1) == 0x80) {
    unsigned char d = byte(pos + 2);
    // U+2000..U+200A, U+2028, U+2029, U+202F
    if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
  }
  if (c == 0xE2 && byte(pos + 1) == 0x81 && byte(pos + 2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && byte(pos + 1) == 0x80 && byte(pos + 2) == 0x80) return 3;  // U+3000
  return 0;
}

// A speech request's wait: as WebDone, or at `deadline` (real seconds) if it comes first.
class WebDoneBy final : public WaitCondition {
 public:
  WebDoneBy(std::shared_ptr<WebRequest> request, double deadline)
      : done_(std::move(request)), deadline_(deadline) {}
  bool Ended(const FrameTime& now) const override {
    return done_.Ended(now) || now.realTime >= deadline_;
  }

 private:
  WebDone done_;
  double deadline_;
};

std::string FormatSeconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

}  // namespace

std::string EncodeTtsWord(const std::string& word) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(word.size() * 3);
  std::size_t pos = 0;
  while (pos < word.size()) {
    if (std::size_t ws = WhitespaceAt(word, pos)) {
      // A whole run of whitespace becomes one escaped blank.
      do {
        pos += ws;
        ws = WhitespaceAt(word, pos);
      } while (ws);
      out += "%20";
      continue;
    }
    const auto c = static_cast<unsigned char>(word[pos++]);
    if (IsUnreserved(c) || c == '\'') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string TtsUrl(const std::string& host, const std::string& encodedWord) {
  return "https://" + host + "/translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=" + encodedWord;
}

Sequence ITCmod::GetTTS() {
  if (!ttsEnabled) co_return;
  const std::string word = currentWord;
  result = EncodeTtsWord(word);
  Log::Info(result);
  url = TtsUrl(ttsHost, result);
  std::shared_ptr<WebRequest> request = Svc().web->Get(url);
  if (!request) {
    Log::Warning("ITCmod: the web client started no request for " + url + "; no speech");
    co_return;
  }
  // A host that takes the request and never answers would hold the word for as long as
  // the transport allows; the word is of no use spoken that late.
  co_await WaitFor(
      std::make_shared<WebDoneBy>(request, GetRuntime().Time().realTime + ttsTimeoutSeconds));
  if (!request->IsDone()) {
    ttsTimedOut = true;
    Log::Warning("speech: no answer from " + ttsHost + " within " +
                 FormatSeconds(ttsTimeoutSeconds) + " s; \"" + word + "\" is not spoken");
    co_return;  // dropping the request ends its transfer
  }
  ttsTimedOut = false;

  AudioDecoder* decoder = Svc().decoder;
  if (!decoder) {
    if (!decoderWarned_) {
      decoderWarned_ = true;
      Log::Warning("ITCmod: no audio decoder; speech stays silent");
    }
    co_return;
  }
  const std::string& body = request->Result().body;
  ClipPtr clip = decoder->DecodeMpeg(
      std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
  // A failed request or a body that is not audio gives no sound.
  if (!clip) co_return;
  _as->clip = clip;
  _as->PlayOneShot(clip, 1);
}

void ITCmod::ClickedTTS() {
  if (ttsEnabled) {
    ttsEnabled = false;
    ttsBtn->Hide();
    ttsBtnOff->Show();
  } else {
    ttsEnabled = true;
    ttsBtnOff->Hide();
    ttsBtn->Show();
  }
  StartSequence(TTSShow());
}

Sequence ITCmod::TTSShow() {
  if (ttsEnabled) {
    ttsText->SetColor(Color::Green());
    ttsText->SetText("TTS ON");
  } else {
    ttsText->SetColor(Color::Red());
    ttsText->SetText("TTS OFF");
  }
  co_await WaitSeconds(2);
  ttsText->SetText("");
}

}  // namespace keldrim
