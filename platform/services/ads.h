#pragma once
// The advertising SDK interface, shaped like a mobile ad SDK so that a handset build can
// put a vendor's SDK behind it. Nothing here calls back into app code: the app asks, the
// SDK works on its own (pumped once a frame) and draws or not.
#include <memory>
#include <string>
#include <vector>

#include "platform/services/color.h"

namespace keldrim {

struct AdRequest {};  // a default request: no targeting, keywords or extras

// Ad sizes in density-independent points.
struct AdSize {
  int width = 0;
  int height = 0;
  bool operator==(const AdSize&) const = default;
  static constexpr AdSize Banner() { return {320, 50}; }  // the standard banner
};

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
  // Loads an ad into the view; a loaded banner is displayed by the SDK.
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

class AdSdk {
 public:
  virtual ~AdSdk() = default;
  virtual void Initialize(const std::string& appId) = 0;
  virtual std::unique_ptr<Interstitial> CreateInterstitial(const std::string& unitId) = 0;
  virtual std::unique_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size,
                                                   AdPosition position) = 0;
  // The SDK's own work (loads completing, countdowns), once a frame with the runtime's
  // real time in seconds. SDKs that run on their own ignore it.
  virtual void Pump(double /*realTime*/) {}
  // The app's own places that ads the user opened lead to (house ads advertise the app:
  // "help", "history", "knobs"), oldest first, each given once. The app goes there.
  virtual std::vector<std::string> TakeAppLinks() { return {}; }
};

// The two interstitial steps every component that shows interstitials performs on its
// own handle: create one for `unitId` and start loading it with a default request (null,
// with a warning, when the SDK made none); show `interstitial` if the SDK reports it
// loaded (nothing when there is none).
std::unique_ptr<Interstitial> RequestInterstitialAd(AdSdk& sdk, const std::string& unitId);
void ShowInterstitialIfLoaded(Interstitial* interstitial);

// One ad's content, as an SDK that draws through the app's window renders it.
struct AdCard {
  std::string id;
  std::string headline;
  std::string body;
  std::string action;  // the card's call to action
  Color accent;
  std::string appLink;  // where in the app opening the ad leads (empty: nowhere)
};

struct ShownBanner {
  AdCard card;
  AdSize size;
  AdPosition position = AdPosition::Top;
};

struct ShownInterstitial {
  AdCard card;
  double closableIn = 0;  // real seconds until the close key works; 0: it works now
};

// What such an SDK has on screen; the window backend reads it every frame, draws it above
// every scene element and hands it the user's close press.
class AdDisplay {
 public:
  virtual ~AdDisplay() = default;
  virtual std::vector<ShownBanner> ShownBanners() const = 0;
  // False when no interstitial is on screen.
  virtual bool ShownCard(ShownInterstitial& out) const = 0;
  // The close key of the interstitial on screen; false (and nothing closes) while its
  // countdown runs or when none is shown.
  virtual bool CloseInterstitial() = 0;
  // The user tapped the banner at `position`, or the call to action of the interstitial
  // on screen (which then closes, countdown or not): the ad is opened.
  virtual void OpenBanner(AdPosition position) { (void)position; }
  virtual void OpenInterstitial() {}
};

// Logs every call ("ads: ...") and does nothing else.
class LoggingAdSdk final : public AdSdk {
 public:
  void Initialize(const std::string& appId) override;
  std::unique_ptr<Interstitial> CreateInterstitial(const std::string& unitId) override;
  std::unique_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size,
                                           AdPosition position) override;
};

}  // namespace keldrim
