// A soak of 24 hours of virtual time: the main scene on the real backends (SDL's dummy
// video drawing every change, the mixer rendered as a device would pull it, the MPEG
// decoder, an SQLite store file), the receiver switched on and off every hour, every
// shown word answered with real MP3 bytes. Prints the process's RSS at the start, after
// the first hour (warm-up) and at the end, with the history's size beside it (the one
// thing that should grow).
//
//   soak_bench [HOURS]   (default 24)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/scenes.h"
#include "app/settings.h"
#include "core/itc_mod.h"
#include "platform/local/audio_mixer_core.h"
#include "platform/mpg123/mpg123_decoder.h"
#include "platform/runtime/runtime.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services/log.h"
#include "platform/sqlite/sqlite_store.h"
#include "tests/web_audio/tts_server_fixture.h"

namespace {

using namespace keldrim;

constexpr double kFrame = 1.0 / 60;
constexpr float kTimeScale = 60;  // a frame is one scaled second

// Answers every request at the next pump with the same spoken word.
class SpeakingWebClient final : public WebClient {
 public:
  explicit SpeakingWebClient(std::vector<std::uint8_t> mp3) : body_(mp3.begin(), mp3.end()) {}
  std::shared_ptr<WebRequest> Get(const std::string& url) override {
    auto request = std::make_shared<WebRequest>(url);
    pending_.push_back(request);
    ++requests;
    return request;
  }
  void Pump(std::uint64_t frame) override {
    for (auto& weak : std::exchange(pending_, {}))
      if (auto r = weak.lock()) r->Complete({true, 200, body_, ""}, frame);
  }
  std::size_t requests = 0;

 private:
  std::string body_;
  std::vector<std::weak_ptr<WebRequest>> pending_;
};

double RssMiB() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  const double hours = argc > 1 ? std::atof(argv[1]) : 24;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  Log::SetSink([](LogLevel, std::string_view) {});
  std::vector<std::uint8_t> mp3 = test::MakeSpokenMp3("together");
  if (mp3.empty()) {
    std::printf("espeak-ng or lame failed\n");
    return 1;
  }
  test::TempDir dir;
  std::string error;
  auto backend = SdlBackend::Create(SdlOptions{}, &error);
  if (!backend) {
    std::printf("no SDL backend: %s\n", error.c_str());
    return 1;
  }
  auto store = OpenSqliteStore(dir.Path() / "store.sqlite3");
  SpeakingWebClient web(mp3);
  Mpg123Decoder decoder;
  AudioMixerCore mixer;
  Services services;
  services.store = store.get();
  services.web = &web;
  services.decoder = &decoder;
  services.audio = &mixer;
  Runtime runtime(services);
  runtime.SetTimeScale(kTimeScale);
  runtime.RegisterScene("Main",
                        [](Runtime& rt) { return BuildMainScene(rt, DefaultSettings(), false); });
  runtime.LoadScene("Main");
  std::vector<float> out(735 * AudioMixerCore::kChannels);
  auto step = [&] {
    runtime.Frame(kFrame);
    backend->DrawIfNeeded(runtime);
    mixer.Render(out.data(), 735);
  };
  step();
  auto* itc = runtime.CurrentScene()->FindComponent<ITCmod>();
  itc->sessionText->SetText("Soak");
  itc->SetSession();
  step();
  const double start = RssMiB();
  std::printf("%8s %10s %12s %9s\n", "hour", "RSS MiB", "history KB", "words");
  std::printf("%8d %10.1f %12.1f %9zu\n", 0, start, itc->historyText->Text().size() / 1e3,
              web.requests);
  const long framesPerHour = static_cast<long>(3600 / (kFrame * kTimeScale));
  double afterWarmUp = start;
  for (int hour = 1; hour <= static_cast<int>(hours); ++hour) {
    itc->start->Click();  // on
    for (long f = 0; f < framesPerHour - 60; ++f) step();
    itc->start->Click();  // off: the history is written to the store
    for (int f = 0; f < 60; ++f) step();
    if (hour == 1) afterWarmUp = RssMiB();
    if (hour == 1 || hour % 4 == 0 || hour == static_cast<int>(hours))
      std::printf("%8d %10.1f %12.1f %9zu\n", hour, RssMiB(), itc->historyText->Text().size() / 1e3,
                  web.requests);
  }
  const double end = RssMiB();
  std::printf(
      "RSS: start %.1f MiB, after the first hour %.1f MiB, end %.1f MiB "
      "(%+.1f MiB after warm-up; goal: flat within 1 MiB)\n",
      start, afterWarmUp, end, end - afterWarmUp);
  return 0;
}
