#pragma once
// The ad service of the receiver's scene: initialises the ad SDK at scene start and
// requests and shows interstitials and the top banner when the receiver asks. Each
// request replaces its handle; nothing the SDK does is observed beyond an interstitial's
// loaded state.
#include <memory>
#include <string>

#include "platform/runtime/component.h"
#include "platform/services/ads.h"

namespace keldrim {

struct AdIds {
  std::string appId;
  std::string interstitialId;
  std::string bannerId;
};

class AdService : public Component {
 public:
  // The build settings for the identifiers. All three are in place from creation, so a
  // request made before this component's scene-start step already has its unit ID.
  explicit AdService(AdIds settings = {});

  std::string appID;
  std::string intID;
  std::string bannerID;

  void OnSceneStart() override;
  void RequestInterstitial();
  void ShowInterstitialAd();
  void RequestBanner();
  void ShowBannerAd();

 private:
  std::unique_ptr<Interstitial> interstitial;
  std::unique_ptr<BannerView> bannerView;
  AdIds settings_;
};

}  // namespace keldrim
