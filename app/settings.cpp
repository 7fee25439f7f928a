#include "app/settings.h"

namespace keldrim {

AppSettings DefaultSettings() {
  AppSettings s;
  s.ttsHost = KELDRIM_TTS_HOST;
  s.adAppId = KELDRIM_AD_APP_ID;
  s.adInterstitialId = KELDRIM_AD_INTERSTITIAL_ID;
  s.adBannerId = KELDRIM_AD_BANNER_ID;
  return s;
}

const char* AppVersion() { return KELDRIM_VERSION; }

}  // namespace keldrim
