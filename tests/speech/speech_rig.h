#pragma once
// The main scene on the real speech path: the HTTPS client against a local endpoint, the
// MPEG decoder and the software mixer, with the receiver on the virtual clock and its
// word draws scripted. Free of GoogleTest, so the latency benchmark uses it too.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/itc_mod.h"
#include "platform/espeak/espeak_synthesizer.h"
#include "platform/local/audio_mixer_core.h"
#include "platform/local/voice_web_client.h"
#include "platform/local/wav_or_mpeg_decoder.h"
#include "platform/mpg123/mpg123_decoder.h"
#include "platform/runtime/runtime.h"
#include "platform/tls/tls_web_client.h"

namespace keldrim::test {

// Queued values in order; with none left, the low bound (no delay, no word).
class ScriptedRandom final : public RandomSource {
 public:
  int Range(int low, int high) override;
  // One word cycle that shows vocabulary entry `index` right after its scan.
  void QueueWord(int index);
  // Draws whose queued value lay outside the asked range.
  int misses = 0;

 private:
  std::deque<int> values_;
};

// Hands every request to the real client and keeps it for the test to watch. Extra query
// text can be added to a chosen request (the test server's "delay_ms=" and "mode=").
class RecordingWebClient final : public WebClient {
 public:
  explicit RecordingWebClient(WebClient& inner) : inner_(inner) {}
  std::shared_ptr<WebRequest> Get(const std::string& url) override;
  void Pump(std::uint64_t frame) override { inner_.Pump(frame); }
  bool AllDone() const;

  // Request index -> text appended to its URL ("&delay_ms=1500").
  std::map<std::size_t, std::string> extraQuery;
  std::vector<std::string> urls;  // as the receiver asked for them
  std::vector<std::shared_ptr<WebRequest>> requests;

 private:
  WebClient& inner_;
};

struct SpeechRigOptions {
  std::string ttsHost;  // "127.0.0.1:PORT"
  WebClientSettings web;
  // Renders one frame's worth of mixer output (735 frames) after every frame, so the
  // output follows the virtual clock. Off when a device pulls from the mixer instead.
  bool renderEachFrame = true;
  // Speech made on the device (espeak-ng) instead of fetched: requests still pass
  // `web`, which then hands them to the device voice rather than to the network.
  bool deviceVoice = false;
  // The receiver's wait for speech, in seconds of its clock. That clock runs far ahead of
  // the real transfers here, so by default it never gives a word up.
  double speechTimeoutSeconds = 1e9;
};

class SpeechRig {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60;
  static constexpr std::size_t kFramesPerStep = AudioClip::kRate / 60;

  explicit SpeechRig(SpeechRigOptions options);
  ~SpeechRig();
  SpeechRig(const SpeechRig&) = delete;
  SpeechRig& operator=(const SpeechRig&) = delete;

  ITCmod& Itc() const { return *itc_; }
  void Step(int frames = 1);
  // Steps until `done()` holds, at most `maxSeconds` of virtual time.
  bool StepUntil(const std::function<bool()>& done, double maxSeconds);
  // Without stepping a frame, pumps the client until every request made so far has
  // completed (or `maxRealSeconds` have passed). The receiver's clock stands still.
  bool WaitForTransfers(double maxRealSeconds);
  // The same for request `index` alone.
  bool WaitForTransfer(std::size_t index, double maxRealSeconds);
  // Presses the power button and steps until the receiver is on.
  bool PowerOn();
  // Presses the power button while on and steps until the power-off has completed.
  bool PowerOffAndWait();
  double Now() const { return runtime_->Time().time; }
  std::uint64_t FrameCount() const { return runtime_->Time().frame; }

  // Output frame (index into `output` / 2) at which each one-shot of `_as` began, and the
  // clip it played, in the order they started (seen after each step).
  struct Onset {
    std::size_t frame;
    ClipPtr clip;
  };
  const std::vector<Onset>& Onsets() const { return onsets_; }

  SpeechRigOptions options;
  ScriptedRandom random;
  TlsWebClient https;
  EspeakSynthesizer espeak;
  VoiceWebClient voice{https, &espeak};
  RecordingWebClient web{options.deviceVoice ? static_cast<WebClient&>(voice) : https};
  Mpg123Decoder decoder;
  WavOrMpegDecoder speechDecoder{&decoder};
  AudioMixerCore mixer;
  std::vector<float> output;  // interleaved stereo, one step after another

 private:
  void NoteOnsets(std::size_t chunkStartFrame);

  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<FrameDriver> driver_;
  ITCmod* itc_ = nullptr;
  int oneShotsSeen_ = 0;
  std::vector<Onset> onsets_;
};

// The clip the receiver should play for `word`: the same espeak-ng and lame run as the
// test server's, through the same decoder. Null when the tools fail.
ClipPtr ExpectedClip(const std::string& word);

}  // namespace keldrim::test
