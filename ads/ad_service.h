#pragma once
// The receiver's advertising hooks. The house-ad layer fills these in; until then they
// do nothing.
#include "platform/component.h"

namespace keldrim {

class AdService : public Component {
 public:
  void RequestInterstitial() {}
  void ShowInterstitialAd() {}
  void RequestBanner() {}
  void ShowBannerAd() {}
};

}  // namespace keldrim
