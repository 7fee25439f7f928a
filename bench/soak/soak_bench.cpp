// A soak of 24 hours of virtual time: the main scene on the real backends (SDL's dummy
// video drawing every change, the mixer rendered as a device would pull it, the MPEG
// decoder, the SQLite store and archive in one file), the receiver on for spells of 12
// hours with a power-off between them, every shown word answered with real MP3 bytes, the wall
// clock running with the frames' real time as in the real window. A virtual hour is 3600 frames,
// one minute of the real window. Prints, per hour, the process's RSS, the heap the allocator has
// handed out (sampled every 60 frames over the hour's second half: its floor and peak, since a
// decoded word or a queued write comes and goes), SQLite's own share of it, the journal's records,
// and the history's text and list (the one thing that should grow). The summary sets the heap's
// growth after the first hour (warm-up) beside the history's own.
//
//   soak_bench [HOURS]   (default 24)
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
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

double MiB(std::size_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

// What the history's list and text take on the heap: each string's block (glibc rounds a
// request up to 16 bytes with 8 of overhead) and its slot, and the text's capacity.
std::size_t HistoryBytes(const ITCmod& itc) {
  auto block = [](std::size_t capacity) {
    return capacity < 16 ? 0 : (capacity + 1 + 8 + 15) / 16 * 16;
  };
  std::size_t bytes = itc.history.capacity() * sizeof(std::string);
  for (const std::string& record : itc.history) bytes += block(record.capacity());
  return bytes + block(itc.historyText->Text().capacity());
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
    double rss = 0, heapFloor = 0, heapPeak = 0;
    std::size_t history = 0;
  };
  // The heap every 60 frames over the second half of the hour (the first hour's first half is
  // the power-on); the row is printed at the hour's end.
  double floor = HeapMiB(), peak = floor;
  auto watchHeap = [&] {
    const double heap = HeapMiB();
    floor = std::min(floor, heap);
    peak = std::max(peak, heap);
  };
  auto sample = [&](int hour, bool print) {
    Sample m{RssMiB(), floor, peak, HistoryBytes(*itc)};
    if (print)
      std::printf("%5d %8.1f %11.2f %10.2f %11.2f %8zu %13.2f %7zu\n", hour, m.rss, m.heapFloor,
                  m.heapPeak, MiB(static_cast<std::size_t>(sqlite3_memory_used())),
                  itc->journal.Records().size(), MiB(m.history), web.requests);
    floor = 1e9;
    peak = 0;
    return m;
  };
  std::printf("%5s %8s %11s %10s %11s %8s %13s %7s\n", "hour", "RSS MiB", "heap floor", "heap peak",
              "SQLite MiB", "journal", "history MiB", "words");
  const Sample start = sample(0, true);
  Sample afterWarmUp = start, end = start;
  const long framesPerHour = static_cast<long>(3600 / (kFrame * kTimeScale));
  const int lastHour = static_cast<int>(hours);
  for (int hour = 1; hour <= lastHour; ++hour) {
    if ((hour - 1) % kHoursOn == 0) itc->start->Click();  // on
    for (long f = 0; f < framesPerHour - 60; ++f) {
      step();
      if (f % 60 == 59 && f >= framesPerHour / 2) watchHeap();
    }
    // Off at the end of a spell: the history is written to the store.
    if (hour % kHoursOn == 0 || hour == lastHour) itc->start->Click();
    for (int f = 0; f < 60; ++f) step();
    watchHeap();
    end = sample(hour, hour == 1 || hour % 4 == 0 || hour == lastHour);
    if (hour == 1) afterWarmUp = end;
  }
  const double history = MiB(end.history - afterWarmUp.history);
  const double floorGrowth = end.heapFloor - afterWarmUp.heapFloor;
  std::printf(
      "RSS: start %.1f MiB, after the first hour %.1f MiB, end %.1f MiB (%+.2f MiB after "
      "warm-up)\n"
      "heap after warm-up: floor %+.2f MiB, peak %+.2f MiB; the history's own list and text "
      "%+.2f MiB;\n"
      "  floor less the history %+.2f MiB (goal: flat within 1 MiB)\n",
      start.rss, afterWarmUp.rss, end.rss, end.rss - afterWarmUp.rss, floorGrowth,
      end.heapPeak - afterWarmUp.heapPeak, history, floorGrowth - history);
  return 0;
}
