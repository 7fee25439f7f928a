/*
 * Creates and starts loading an interstitial, which the caller then owns, and shows one on
 * request.
 */
#include "platform/services/ads.h"
#include "platform/services/log.h"

namespace keldrim {

std::unique_ptr<Interstitial> RequestInterstitialAd(AdSdk& sdk, const std::string& unitId) {
  std::unique_ptr<Interstitial> made = sdk.CreateInterstitial(unitId);
  if (!made) {
    Log::Warning("ads: no interstitial could be created for '" + unitId + "'; none will show");
    return nullptr;
  }
  const AdRequest request;
  made->LoadAd(request);
  return made;
}

void ShowInterstitialIfLoaded(Interstitial* interstitial) {
  // An ad still loading is skipped, not waited for, so the caller has to ask again.
  if (interstitial && interstitial->IsLoaded()) interstitial->Show();
}

}  // namespace keldrim
