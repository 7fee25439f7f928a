#pragma once
// An ad SDK test double that records every call; there is no ad network here. Whether
// the interstitials it creates report themselves loaded is up to the test.
#include <memory>
#include <string>
#include <vector>

#include "platform/services/ads.h"

namespace keldrim::test {

struct AdCalls {
  std::vector<std::string> initialized;    // app IDs
  std::vector<std::string> interstitials;  // unit IDs created
  int loadRequests = 0;
  int loadedQueries = 0;
  int shows = 0;
  int banners = 0;
  bool interstitialLoaded = false;
  // Every call in order, naming the object it went to by its creation number:
  // "init APP", "interstitial #1 UNIT", "load #1", "loaded? #1", "show #1",
  // "banner #2 UNIT 320x50 top", "load #2", "free #1".
  std::vector<std::string> trace;
  int created = 0;
  int Total() const {
    return static_cast<int>(initialized.size() + interstitials.size()) + loadRequests +
           loadedQueries + shows + banners;
  }
  std::string Name(int n) const { return "#" + std::to_string(n); }
};

class RecordingInterstitial final : public Interstitial {
 public:
  explicit RecordingInterstitial(AdCalls& calls) : calls_(calls), n_(++calls.created) {}
  ~RecordingInterstitial() override { calls_.trace.push_back("free " + calls_.Name(n_)); }
  void LoadAd(const AdRequest&) override {
    ++calls_.loadRequests;
    calls_.trace.push_back("load " + calls_.Name(n_));
  }
  bool IsLoaded() const override {
    ++calls_.loadedQueries;
    calls_.trace.push_back("loaded? " + calls_.Name(n_));
    return calls_.interstitialLoaded;
  }
  void Show() override {
    ++calls_.shows;
    calls_.trace.push_back("show " + calls_.Name(n_));
  }
  int Number() const { return n_; }

 private:
  AdCalls& calls_;
  int n_;
};

class RecordingBanner final : public BannerView {
 public:
  explicit RecordingBanner(AdCalls& calls) : calls_(calls), n_(calls.created) {}
  ~RecordingBanner() override { calls_.trace.push_back("free " + calls_.Name(n_)); }
  void LoadAd(const AdRequest&) override { calls_.trace.push_back("load " + calls_.Name(n_)); }
  void Show() override { calls_.trace.push_back("show " + calls_.Name(n_)); }
  void Hide() override { calls_.trace.push_back("hide " + calls_.Name(n_)); }

 private:
  AdCalls& calls_;
  int n_;
};

class RecordingAdSdk final : public AdSdk {
 public:
  AdCalls calls;
  void Initialize(const std::string& appId) override {
    calls.initialized.push_back(appId);
    calls.trace.push_back("init " + appId);
  }
  std::unique_ptr<Interstitial> CreateInterstitial(const std::string& unitId) override {
    calls.interstitials.push_back(unitId);
    auto made = std::make_unique<RecordingInterstitial>(calls);
    calls.trace.push_back("interstitial " + calls.Name(made->Number()) + " " + unitId);
    return made;
  }
  std::unique_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size,
                                           AdPosition position) override {
    ++calls.banners;
    ++calls.created;
    calls.trace.push_back("banner " + calls.Name(calls.created) + " " + unitId + " " +
                          std::to_string(size.width) + "x" + std::to_string(size.height) +
                          (position == AdPosition::Top ? " top" : " bottom"));
    return std::make_unique<RecordingBanner>(calls);
  }
};

}  // namespace keldrim::test
