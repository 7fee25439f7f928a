#include "app/settings.h"

#include "app/data_paths.h"

namespace keldrim {

AppSettings DefaultSettings() {
  AppSettings s;
  s.ttsHost = KELDRIM_TTS_HOST;
  s.adAppId = KELDRIM_AD_APP_ID;
  s.adInterstitialId = KELDRIM_AD_INTERSTITIAL_ID;
  s.adBannerId = KELDRIM_AD_BANNER_ID;
  s.showAds = KELDRIM_ADS_DEFAULT;
  // Where the build or the install put it; no path is compiled in.
  if (const std::filesystem::path data = AppDataDir(); !data.empty())
    s.linkUrl = FileUrl(data / "help" / "index.html");
  return s;
}

const char* AppVersion() { return KELDRIM_VERSION; }

}  // namespace keldrim
