#include "ads/ad_service.h"

#include <utility>

#include "platform/services/log.h"

namespace keldrim {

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
