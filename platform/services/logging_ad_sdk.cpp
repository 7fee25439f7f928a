/*
 * Stands in for an ad network by writing log lines and showing nothing. The SDK object hands out
 * interstitials and banners that keep their unit id only to name it in those lines. No load ever
 * succeeds, so nothing passes from one call to the next and their order does not matter.
 */
#include <string>

#include "platform/services/ads.h"
#include "platform/services/log.h"

namespace keldrim {
namespace {

class LoggingInterstitial final : public Interstitial {
 public:
  explicit LoggingInterstitial(std::string unitId) : unitId_(std::move(unitId)) {}
  void LoadAd(const AdRequest&) override {
    Log::Info("ads: interstitial " + unitId_ + " load requested (no ads here)");
  }
  // Stays false even after LoadAd, which only logs, so code that waits for a loaded interstitial
  // never gets one here.
  bool IsLoaded() const override { return false; }
  void Show() override {
    Log::Info("ads: interstitial " + unitId_ + " show requested, none loaded");
  }

 private:
  std::string unitId_;
};

class LoggingBanner final : public BannerView {
 public:
  // The position becomes its log word once, here; any value other than Top reads "bottom".
  LoggingBanner(std::string unitId, AdPosition position)
      : unitId_(std::move(unitId)), position_(position == AdPosition::Top ? "top" : "bottom") {}
  void LoadAd(const AdRequest&) override {
    Log::Info("ads: banner " + unitId_ + " (" + position_ + ") load requested (no ads here)");
  }
  void Show() override { Log::Info("ads: banner " + unitId_ + " show"); }
  void Hide() override { Log::Info("ads: banner " + unitId_ + " hide"); }

 private:
  std::string unitId_;
  std::string position_;
};

}  // namespace

void LoggingAdSdk::Initialize(const std::string& appId) { Log::Info("ads: initialize " + appId); }

std::unique_ptr<Interstitial> LoggingAdSdk::CreateInterstitial(const std::string& unitId) {
  Log::Info("ads: create interstitial " + unitId);
  return std::make_unique<LoggingInterstitial>(unitId);
}

std::unique_ptr<BannerView> LoggingAdSdk::CreateBanner(const std::string& unitId, AdSize,
                                                       AdPosition position) {
  Log::Info("ads: create banner " + unitId);
  return std::make_unique<LoggingBanner>(unitId, position);
}

}  // namespace keldrim
