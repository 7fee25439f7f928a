// The app binary: parses the command line, builds the real services, and runs the
// loading scene in the SDL window.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/cli.h"
#include "app/scenes.h"
#include "app/settings.h"
#include "platform/ads/house_ad_sdk.h"
#include "platform/audio_mixer.h"
#include "platform/curl/curl_web_client.h"
#include "platform/icu/icu_culture.h"
#include "platform/log.h"
#include "platform/log_file.h"
#include "platform/mpg123/mpg123_decoder.h"
#include "platform/quit_signals.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_battery.h"
#include "platform/sdl/sdl_microphone.h"
#include "platform/sdl/sdl_shell.h"
#include "platform/sndfile/sndfile_recordings.h"
#include "platform/sqlite/data_dir.h"
#include "platform/sqlite/sqlite_store.h"
#include "platform/watched_web_client.h"

namespace {

// Starts the real web client at the first request: TLS set-up costs a few megabytes
// that a session without speech never needs.
class LazyWebClient final : public keldrim::WebClient {
 public:
  explicit LazyWebClient(keldrim::CurlWebSettings settings) : settings_(std::move(settings)) {}
  std::shared_ptr<keldrim::WebRequest> Get(const std::string& url) override {
    if (!client_) client_ = std::make_unique<keldrim::CurlWebClient>(settings_);
    return client_->Get(url);
  }
  void Pump(std::uint64_t frame) override {
    if (client_) client_->Pump(frame);
  }

 private:
  keldrim::CurlWebSettings settings_;
  std::unique_ptr<keldrim::CurlWebClient> client_;
};

// The debug log's file in the data folder: bounded, one older file kept beside it.
constexpr std::uintmax_t kLogFileBytes = 1024 * 1024;

// Sends the log to the file (and the terminal) while it lives.
class AppLog {
 public:
  AppLog(const std::filesystem::path& dataDir, bool verbose)
      : file_(dataDir / "keldrim-itc.log", kLogFileBytes) {
    previous_ = keldrim::Log::SetSink(
        keldrim::FileAndTerminalSink(file_.IsOpen() ? &file_ : nullptr, verbose));
    if (!file_.IsOpen())
      keldrim::Log::Warning("cannot write the log file " + file_.Path().string() +
                            "; debug lines are shown only with --verbose");
  }
  ~AppLog() { keldrim::Log::SetSink(std::move(previous_)); }
  AppLog(const AppLog&) = delete;
  AppLog& operator=(const AppLog&) = delete;

 private:
  keldrim::LogFile file_;
  keldrim::Log::Sink previous_;
};

int RunApp(const keldrim::AppSettings& settings) {
  using namespace keldrim;
  std::filesystem::path dataDir =
      settings.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(settings.dataDir);
  AppLog log(dataDir, settings.verbose);
  std::string error;
  HouseAdSdk ads;  // before the window, which draws it
  SdlOptions options;
  options.width = settings.windowWidth;
  options.height = settings.windowHeight;
  std::unique_ptr<SdlBackend> backend = SdlBackend::Create(options, &error);
  if (!backend) {
    std::cerr << "keldrim-itc: " << error << "\n";
    return 1;
  }
  backend->SetAdDisplay(&ads);

  std::unique_ptr<KeyValueStore> store = OpenSqliteStore(StoreFileIn(dataDir));
  SystemWallClock clock;
  std::optional<SeededRandom> random;
  if (settings.seed)
    random.emplace(*settings.seed);
  else
    random.emplace();
  CurlWebSettings webSettings;
  webSettings.caFile = settings.caFile;
  LazyWebClient web(webSettings);
  WatchedWebClient watchedWeb(web);  // the panel marks a failing speech link
  Mpg123Decoder decoder;
  AudioMixerCore mixer;
  SdlAudioDevice device(mixer);
  device.Open();  // silent (dummy driver) rather than failing when there is no sound card
  SdlMicrophone microphone;  // ends its captures before the device goes
  SndfileRecordings recordings(dataDir / "recordings");
  SdlBattery battery;
  SdlShell shell;

  Services services;
  services.clock = &clock;
  services.culture =
      LoadCulture(settings.culture.empty() ? CultureNameFromEnvironment() : settings.culture);
  services.random = &*random;
  services.store = store.get();
  services.web = &watchedWeb;
  services.webWatch = &watchedWeb;
  services.audio = &mixer;
  services.decoder = &decoder;
  services.ads = &ads;
  services.shell = &shell;
  services.battery = &battery;
  services.microphone = &microphone;
  services.recordings = &recordings;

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
  keldrim::InstallQuitSignals();
  keldrim::AppSettings settings;
  int exit = keldrim::ParseCommandLine(argc, argv, settings);
  if (exit >= 0) return exit;
  return RunApp(settings);
}
