/*
 * Answers speech requests either over the network or with a voice on the device. Get takes the
 * text out of the URL and starts synthesis, or notes a refusal; Pump completes these later and
 * hands back the audio as a WAV body. Pump serves both paths whatever voice is set, so a switch
 * does not strand requests already begun.
 */
#include "platform/local/voice_web_client.h"

#include <utility>

#include "platform/local/wav.h"
#include "platform/services/log.h"

namespace keldrim {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    int hi = 0, lo = 0;
    // A '%' without two hex digits after it is kept as it stands.
    if (s[i] == '%' && i + 2 < s.size() && (hi = HexValue(s[i + 1])) >= 0 &&
        (lo = HexValue(s[i + 2])) >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> SpeechRequestText(const std::string& url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return std::nullopt;
  std::size_t path = url.find('/', scheme + 3);
  if (path == std::string::npos) return std::nullopt;
  std::size_t query = url.find('?', path);
  // The whole path must match and a query must follow; a longer path is refused.
  if (url.compare(path, query == std::string::npos ? std::string::npos : query - path,
                  "/translate_tts") != 0 ||
      query == std::string::npos)
    return std::nullopt;
  // The fragment, if any, is not part of the query.
  std::string params = url.substr(query + 1, url.find('#', query) - query - 1);
  // For "ie=UTF-8&q=hi" the first pass ends at 8, the second starts at 9, finds "q=" and returns
  // "hi". With no '&' left, `at` becomes size + 1 and the loop stops.
  for (std::size_t at = 0; at <= params.size();) {
    std::size_t end = params.find('&', at);
    if (end == std::string::npos) end = params.size();
    if (params.compare(at, 2, "q=") == 0)
      return PercentDecoded(params.substr(at + 2, end - at - 2));
    at = end + 1;
  }
  return std::nullopt;
}

void VoiceWebClient::SetVoice(VoiceKind voice) {
  voice_ = voice;
  if (voice_ == VoiceKind::Device && device_) device_->Prepare();
}

std::shared_ptr<WebRequest> VoiceWebClient::Get(const std::string& url) {
  if (voice_ == VoiceKind::Online) return online_.Get(url);
  auto request = std::make_shared<WebRequest>(url);
  std::optional<std::string> text = SpeechRequestText(url);
  if (!text) {
    // Kept for Pump, so the caller holds the request before its error arrives.
    refused_.emplace_back(request, "the device voice answers speech requests only");
  } else if (!device_) {
    refused_.emplace_back(request, "no device voice in this build");
  } else {
    // The map holds the request weakly: once the caller drops it, Pump cancels the speech.
    speaking_.emplace(device_->Synthesize(std::move(*text)), request);
  }
  return request;
}

void VoiceWebClient::Pump(std::uint64_t frame) {
  online_.Pump(frame);
  // Taken out first, so a refusal added during the loop waits for the next Pump.
  for (auto& [weak, reason] : std::exchange(refused_, {})) {
    if (auto request = weak.lock()) {
      Log::Warning("device voice: " + reason + "; no request made for " + request->Url());
      WebResult result;
      result.error = reason;
      request->Complete(std::move(result), frame);
    }
  }
  if (!device_ || speaking_.empty()) return;
  for (SynthesizedSpeech& speech : device_->TakeFinished()) {
    auto it = speaking_.find(speech.id);
    // Speech that was cancelled has no entry here any more.
    if (it == speaking_.end()) continue;
    std::shared_ptr<WebRequest> request = it->second.lock();
    speaking_.erase(it);
    if (!request) continue;
    WebResult result;
    if (speech.cut) Log::Warning("device voice: speech longer than its limit is cut off");
    if (speech.ok) {
      // Status 200 and a WAV body make this look like a successful download.
      result.ok = true;
      result.status = 200;
      result.body = EncodeWav(speech.samples, speech.rate, 1);
    } else {
      Log::Warning("device voice: " + speech.error);
      result.error = speech.error;
    }
    request->Complete(std::move(result), frame);
  }
  // Words nobody waits for any more are not spoken.
  std::erase_if(speaking_, [this](const auto& entry) {
    if (!entry.second.expired()) return false;
    device_->Cancel(entry.first);
    return true;
  });
}

}  // namespace keldrim
