#pragma once
// The app's settings: build settings compiled in (each overridable on the command line)
// and the run-time flags.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/services/preferences.h"

namespace keldrim {

struct AppSettings {
  // Build settings.
  std::string ttsHost;  // host[:port] of the text-to-speech endpoint
  std::string adAppId;
  std::string adInterstitialId;
  std::string adBannerId;
  // Scene settings.
  bool showAds = false;  // the advertising variant ("AdsMain"); build default
  bool hasLoadingBar = true;
  std::string linkUrl;  // the link keys' address: the help page shipped with the app
  // Run-time flags.
  std::string dataDir;  // empty: $XDG_DATA_HOME/keldrim-itc (or ~/.local/share/...)
  std::string culture;  // empty: from the environment
  std::optional<std::uint64_t> seed;
  float timeScale = 1;
  std::string screenshot;  // PNG of the last frame, written at exit
  double quitAfter = 0;    // real seconds; 0: run until closed
  std::string caFile;      // trust only these certificates (tests, private endpoints)
  int windowWidth = 450;
  int windowHeight = 800;
  bool verbose = false;  // the debug log on the terminal too, not only in its file
  // User settings: the settings file's values, overridden by the flags.
  VoiceKind voice = VoiceKind::Online;
  bool night = false;
  struct Given {
    bool voice = false, night = false, window = false;
  } givenOnCommandLine;

  // Export without a window: "csv", "json" or "text" (empty: run the app), and the file
  // ("-": standard output).
  std::string exportFormat;
  std::string exportFile;
  std::optional<std::int64_t> exportPeriod;  // --export package: the on-period (else newest)
  std::string verifyFile;                    // --verify: the package to check
};

// The compiled-in defaults.
AppSettings DefaultSettings();
const char* AppVersion();

}  // namespace keldrim
