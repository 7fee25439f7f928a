#pragma once
// The loading screen: fills the progress bar in five one-second steps, writes three
// status messages, then replaces itself with the main scene. In the advertising variant
// it initialises the ad SDK and requests an interstitial at scene start.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/elements/label.h"
#include "platform/elements/slider.h"
#include "platform/runtime/component.h"
#include "platform/runtime/sequence.h"
#include "platform/services/ads.h"

namespace keldrim {

class Loading : public Component {
 public:
  // The build settings for the ad identifiers; appID holds its value from creation.
  explicit Loading(std::string appIdSetting = {}, std::string interstitialIdSetting = {});

  bool showAds = false;
  std::string lvlToLoad;
  bool hasLoadingBar = true;
  std::int32_t progress = 0;
  bool loading = false;
  Slider* bar = nullptr;
  bool ready = false;
  Label* loadingText = nullptr;
  std::string appID;
  std::string intID;

  void OnSceneStart() override;
  void Tick() override;
  // One step of progress; Tick starts it by the name "Load".
  Sequence Load();
  void ClickedLoadButton();
  void RequestInterstitial();
  void ShowInterstitialAd();

 private:
  std::unique_ptr<Interstitial> interstitial;
  std::string appIdSetting_;
  std::string interstitialIdSetting_;
};

}  // namespace keldrim
