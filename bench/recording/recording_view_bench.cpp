// LAST RECORDING on a 1-hour recording, and a press on one of its words, in the main scene
// stepped at 60 Hz in real time and drawn in the SDL window (offscreen without a display): the
// worst frame while the view opens and reads its wave, and the worst frame of the press, each
// against the idle panel in the same run (its worst frame after the first draws, and its
// median frame drawn whole); the memory the view takes over the panel (peak resident set);
// how many frames pass from the press until the mixer plays the word; how long until the whole
// wave and the spectrogram show; and the worst frame zooming with the wheel and playing on.
// Goals: no frame over 50 ms, at most 16 MB over the panel whatever the length, the word within 2
// frames. The recording is generated first through the recorder's own writer: an hour of a varying
// tone with a word every two seconds, committed every second as the recorder does.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/recording_view.h"
#include "bench/common/measure.h"
#include "platform/elements/label.h"
#include "platform/elements/spectrogram.h"
#include "platform/elements/waveform.h"
#include "platform/local/audio_mixer_core.h"
#include "platform/runtime/runtime.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services/culture.h"
#include "platform/services/random.h"
#include "platform/sndfile/sndfile_recordings.h"
#include "tests/app/offline_main_scene.h"

namespace keldrim::test {
namespace {

namespace fs = std::filesystem;
using bench::Clock;

constexpr int kSeconds = 3600;

void WriteHourLongRecording(SndfileRecordings& files) {
  std::unique_ptr<AudioFileWriter> w = files.Create("recording-2026-12-24-020000", 44100);
  std::vector<float> second(44100);
  for (int s = 0; s < kSeconds; ++s) {
    const float level = 0.2f + 0.7f * static_cast<float>((s * 37) % 100) / 100.0f;
    for (std::size_t f = 0; f < second.size(); ++f)
      second[f] = level * static_cast<float>(std::sin(0.05 * static_cast<double>(f)));
    w->Write(second.data(), second.size());
    w->Commit();
    if (s % 2 == 1) {
      const std::uint64_t at = static_cast<std::uint64_t>(s) * 44100;
      w->AddMarker({"word" + std::to_string(s / 2), static_cast<double>(s), at});
    }
  }
  w->Close();
}

void OpenHourLongRecording(benchmark::State& state) {
  const fs::path folder =
      fs::temp_directory_path() / ("keldrim-recording-view-bench-" + std::to_string(getpid()));
  for (auto _ : state) {
    if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    std::unique_ptr<SdlBackend> backend = SdlBackend::Create(SdlOptions{}, &error);
    if (!backend) {
      state.SkipWithError(("no window: " + error).c_str());
      break;
    }
    SndfileRecordings recordings(folder);
    state.PauseTiming();
    WriteHourLongRecording(recordings);
    state.ResumeTiming();
    AudioMixerCore mixer;
    FixedWallClock clock(LocalDateTime{2026, 12, 24, 3, 0, 0});
    SeededRandom random(99);
    Services services;
    services.clock = &clock;
    services.random = &random;
    services.recordings = &recordings;
    services.audio = &mixer;
    Runtime runtime(services);
    FrameDriver driver(runtime);
    Scene& scene = StartOfflineMainScene(runtime, driver);
    bench::FramePacer pacer;
    // One frame at 60 Hz, its step timed; the audio device's share of sound rendered.
    std::vector<float> block(735 * AudioClip::kChannels);
    auto frame = [&] {
      const double ms = bench::TimedMs([&] {
        driver.Step();
        backend->DrawIfNeeded(runtime);
      });
      mixer.Render(block.data(), 735);
      pacer.Wait();
      return ms;
    };
    auto tap = [&](Vec2 at) {
      runtime.PostPointer(Runtime::PointerAction::Move, at);
      runtime.PostPointer(Runtime::PointerAction::Down, at);
      runtime.PostPointer(Runtime::PointerAction::Up, at);
    };
    auto centre = [&](const char* name) {
      Vec2 c[4];
      scene.Find(name)->WorldCorners(c);
      return Vec2{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    };
    // The panel's first draws, then its idle frames with the menu open, as the user has it
    // before pressing LAST RECORDING.
    for (int i = 0; i < 60; ++i) frame();
    tap(centre("moreBtn"));
    for (int i = 0; i < 30; ++i) frame();
    bench::FrameTimes idle;
    for (int i = 0; i < 120; ++i) idle.Add(frame());
    const double idleWorst = idle.Worst();
    // And the idle panel drawn whole, the most a frame of it costs.
    bench::FrameTimes full;
    for (int i = 0; i < 30; ++i) {
      full.Add(bench::TimedMs([&] {
        driver.Step();
        backend->DrawIfNeeded(runtime, true);
      }));
      pacer.Wait();
    }
    const double fullDraw = full.Median();
    const double panelMib = bench::ResidentMib();
    bench::ResetPeakMemory();

    tap(centre("lastRecording"));
    double openWorst = frame();
    auto* wave = static_cast<Waveform*>(scene.Find("recordingWave"));
    int framesToWave = 1;
    const double openFirst = openWorst;
    double waveFrame = 0, readingWorst = 0;
    while (wave->Highs().empty() && framesToWave < 60 * 120) {
      const double ms = frame();
      if (wave->Highs().empty())
        readingWorst = std::max(readingWorst, ms);
      else
        waveFrame = ms;
      openWorst = std::max(openWorst, ms);
      ++framesToWave;
    }
    // The first picture: the wave begun and the words listed; then the whole wave and the
    // spectrogram of the whole hour.
    const auto openedAt = Clock::now() - bench::FramePacer::kFrame * framesToWave;
    auto* info = static_cast<Label*>(scene.Find("recordingInfo"));
    auto* spectrum = static_cast<Spectrogram*>(scene.Find("recordingSpectrum"));
    int framesToWhole = framesToWave;
    double wholeWorst = 0;
    while ((info->Text().find("press a word") == std::string::npos || spectrum->Levels().empty()) &&
           framesToWhole < 60 * 300) {
      wholeWorst = std::max(wholeWorst, frame());
      ++framesToWhole;
    }
    const double wholeSeconds = bench::Seconds(Clock::now() - openedAt);
    // A word half-way through the hour.
    Vec2 c[4];
    wave->WorldCorners(c);
    const std::size_t word = wave->Markers().size() / 2;
    tap({c[0].x + wave->XOf(wave->Markers()[word].at), (c[0].y + c[2].y) / 2});
    double pressWorst = 0;
    int framesToSound = 0;
    for (int i = 0; i < 60; ++i) {
      pressWorst = std::max(pressWorst, frame());
      const bool sounding =
          std::any_of(block.begin(), block.end(), [](float v) { return std::fabs(v) > 0.05f; });
      if (framesToSound == 0 && sounding) framesToSound = i + 1;
    }
    // Zooming in on the playing word with the wheel, a notch a frame, then out again, while
    // it plays: the wave read afresh past the overview's columns, the spectrogram made anew.
    double zoomWorst = 0;
    for (int i = 0; i < 40; ++i) {
      wave->onWheel(i < 20 ? 1.0f : -1.0f);
      zoomWorst = std::max(zoomWorst, frame());
    }
    double playWorst = 0;
    for (int i = 0; i < 120; ++i) playWorst = std::max(playWorst, frame());
    const double peakMib = bench::PeakResidentMib();
    state.counters["whole_wave_and_spectrum_s"] = wholeSeconds;
    state.counters["whole_worst_frame_ms"] = wholeWorst;
    state.counters["whole_vs_idle"] = wholeWorst / idleWorst;
    state.counters["zoom_worst_frame_ms"] = zoomWorst;
    state.counters["zoom_vs_idle"] = zoomWorst / idleWorst;
    state.counters["zoom_vs_full_draw"] = zoomWorst / fullDraw;
    state.counters["play_worst_frame_ms"] = playWorst;
    state.counters["play_vs_full_draw"] = playWorst / fullDraw;
    state.counters["idle_worst_frame_ms"] = idleWorst;
    state.counters["idle_median_frame_ms"] = idle.Median();
    state.counters["open_worst_frame_ms"] = openWorst;
    state.counters["open_vs_idle"] = openWorst / idleWorst;
    state.counters["idle_full_draw_ms"] = fullDraw;
    state.counters["open_vs_full_draw"] = openWorst / fullDraw;
    state.counters["frames_to_wave"] = framesToWave;
    state.counters["open_first_frame_ms"] = openFirst;
    state.counters["reading_worst_frame_ms"] = readingWorst;
    state.counters["wave_frame_ms"] = waveFrame;
    state.counters["press_worst_frame_ms"] = pressWorst;
    state.counters["press_vs_idle"] = pressWorst / idleWorst;
    state.counters["press_vs_full_draw"] = pressWorst / fullDraw;
    state.counters["frames_to_sound"] = framesToSound;
    state.counters["panel_rss_mib"] = panelMib;
    state.counters["peak_over_panel_mib"] = peakMib - panelMib;
    state.counters["recording_mib"] =
        static_cast<double>(fs::file_size(folder / "recording-2026-12-24-020000.wav")) / (1 << 20);
  }
  fs::remove_all(folder);
}
BENCHMARK(OpenHourLongRecording)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keldrim::test
