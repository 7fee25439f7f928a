// A soak of 24 hours of virtual time: the main scene on the real backends (SDL's dummy
// video drawing every change, the mixer rendered as a device would pull it, the MPEG
// decoder, the SQLite store and archive in one file), the receiver on for spells of 12
// hours with a power-off between them, every shown word answered with real MP3 bytes, the wall
// clock running with the frames' real time as in the real window. Prints the process's RSS at the
// start, after the first hour (warm-up) and at the end, with the history's size in bytes (the one
// thing that should grow) and the heap the allocator has handed out beside it, so growth that is
// the history's own data can be told from growth that is not.
//
//   soak_bench [HOURS]   (default 24)
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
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
#include "platform/sqlite/sqlite_archive.h"
#include "platform/sqlite/sqlite_store.h"
#include "tests/web_audio/tts_server_fixture.h"

namespace {

using namespace keldrim;

constexpr double kFrame = 1.0 / 60;
constexpr float kTimeScale = 60;  // a frame is one scaled second
// Hours of each spell on: long enough that the on-time shows tens of thousands of
// distinct texts, as a long session in the real window does.
constexpr int kHoursOn = 12;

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

// The wall clock of a real session: it runs with the frames' real time (a frame is 1/60
// of a real second, whatever the time scale), so the time stamps of the words shown and
// kept differ as they do in the real window, and every one is a string of its own.
class FrameWallClock final : public WallClock {
 public:
  void Bind(const Runtime& runtime) { runtime_ = &runtime; }
  LocalDateTime Now() override {
    const std::time_t t =
        kStart + static_cast<std::time_t>(runtime_ ? runtime_->Time().realTime : 0);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }

 private:
  static constexpr std::time_t kStart = 1798200000;  // a December evening
  const Runtime* runtime_ = nullptr;
};

// Bytes the allocator has handed out and not had back (small blocks and mmapped ones).
double HeapMiB() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1 << 20);
}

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
  auto archive = OpenSqliteArchive(dir.Path() / "store.sqlite3");  // the app's one file
  SpeakingWebClient web(mp3);
  Mpg123Decoder decoder;
  AudioMixerCore mixer;
  FrameWallClock clock;
  Services services;
  services.clock = &clock;
  services.store = store.get();
  services.archive = archive.get();
  services.web = &web;
  services.decoder = &decoder;
  services.audio = &mixer;
  Runtime runtime(services);
  clock.Bind(runtime);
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
  struct Sample {
    double rss, heap;
    std::size_t history;
  };
  auto sample = [&](int hour) {
    Sample m{RssMiB(), HeapMiB(), itc->historyText->Text().size()};
    std::printf("%6d %10.1f %10.2f %14zu %8zu\n", hour, m.rss, m.heap, m.history, web.requests);
    return m;
  };
  std::printf("%6s %10s %10s %14s %8s\n", "hour", "RSS MiB", "heap MiB", "history bytes", "words");
  const Sample start = sample(0);
  Sample afterWarmUp = start, end = start;
  const long framesPerHour = static_cast<long>(3600 / (kFrame * kTimeScale));
  const int lastHour = static_cast<int>(hours);
  for (int hour = 1; hour <= lastHour; ++hour) {
    if ((hour - 1) % kHoursOn == 0) itc->start->Click();  // on
    for (long f = 0; f < framesPerHour - 60; ++f) step();
    // Off at the end of a spell: the history is written to the store.
    if (hour % kHoursOn == 0 || hour == lastHour) itc->start->Click();
    for (int f = 0; f < 60; ++f) step();
    if (hour == 1 || hour % 4 == 0 || hour == static_cast<int>(hours)) end = sample(hour);
    if (hour == 1) afterWarmUp = end;
  }
  const double history = static_cast<double>(end.history - afterWarmUp.history) / (1 << 20);
  std::printf(
      "RSS: start %.1f MiB, after the first hour %.1f MiB, end %.1f MiB (%+.2f MiB after "
      "warm-up; goal: flat within 1 MiB)\n"
      "after warm-up: heap %+.2f MiB, of which the history's own text %+.2f MiB\n",
      start.rss, afterWarmUp.rss, end.rss, end.rss - afterWarmUp.rss, end.heap - afterWarmUp.heap,
      history);
  return 0;
}
