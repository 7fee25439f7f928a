#pragma once
// The advertising SDK interface. The house-ad SDK is a backend; until it lands a
// stand-in logs each call and never has an ad to show.
#include <memory>
#include <string>

namespace keldrim {

struct AdRequest {};  // a default request: no targeting, keywords or extras

class Interstitial {
 public:
  virtual ~Interstitial() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
};

enum class AdPosition { Top, Bottom };

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

class AdSdk {
 public:
  virtual ~AdSdk() = default;
  virtual void Initialize(const std::string& appId) = 0;
  virtual std::unique_ptr<Interstitial> CreateInterstitial(const std::string& unitId) = 0;
  virtual std::unique_ptr<BannerView> CreateBanner(const std::string& unitId,
                                                   AdPosition position) = 0;
};

// Logs every call ("ads: ...") and does nothing else.
class LoggingAdSdk final : public AdSdk {
 public:
  void Initialize(const std::string& appId) override;
  std::unique_ptr<Interstitial> CreateInterstitial(const std::string& unitId) override;
  std::unique_ptr<BannerView> CreateBanner(const std::string& unitId,
                                           AdPosition position) override;
};

}  // namespace keldrim
