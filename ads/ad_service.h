#pragma once
// The ad service of the receiver's scene: initialises the ad SDK at scene start and
// requests and shows interstitials and the top banner when the receiver asks. Each
// request replaces its handle; nothing the SDK does is observed beyond an interstitial's
// loaded state and the app links of ads the user opened, which it carries out.
#include <functional>
#include <map>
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

  // What each app link of an opened ad does ("help", "history", "knobs"); the scene binds
  // them. An opened ad whose link has none is logged and does nothing.
  std::map<std::string, std::function<void()>> appLinks;

  void OnSceneStart() override;
  // Carries out the links of the ads opened since the last frame.
  void Tick() override;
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
