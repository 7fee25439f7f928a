// The app binary: parses the command line, builds the real services, and runs the
// loading scene in the SDL window.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "app/archive_export.h"
#include "app/cli.h"
#include "app/scenes.h"
#include "app/settings.h"
#include "app/user_settings.h"
#include "platform/ads/house_ad_sdk.h"
#include "platform/curl/curl_web_client.h"
#include "platform/espeak/espeak_synthesizer.h"
#include "platform/icu/icu_culture.h"
#include "platform/inih/ini_settings_file.h"
#include "platform/services/log.h"
#include "platform/local/log_file.h"
#include "platform/local/audio_mixer_core.h"
#include "platform/local/quit_signals.h"
#include "platform/local/watched_web_client.h"
#include "platform/mpg123/mpg123_decoder.h"
#include "platform/runtime/runtime.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_battery.h"
#include "platform/sdl/sdl_microphone.h"
#include "platform/sdl/sdl_shell.h"
#include "platform/services/random.h"
#include "platform/sndfile/sndfile_recordings.h"
#include "platform/sqlite/data_dir.h"
#include "platform/sqlite/sqlite_archive.h"
#include "platform/sqlite/sqlite_store.h"
#include "platform/local/voice_web_client.h"
#include "platform/local/wav_or_mpeg_decoder.h"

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

std::filesystem::path DataDirOf(const keldrim::AppSettings& settings) {
  return settings.dataDir.empty() ? keldrim::DefaultDataDir()
                                  : std::filesystem::path(settings.dataDir);
}

// --export: the archive to a file or standard output, without a window. The store opens
// first: it sets an unreadable file aside before the archive reads it.
int RunExport(const keldrim::AppSettings& settings) {
  using namespace keldrim;
  std::filesystem::path file = StoreFileIn(DataDirOf(settings));
  std::unique_ptr<KeyValueStore> store = OpenSqliteStore(file);
  std::unique_ptr<SessionArchive> archive = OpenSqliteArchive(file);
  return ExportCommand(*archive, settings.exportFormat, settings.exportFile, std::cout, std::cerr);
}

int RunApp(keldrim::AppSettings settings) {
  using namespace keldrim;
  const std::filesystem::path dataDir = DataDirOf(settings);
  AppLog log(dataDir, settings.verbose);
  // The user's saved choices, under whatever the command line gave.
  IniSettingsFile settingsFile(DefaultConfigDir() / "settings.ini");
  UserSettings user(settingsFile, ApplySavedSettings(settingsFile, settings), settings);
  std::string error;
  HouseAdSdk ads;  // before the window, which draws it
  SdlOptions options;
  options.width = settings.windowWidth;
  options.height = settings.windowHeight;
  options.night = settings.night;
  std::unique_ptr<SdlBackend> backend = SdlBackend::Create(options, &error);
  if (!backend) {
    std::cerr << "keldrim-itc: " << error << "\n";
    return 1;
  }
  backend->SetAdDisplay(&ads);

  std::unique_ptr<KeyValueStore> store = OpenSqliteStore(StoreFileIn(dataDir));
  std::unique_ptr<SessionArchive> archive = OpenSqliteArchive(StoreFileIn(dataDir));
  SystemWallClock clock;
  std::optional<SeededRandom> random;
  if (settings.seed)
    random.emplace(*settings.seed);
  else
    random.emplace();
  CurlWebSettings webSettings;
  webSettings.caFile = settings.caFile;
  LazyWebClient online(webSettings);
  EspeakSynthesizer deviceVoice;
  VoiceWebClient voiceWeb(online, &deviceVoice);
  voiceWeb.SetVoice(settings.voice);
  user.applyVoice = [&voiceWeb](VoiceKind voice) { voiceWeb.SetVoice(voice); };
  user.applyNight = [&backend](bool night) { backend->SetNight(night); };
  WatchedWebClient watchedWeb(voiceWeb);  // the panel marks a failing speech link
  Mpg123Decoder mpeg;
  WavOrMpegDecoder decoder(&mpeg);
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
  services.preferences = &user;
  services.archive = archive.get();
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
  if (int w = 0, h = 0; backend->WindowSize(w, h)) user.NoteWindowSize(w, h);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  keldrim::InstallQuitSignals();
  keldrim::AppSettings settings;
  int exit = keldrim::ParseCommandLine(argc, argv, settings);
  if (exit >= 0) return exit;
  if (!settings.exportFormat.empty()) return RunExport(settings);
  // The seed is drawn here, not inside the random source, so the archive can file it.
  if (!settings.seed)
    settings.seed = (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
  return RunApp(settings);
}
