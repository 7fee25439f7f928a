// The app binary: parses the command line, builds the real services, and runs the
// loading scene in the SDL window.
#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "app/audio_standby.h"
#include "app/cli.h"
#include "app/service_wiring.h"
#include "app/settings.h"
#include "app/user_settings.h"
#include "archive/archive_export.h"
#include "core/itc_mod.h"
#include "evidence/session_package.h"
#include "platform/ads/house_ad_sdk.h"
#include "platform/espeak/lazy_espeak_synthesizer.h"
#include "platform/icu/culture_module.h"
#include "platform/icu/culture_names.h"
#include "platform/inih/ini_settings_file.h"
#include "platform/local/log_file.h"
#include "platform/local/quit_signals.h"
#include "platform/posix/posix_files.h"
#include "platform/runtime/runtime.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_battery.h"
#include "platform/sdl/sdl_microphone.h"
#include "platform/sdl/sdl_shell.h"
#include "platform/services/log.h"
#include "platform/sndfile/lazy_recordings.h"
#include "platform/sqlite/data_dir.h"
#include "platform/sqlite/data_folder_lock.h"
#include "platform/sqlite/sqlite_archive.h"
#include "platform/sqlite/sqlite_review_marks.h"
#include "platform/sqlite/sqlite_store.h"
#include "platform/sqlite/sqlite_writer.h"
#include "platform/tls/lazy_web_client.h"
#include "platform/zip/zip_package_tools.h"

namespace {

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

// --export: the archive to a file or standard output, without a window. The file is only
// read: one that cannot be read is an error, never an empty export.
int RunExport(const keldrim::AppSettings& settings) {
  using namespace keldrim;
  std::filesystem::path file = StoreFileIn(DataDirOf(settings));
  std::error_code missing;
  std::unique_ptr<SessionArchive> archive;
  std::string error;
  if (std::filesystem::symlink_status(file, missing).type() ==
      std::filesystem::file_type::not_found)
    archive = std::make_unique<MemoryArchive>();  // nothing was ever kept here
  else
    archive = OpenSqliteArchiveForReading(file, error);
  if (!archive) {
    std::cerr << "keldrim-itc: cannot read the session archive in " << file.string() << " ("
              << error << "); nothing was exported\n";
    return 1;
  }
  if (settings.exportFormat == "package") {
    // What the settings file holds now: the session itself records no knob positions.
    AppSettings now = settings;
    IniSettingsFile settingsFile(DefaultConfigDir() / "settings.ini");
    UserSettings user(settingsFile, ApplySavedSettings(settingsFile, now), now);
    PackageSettings used;
    used.appVersion = AppVersion();
    used.voice = VoiceName(user.Voice());
    used.culture = settings.culture.empty() ? CultureNameFromEnvironment() : settings.culture;
    for (const char* knob : {"sensitivity", "volume", "echo"})
      if (auto value = user.Knob(knob)) used.knobs[knob] = *value;
    std::unique_ptr<ReviewMarks> marks = OpenSqliteReviewMarksForReading(file);
    return PackageCommand(*archive, marks.get(), ZipPackageTools(), settings.exportPeriod,
                          DataDirOf(settings) / "recordings", used, settings.exportFile, std::cout,
                          std::cerr);
  }
  return ExportCommand(*archive, settings.exportFormat, settings.exportFile, std::cout, std::cerr,
                       NewPosixAtomicFile);
}

// The reviewers' marks in the store file, opened at their first use (after the store has
// opened the file on its own thread).
class ReviewMarksOnUse final : public keldrim::ReviewMarks {
 public:
  explicit ReviewMarksOnUse(std::filesystem::path file) : file_(std::move(file)) {}
  bool Put(const keldrim::ReviewEntry& entry) override { return Get().Put(entry); }
  std::vector<keldrim::ReviewEntry> ForPeriod(std::int64_t period) override {
    return Get().ForPeriod(period);
  }

