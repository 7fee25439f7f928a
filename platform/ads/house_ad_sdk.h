#pragma once
// The app's own ad SDK: house ads from a bundled inventory, no network. Loads complete a
// few frames after they were asked for (pumped by the runtime once a frame) or fail (the
// SDK not initialised, an empty unit ID, nothing in the inventory); a shown interstitial
// stays on screen until the user closes it, which its close key allows after a short
// countdown, or opens it through its call to action. An opened ad leads into the app: its
// card's link waits in TakeAppLinks(). The window backend draws what ShownBanners() and ShownCard()
// report.
//
// Handles may outlive the SDK and the SDK its handles: they share its state. A handle the
// app lets go is freed at the next pump; a banner view replaced by a newer one at the
// same position is no longer drawn. What happens is logged at plain level, and nothing
// here ever calls into app code.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/house_ads.h"
#include "platform/services/ads.h"

namespace keldrim {

struct HouseAdOptions {
  int loadFrames = 12;    // pumps from a load request to its completion
  double closeDelay = 3;  // real seconds before a shown interstitial can be closed
};

class HouseAdSdk final : public AdSdk, public AdDisplay {
 public:
  explicit HouseAdSdk(HouseInventory inventory = BundledHouseAds(), HouseAdOptions options = {});
  ~HouseAdSdk() override;
  HouseAdSdk(const HouseAdSdk&) = delete;
  HouseAdSdk& operator=(const HouseAdSdk&) = delete;

  void Initialize(const std::string& appId) override;
  std::unique_ptr<Interstitial> CreateInterstitial(const std::string& unitId) override;
  std::unique_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size,
                                           AdPosition position) override;
  void Pump(double realTime) override;
  std::vector<std::string> TakeAppLinks() override;

  std::vector<ShownBanner> ShownBanners() const override;
  bool ShownCard(ShownInterstitial& out) const override;
  bool CloseInterstitial() override;
  void OpenBanner(AdPosition position) override;
  void OpenInterstitial() override;

  // Interstitials and banner views the SDK still holds (for checks of freeing).
  std::size_t HeldObjects() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace keldrim
