/*
 * Passes the scene's ad calls on to the shared ads service and keeps the handles that come back. A
 * request stores a handle and a later show uses it, while each frame looks up the links of opened
 * ads in appLinks and runs what is bound there.
 */
#include "ads/ad_service.h"

#include <utility>

#include "platform/services/log.h"

namespace keldrim {

// Members are initialised in declaration order, so settings_ is moved into last, after the three
// public IDs have copied their strings.
AdService::AdService(AdIds settings)
    : appID(settings.appId),
      intID(settings.interstitialId),
      bannerID(settings.bannerId),
      settings_(std::move(settings)) {}

void AdService::OnSceneStart() {
  appID = settings_.appId;
  intID = settings_.interstitialId;
  bannerID = settings_.bannerId;
  Svc().ads->Initialize(appID);
}

void AdService::Tick() {
  for (const std::string& link : Svc().ads->TakeAppLinks()) {
    // A link bound to an empty function counts as missing, because calling an empty std::function
    // throws.
    auto it = appLinks.find(link);
    if (it == appLinks.end() || !it->second) {
      Log::Info("ads: an opened ad leads to '" + link + "', which this scene does not have");
      continue;
    }
    it->second();
  }
}

void AdService::RequestInterstitial() { interstitial = RequestInterstitialAd(*Svc().ads, intID); }

void AdService::ShowInterstitialAd() { ShowInterstitialIfLoaded(interstitial.get()); }

void AdService::RequestBanner() {
  bannerView = Svc().ads->CreateBanner(bannerID, AdSize::Banner(), AdPosition::Top);
  if (!bannerView)
    Log::Warning("ads: no banner view could be created for '" + bannerID + "'; none will show");
}

void AdService::ShowBannerAd() {
  if (!bannerView) return;
  const AdRequest request;
  bannerView->LoadAd(request);
}

}  // namespace keldrim
