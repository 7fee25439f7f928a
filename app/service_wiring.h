#pragma once
// The services the desktop binary (app/main.cpp) and the browser's (app/web_main.cpp) build
// the same way. Each binary builds what only its platform has (the window, the devices, the
// online voice's requests, the device's voice) and hands it in; the rest is made here, in
// the order the parts need each other.
#include <filesystem>
#include <functional>
#include <string>

#include "app/settings.h"
#include "app/user_settings.h"
#include "archive/deferred_archive.h"
#include "platform/local/audio_mixer_core.h"
#include "platform/local/prefetching_store.h"
#include "platform/local/voice_web_client.h"
#include "platform/local/watched_web_client.h"
#include "platform/local/wav_or_mpeg_decoder.h"
#include "platform/mpg123/mpg123_decoder.h"
#include "platform/runtime/runtime.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services/random.h"
#include "platform/services/services.h"
#include "platform/sqlite/sqlite_store.h"

namespace keldrim {

// The store file's two users. The key-value store opens the file and reads the history
// ahead of its first use (on a thread of its own where there are threads) and, unless this
// copy only reads, makes the archive's tables ready there too; the archive in the same file
// opens once the store has, at its first use.
class StoreFile {
 public:
  StoreFile(const std::filesystem::path& file, const SqliteOpenOptions& options);
  PrefetchingStore store;
  DeferredArchive archive;
};

// What only the platform has, for the runtime's services; each must outlive them.
struct PlatformServices {
  KeyValueStore& store;
  SessionArchive& archive;
  AdSdk& ads;
  SystemShell& shell;
  BatteryInfo& battery;
  Microphone& microphone;
  RecordingFiles& recordings;
  // The platform's own decoder over SharedServices::decoder; null: that one.
  AudioDecoder* decoder = nullptr;
};

class SharedServices {
 public:
  // `online` fetches the online voice's speech, `deviceVoice` speaks on the device; both
  // and `user` must outlive this. The voice follows the user's choice from here on.
  SharedServices(const AppSettings& settings, UserSettings& user, WebClient& online,
                 SpeechSynthesizer& deviceVoice);
  SharedServices(const SharedServices&) = delete;
  SharedServices& operator=(const SharedServices&) = delete;

  // The runtime's services: these and the platform's. The culture, the session packages
  // and the review marks are the binary's to add.
  Services Wire(const PlatformServices& platform);

  SystemWallClock clock;
  // The seed main drew or the command line gave: the archive files it with each period.
  SeededRandom random;
  // Speech from the voice the user chose: the online one or the device's.
  VoiceWebClient voiceWeb;
  // Every request goes through it, so the panel marks a failing speech link.
  WatchedWebClient watchedWeb;
  Mpg123Decoder mpeg;
  // Recordings are WAV, the online voice answers MP3.
  WavOrMpegDecoder decoder;
  AudioMixerCore mixer;
  // Silent (dummy driver) rather than failing when there is no sound card; the binary
  // opens it once the window shows, so that starting audio does not delay the first frame.
  SdlAudioDevice device;

 private:
  UserSettings& user_;
};

// Registers the scenes and runs them from the loading screen in `backend` until the window
// closes or `quitAfter` real seconds have passed (0: never). An exception that stops them
// is handed to `stopped`, and gives 1.
int RunScenes(SdlBackend& backend, Runtime& runtime, const AppSettings& settings, double quitAfter,
              const std::function<void(const std::string& why)>& stopped);

}  // namespace keldrim
