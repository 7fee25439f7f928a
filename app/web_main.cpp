// The app in a browser (the web build): the page's query as the command line, the same
// scenes and services as the desktop binary over the browser's backends (platform/web).
// Single-threaded: the store opens and the culture is read inline, before the first frame.
#include <emscripten.h>

#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/service_wiring.h"
#include "app/settings.h"
#include "app/user_settings.h"
#include "core/itc_mod.h"
#include "platform/ads/house_ad_sdk.h"
#include "platform/elements/text_input.h"
#include "platform/runtime/runtime.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_microphone.h"
#include "platform/services/log.h"
#include "platform/sqlite/data_dir.h"
#include "platform/sqlite/sqlite_store.h"
#include "platform/web/web_decoder.h"
#include "platform/web/web_fetch.h"
#include "platform/web/web_microphone.h"
#include "platform/web/web_page.h"
#include "platform/web/web_recordings.h"
#include "platform/web/web_services.h"
#include "platform/web/web_settings.h"
#include "platform/web/web_speech.h"

namespace {

// The query's options through the desktop parser; a query it refuses is logged and the
// defaults are used, so that a bad link still opens the app.
keldrim::AppSettings SettingsFromQuery() {
  using namespace keldrim;
  std::vector<std::string> ignored;
  std::vector<std::string> words = web::QueryArguments(&ignored);
  for (const std::string& name : ignored)
    Log::Warning("the page option '" + name + "' means nothing in a browser; ignored");
  std::vector<std::string> storage{"keldrim-itc"};
  storage.insert(storage.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& w : storage) argv.push_back(w.data());
  AppSettings settings;
  std::ostringstream message, error;
  if (ParseCommandLine(static_cast<int>(argv.size()), argv.data(), settings, message, error) >= 0) {
    std::string why = error.str().empty() ? message.str() : error.str();
    while (!why.empty() && why.back() == '\n') why.pop_back();
    Log::Warning("the page's options were not understood (" + why + "); the defaults are used");
    settings = AppSettings{};
    char name[] = "keldrim-itc";
    char* none[] = {name};
    ParseCommandLine(1, none, settings, message, error);
  }
  // The browser's voice is the default here: the online one depends on the host's CORS.
  if (!settings.givenOnCommandLine.voice) settings.voice = VoiceKind::Device;
  return settings;
}

// Once a frame: the window follows the page's size, and the phone's keyboard follows the
// keyboard focus.
class PageFit {
 public:
  void Frame(keldrim::Runtime& runtime) {
    int w = 0, h = 0;
    keldrim::web::DrawableSize(w, h);
    if (w > 0 && h > 0 && (w != width_ || h != height_)) {
      width_ = w;
      height_ = h;
      keldrim::web::ResizeWindow(w, h);
    }
    if (keldrim::Scene* scene = runtime.CurrentScene(); scene && scene->Name() != scene_) {
      scene_ = scene->Name();
      keldrim::web::SceneShown(scene_);
    }
    const bool typing = dynamic_cast<keldrim::TextInput*>(runtime.Focused()) != nullptr;
    if (typing != typing_) {
      typing_ = typing;
      keldrim::web::ShowKeyboard(typing);
    }
  }

 private:
  int width_ = 0, height_ = 0;
  bool typing_ = false;
  std::string scene_;
};

int RunApp(keldrim::AppSettings settings) {
  using namespace keldrim;
  // The data folder is the page's IndexedDB mount (page.js sets XDG_DATA_HOME to it).
  const std::filesystem::path dataDir = DefaultDataDir();
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  // Each write commits at once on the main thread (no writer thread here); a tab that does
  // not hold the store (another tab of the app does) reads it and writes nothing.
  const std::filesystem::path storeFile = StoreFileIn(dataDir);
  SqliteOpenOptions storeOptions;
  if (web::Storage() == web::StorageState::OtherTab) {
    storeOptions.readOnly = true;
    storeOptions.readOnlyNotice = web::StorageNotice();
  }
  StoreFile stored(storeFile, storeOptions);
  web::SyncedStore syncedStore(stored.store);
  web::StoreSettingsFile settingsFile(syncedStore);
  UserSettings user(settingsFile, ApplySavedSettings(settingsFile, settings), settings);
  const Culture culture = web::BrowserCulture(settings.culture);
  std::string error;
  HouseAdSdk ads;
  int w = 0, h = 0;
  web::DrawableSize(w, h);
  SdlOptions options;
  options.width = w;
  options.height = h;
  options.night = settings.night;
  std::unique_ptr<SdlBackend> backend = SdlBackend::Create(options, &error);
  if (!backend) {
    Log::Warning(error);
    return 1;
  }
  backend->SetAdDisplay(&ads);
  PageFit fit;

  web::SyncedArchive syncedArchive(stored.archive);
  web::FetchWebClient online;  // the browser's fetch: the host must allow cross-origin
  web::BrowserSpeech deviceVoice(culture.name);
  SharedServices shared(settings, user, online, deviceVoice);
  user.applyNight = [&backend](bool night) { backend->SetNight(night); };
  web::LoggedDecoder decoder(shared.decoder);
  SdlAudioDevice& device = shared.device;
  // One device for the whole run: a phone keeps a reopened one muted until a touch.
  backend->AfterFirstPresent([&device] {
    device.Open();
    web::FirstFrameShown();
  });
  backend->EachFrame([&fit](Runtime& runtime) { fit.Frame(runtime); });
  SdlMicrophone sdlMicrophone;
  web::BrowserMicrophone microphone(sdlMicrophone);
  web::WebRecordings recordings(dataDir / "recordings", true);
  web::BrowserBattery battery;
  web::BrowserShell shell;

  Services services = shared.Wire({.store = syncedStore,
                                   .archive = syncedArchive,
                                   .ads = ads,
                                   .shell = shell,
                                   .battery = battery,
                                   .microphone = microphone,
                                   .recordings = recordings,
                                   .decoder = &decoder});
  services.culture = culture;

  int status = 0;
  {
    Runtime runtime(services);
    status = RunScenes(*backend, runtime, settings, 0,
                       [](const std::string& why) { Log::Warning("the app stopped: " + why); });
  }
  device.Close();
  web::SyncStorage();
  return status;
}

}  // namespace

int main() {
  keldrim::Log::SetSink([](keldrim::LogLevel level, std::string_view text) {
    keldrim::web::Console(level == keldrim::LogLevel::Warning, std::string(text));
  });
  keldrim::AppSettings settings = SettingsFromQuery();
  // The log goes to the console as it goes to the terminal: debug lines with verbose=1.
  keldrim::Log::SetSink(
      [verbose = settings.verbose](keldrim::LogLevel level, std::string_view text) {
        if (verbose || level == keldrim::LogLevel::Warning)
          keldrim::web::Console(level == keldrim::LogLevel::Warning, std::string(text));
      });
  if (!settings.seed)
    settings.seed = (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
  return RunApp(settings);
}
