/*
 * Puts together the services both binaries share and runs the scenes over them. StoreFile ties the
 * archive's opening to the store's, SharedServices owns the common parts, and Wire() joins them
 * with the platform's into one table of pointers. RunScenes then registers and runs the scenes.
 */
#include "app/service_wiring.h"

#include <exception>
#include <memory>
#include <string>

#include "app/scenes.h"
#include "core/itc_mod.h"
#include "platform/sqlite/sqlite_archive.h"

namespace keldrim {

// Both openers copy the path and options because they can run after the constructor's arguments
// are gone.
StoreFile::StoreFile(const std::filesystem::path& file, const SqliteOpenOptions& options)
    : store(
          [file, options] {
            std::unique_ptr<KeyValueStore> opened = OpenSqliteStore(file, options);
            if (!options.readOnly) PrepareSqliteArchive(file);
            return opened;
          },
          std::string(kHistoryStoreKey)),
      archive([this] { store.Ready(); },
              [file, options] { return OpenSqliteArchive(file, options); }) {}

// Members are built in their declared order, which matters here: watchedWeb wraps voiceWeb, and
// decoder and device take the members declared before them.
SharedServices::SharedServices(const AppSettings& settings, UserSettings& user, WebClient& online,
                               SpeechSynthesizer& deviceVoice)
    : random(settings.seed ? SeededRandom(*settings.seed) : SeededRandom()),
      voiceWeb(online, &deviceVoice),
      watchedWeb(voiceWeb),
      decoder(&mpeg),
      device(mixer),
      user_(user) {
  voiceWeb.SetVoice(settings.voice);
  user.applyVoice = [this](VoiceKind voice) { voiceWeb.SetVoice(voice); };
}

Services SharedServices::Wire(const PlatformServices& platform) {
  Services services;
  services.clock = &clock;
  services.random = &random;
  services.store = &platform.store;
  services.web = &watchedWeb;
  services.webWatch = &watchedWeb;
  services.audio = &mixer;
  // A decoder supplied by the platform takes precedence over the shared one.
  services.decoder = platform.decoder ? platform.decoder : &decoder;
  services.ads = &platform.ads;
  services.shell = &platform.shell;
  services.battery = &platform.battery;
  services.microphone = &platform.microphone;
  services.preferences = &user_;
  services.archive = &platform.archive;
  services.recordings = &platform.recordings;
  return services;
}

// Exceptions from registering, loading or running all end in `stopped` and a result of 1.
int RunScenes(SdlBackend& backend, Runtime& runtime, const AppSettings& settings, double quitAfter,
              const std::function<void(const std::string& why)>& stopped) {
  runtime.SetTimeScale(settings.timeScale);
  try {
    RegisterScenes(runtime, settings);
    runtime.LoadScene("Loading");
    return backend.Run(runtime, quitAfter);
  } catch (const std::exception& e) {
    stopped(e.what());
    return 1;
  }
}

}  // namespace keldrim