 private:
  keldrim::ReviewMarks& Get() {
    if (!marks_) marks_ = keldrim::OpenSqliteReviewMarks(file_);
    return *marks_;
  }
  std::filesystem::path file_;
  std::unique_ptr<keldrim::ReviewMarks> marks_;
};

int RunApp(keldrim::AppSettings settings) {
  using namespace keldrim;
  const std::filesystem::path dataDir = DataDirOf(settings);
  AppLog log(dataDir, settings.verbose);
  // The user's saved choices, under whatever the command line gave.
  IniSettingsFile settingsFile(DefaultConfigDir() / "settings.ini");
  UserSettings user(settingsFile, ApplySavedSettings(settingsFile, settings), settings);
  // Read on a thread of its own once the first frame shows (ICU and its data are mapped
  // while it is read); the loading screen shows nothing the culture formats.
  std::future<Culture> culture;
  const std::string cultureName =
      settings.culture.empty() ? CultureNameFromEnvironment() : settings.culture;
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

  // One copy of the app per data folder: a second one shows what is kept and saves nothing.
  DataFolderLock folderLock(dataDir);
  const std::filesystem::path storeFile = StoreFileIn(dataDir);
  SqliteOpenOptions storeOptions;
  if (folderLock.state() == DataFolderLock::State::HeldByOther) {
    Log::Warning("another copy of the app uses " + dataDir.string() + " (" +
                 folderLock.Description() + "); this one saves nothing");
    storeOptions.readOnly = true;
    storeOptions.readOnlyNotice = "Another copy of the app is running: nothing is saved";
  } else if (folderLock.state() == DataFolderLock::State::Unavailable) {
    Log::Warning("the data folder cannot be locked: " + folderLock.Description());
  }
  // Every write of the store file, off the frame loop; a frame's writes commit together.
  // Declared before the store and the archive, so that it commits what they queued last.
  std::optional<SqliteWriter> writer;
  if (!storeOptions.readOnly) storeOptions.writer = &writer.emplace(storeFile);
  // Opened and the history read on a thread of its own while the first frames show; the
  // archive in the same file opens after it, at its first use.
  StoreFile stored(storeFile, storeOptions);
  WebClientSettings webSettings;
  webSettings.caFile = settings.caFile;
  LazyWebClient online(webSettings);
  LazyEspeakSynthesizer deviceVoice;  // espeak-ng loaded when the device voice is chosen
  SharedServices shared(settings, user, online, deviceVoice);
  user.applyNight = [&backend](bool night) { backend->SetNight(night); };
  SdlAudioDevice& device = shared.device;
  backend->AfterFirstPresent([&device, &culture, &cultureName] {
    culture = std::async(std::launch::async,
                         [&cultureName] { return LoadCultureFromModule(cultureName); });
    device.Open();
  });
  backend->EachFrame([&device, &writer, &culture](Runtime& runtime) {
    if (writer) writer->Seal();
    // Taken when ready, and waited for before the panel leaves the loading screen.
    using namespace std::chrono_literals;
    if (culture.valid() &&
        (runtime.SceneHistory().size() > 1 || culture.wait_for(0s) == std::future_status::ready))
      runtime.Svc().culture = culture.get();
    // Closed while nothing sounds and the receiver is off, opened again by the next sound.
    device.Idle(runtime.Time().realTime, AudioStandbyAllowed(runtime));
  });
  SdlMicrophone microphone;  // ends its captures before the device goes
  // libsndfile is loaded when a recording is first made; reading needs none.
  LazyRecordings recordings(dataDir / "recordings");
  SdlBattery battery;
  SdlShell shell;

  Services services = shared.Wire({.store = stored.store,
                                   .archive = stored.archive,
                                   .ads = ads,
                                   .shell = shell,
                                   .battery = battery,
                                   .microphone = microphone,
                                   .recordings = recordings});
  PackageTools packaging = ZipPackageTools();
  packaging.recordings = dataDir / "recordings";
  services.packaging = &packaging;
  ReviewMarksOnUse reviewMarks(StoreFileIn(dataDir));
  services.reviewMarks = &reviewMarks;

  int status = 0;
  {
    Runtime runtime(services);
    status = RunScenes(*backend, runtime, settings, settings.quitAfter,
                       [](const std::string& why) { std::cerr << "keldrim-itc: " << why << "\n"; });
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
  if (!settings.verifyFile.empty())
    return keldrim::VerifyCommand(keldrim::ZipPackageTools(), settings.verifyFile, std::cout,
                                  std::cerr);
  if (!settings.exportFormat.empty()) return RunExport(settings);
  // The seed is drawn here, not inside the random source, so the archive can file it.
  if (!settings.seed)
    settings.seed = (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
  return RunApp(settings);
}
