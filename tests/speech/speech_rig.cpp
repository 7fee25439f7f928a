/*
 * Runs the main scene with scripted random values, recorded web requests and a mixer rendered
 * frame by frame, so that tests choose the words and examine the resulting sound. Step advances
 * the scene by one frame, renders that frame's audio and notes any speech that has begun.
 * StepUntil repeats this in simulated time, while the transfer waits pump the network in real time
 * and step no frames. A finished answer therefore takes effect only when a test steps again.
 */
#include "tests/speech/speech_rig.h"

#include <chrono>
#include <thread>

#include "app/scenes.h"
#include "platform/runtime/scene.h"
#include "tests/web_audio/tts_server_fixture.h"

namespace keldrim::test {

// The upper bound is exclusive. A value outside the range is used up and counted in `misses`,
// which shows that the script and the calls have drifted apart; an empty queue or empty range
// returns `low` without counting.
int ScriptedRandom::Range(int low, int high) {
  if (values_.empty() || high <= low) return low;
  int v = values_.front();
  values_.pop_front();
  if (v < low || v >= high) {
    ++misses;
    return low;
  }
  return v;
}

// Queues seven values per word, used in call order, so words queued one after another are shown in
// that order. Outcome 1 picks `index`, and the four zeros only fill the other candidate draws.
void ScriptedRandom::QueueWord(int index) {
  // Scan delay 0, outcome 1 (the first candidate is shown), then the five candidates.
  for (int v : {0, 1, index, 0, 0, 0, 0}) values_.push_back(v);
}

std::shared_ptr<WebRequest> RecordingWebClient::Get(const std::string& url) {
  // Taken before the push, so it is this request's own position and matches the keys of
  // `extraQuery`. `urls` keeps the address as the receiver asked for it, without the extra query.
  const std::size_t index = requests.size();
  auto extra = extraQuery.find(index);
  urls.push_back(url);
  requests.push_back(inner_.Get(extra == extraQuery.end() ? url : url + extra->second));
  return requests.back();
}

bool RecordingWebClient::AllDone() const {
  for (const auto& r : requests)
    if (!r->IsDone()) return false;
  return true;
}

SpeechRig::SpeechRig(SpeechRigOptions o) : options(std::move(o)), https(options.web) {
  if (options.deviceVoice) voice.SetVoice(VoiceKind::Device);
  Services services;
  services.random = &random;
  services.web = &web;
  services.audio = &mixer;
  services.decoder = &speechDecoder;
  runtime_ = std::make_unique<Runtime>(services);
  driver_ = std::make_unique<FrameDriver>(*runtime_, kFrameSeconds);
  AppSettings settings;
  settings.ttsHost = options.ttsHost;
  runtime_->RegisterScene("Main",
                          [settings](Runtime& rt) { return BuildMainScene(rt, settings, false); });
  runtime_->LoadScene("Main");
  // The driver is stepped directly because Step reads `itc_`, which can't be looked up until this
  // frame has built the scene.
  driver_->Step();  // builds the scene and runs its scene start
  itc_ = runtime_->CurrentScene()->FindComponent<ITCmod>();
  itc_->ttsTimeoutSeconds = options.speechTimeoutSeconds;
  // Only speech sounds here: the panel's own sounds stay silent, the speech volume and
  // echo start at known values.
  itc_->_as2->SetVolume(0);
  itc_->_as3->SetVolume(0);
  itc_->_as4->SetVolume(0);
  itc_->volumeFill->SetFill(1);
  itc_->echoFill->SetFill(0);
  // A named session, as the power button wants one.
  itc_->sessionText->SetText("speech");
  itc_->SetSession();
  Step();
}

SpeechRig::~SpeechRig() {
  // The scene's audio sources release their mixer voices before the mixer goes.
  driver_.reset();
  // The driver was built on this runtime, so it is released before it.
  runtime_.reset();
}

void SpeechRig::Step(int frames) {
  for (int i = 0; i < frames; ++i) {
    driver_->Step();
    // Measured before the buffer grows, this is the first frame of the chunk about to be rendered,
    // where a one-shot started by this driver step begins to sound. Without rendering it stays 0.
    const std::size_t chunkStart = output.size() / AudioClip::kChannels;
    if (options.renderEachFrame) {
      output.resize(output.size() + kFramesPerStep * AudioClip::kChannels);
      mixer.Render(output.data() + chunkStart * AudioClip::kChannels, kFramesPerStep);
    }
    NoteOnsets(chunkStart);
  }
}

void SpeechRig::NoteOnsets(std::size_t chunkStartFrame) {
  const int count = itc_->_as->OneShotCount();
  // The source's count is cumulative, so `oneShotsSeen_` makes sure each start is recorded once.
  for (; oneShotsSeen_ < count; ++oneShotsSeen_)
    onsets_.push_back({chunkStartFrame, itc_->_as->clip});
}

bool SpeechRig::StepUntil(const std::function<bool()>& done, double maxSeconds) {
  const double end = Now() + maxSeconds;
  // The condition is tested before the time limit, so one that already holds costs no frame and
  // one met by the last step still counts.
  while (!done()) {
    if (Now() >= end) return false;
    Step();
  }
  return true;
}

namespace {

bool PumpUntil(RecordingWebClient& web, std::uint64_t frame, const std::function<bool()>& done,
               double maxRealSeconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSeconds);
  for (;;) {
    // Stamped with the frame that already ran: a waiting sequence resumes in the next one.
    web.Pump(frame);
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

bool SpeechRig::WaitForTransfers(double maxRealSeconds) {
  return PumpUntil(
      web, FrameCount(), [this] { return web.AllDone(); }, maxRealSeconds);
}

bool SpeechRig::WaitForTransfer(std::size_t index, double maxRealSeconds) {
  // A request not yet made returns false at once, since no frames are stepped here that could make
  // it.
  if (index >= web.requests.size()) return false;
  return PumpUntil(
      web, FrameCount(), [&] { return web.requests[index]->IsDone(); }, maxRealSeconds);
}

bool SpeechRig::PowerOn() {
  itc_->start->Click();
  return StepUntil([this] { return itc_->isStarted; }, 5);
}

bool SpeechRig::PowerOffAndWait() {
  // Refuses when the receiver is already off, because the same button would switch it on.
  if (!itc_->isStarted) return false;
  itc_->start->Click();
  return StepUntil([this] { return !itc_->turningOff; }, 10);
}

// Decodes an MP3 made from the word to give the samples a test expects to hear. Returns null if no
// MP3 could be made, which callers check first.
ClipPtr ExpectedClip(const std::string& word) {
  std::vector<std::uint8_t> mp3 = MakeSpokenMp3(word);
  if (mp3.empty()) return nullptr;
  Mpg123Decoder decoder;
  return decoder.DecodeMpeg(mp3);
}

}  // namespace keldrim::test
