#pragma once
// An ad SDK test double that records every call; there is no ad network here. Whether
// the interstitials it creates report themselves loaded is up to the test.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads.h"

namespace keldrim::test {

struct AdCalls {
  std::vector<std::string> initialized;    // app IDs
  std::vector<std::string> interstitials;  // unit IDs created
  int loadRequests = 0;
  int loadedQueries = 0;
  int shows = 0;
  int banners = 0;
  bool interstitialLoaded = false;
  int Total() const {
    return static_cast<int>(initialized.size() + interstitials.size()) + loadRequests +
           loadedQueries + shows + banners;
  }
};

class RecordingInterstitial final : public Interstitial {
 public:
  explicit RecordingInterstitial(AdCalls& calls) : calls_(calls) {}
  void LoadAd(const AdRequest&) override { ++calls_.loadRequests; }
  bool IsLoaded() const override {
    ++calls_.loadedQueries;
    return calls_.interstitialLoaded;
  }
  void Show() override { ++calls_.shows; }

 private:
  AdCalls& calls_;
};

class RecordingAdSdk final : public AdSdk {
 public:
  AdCalls calls;
  void Initialize(const std::string& appId) override { calls.initialized.push_back(appId); }
  std::unique_ptr<Interstitial> CreateInterstitial(const std::string& unitId) override {
    calls.interstitials.push_back(unitId);
    return std::make_unique<RecordingInterstitial>(calls);
  }
  std::unique_ptr<BannerView> CreateBanner(const std::string&, AdPosition) override {
    ++calls.banners;
    return nullptr;
  }
};

}  // namespace keldrim::test
