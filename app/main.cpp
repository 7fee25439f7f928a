// The app binary: parses the command line, builds the real services, and runs the
// loading scene in the SDL window.
#include <exception>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/cli.h"
#include "app/scenes.h"
#include "app/settings.h"
#include "core/itc_mod.h"
#include "platform/ads.h"
#include "platform/audio_mixer.h"
#include "platform/curl/lazy_web_client.h"
#include "platform/icu/culture_module.h"
#include "platform/log.h"
#include "platform/mpg123/mpg123_decoder.h"
#include "platform/prefetching_store.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_shell.h"
#include "platform/sqlite/data_dir.h"
#include "platform/sqlite/sqlite_store.h"

namespace {

int RunApp(const keldrim::AppSettings& settings) {
  using namespace keldrim;
  // Read on a thread of its own while SDL opens the window (it loads ICU for a moment).
  std::future<Culture> culture = std::async(std::launch::async, [&settings] {
    return LoadCultureFromModule(settings.culture.empty() ? CultureNameFromEnvironment()
                                                          : settings.culture);
  });
  std::string error;
  SdlOptions options;
  options.width = settings.windowWidth;
  options.height = settings.windowHeight;
  std::unique_ptr<SdlBackend> backend = SdlBackend::Create(options, &error);
  if (!backend) {
    std::cerr << "keldrim-itc: " << error << "\n";
    return 1;
  }

  std::filesystem::path dataDir =
      settings.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(settings.dataDir);
  // Opened and the history read on a thread of its own while the first frames show.
  PrefetchingStore store([file = StoreFileIn(dataDir)] { return OpenSqliteStore(file); },
                         std::string(kHistoryStoreKey));
  SystemWallClock clock;
  std::optional<SeededRandom> random;
  if (settings.seed)
    random.emplace(*settings.seed);
  else
    random.emplace();
  CurlWebSettings webSettings;
  webSettings.caFile = settings.caFile;
  LazyWebClient web(webSettings);
  Mpg123Decoder decoder;
  AudioMixerCore mixer;
  SdlAudioDevice device(mixer);
  // Silent (dummy driver) rather than failing when there is no sound card; opened once
  // the window shows, so that starting audio does not delay the first frame.
  backend->AfterFirstPresent([&device] { device.Open(); });
  LoggingAdSdk ads;
  SdlShell shell;

  Services services;
  services.clock = &clock;
  services.culture = culture.get();
  services.random = &*random;
  services.store = &store;
  services.web = &web;
  services.audio = &mixer;
  services.decoder = &decoder;
  services.ads = &ads;
  services.shell = &shell;

  int status = 0;
  {
    Runtime runtime(services);
    runtime.SetTimeScale(settings.timeScale);
    try {
      RegisterScenes(runtime, settings);
      runtime.LoadScene("Loading");
      status = backend->Run(runtime, settings.quitAfter);
    } catch (const std::exception& e) {
      std::cerr << "keldrim-itc: " << e.what() << "\n";
      status = 1;
    }
    if (!settings.screenshot.empty()) {
      backend->DrawIfNeeded(runtime, true);
      if (!backend->SavePng(settings.screenshot, &error)) {
        std::cerr << "keldrim-itc: screenshot not written: " << error << "\n";
        if (status == 0) status = 1;
      }
    }
  }
  device.Close();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  keldrim::AppSettings settings;
  int exit = keldrim::ParseCommandLine(argc, argv, settings);
  if (exit >= 0) return exit;
  return RunApp(settings);
}
