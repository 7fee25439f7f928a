/*
 * Drives a loading screen from Tick, which starts one Load run at a time and moves the bar by
 * progress. Each run waits a second, then clears loading and sets ready, which lets Tick go on and
 * finally switch scenes.
 */
#include "navigation/loading.h"

#include <utility>

#include "platform/runtime/geometry.h"
#include "platform/runtime/runtime.h"

namespace keldrim {

namespace {
constexpr std::int32_t kLastStep = 5;
}  // namespace

// appID is declared before appIdSetting_, so it copies the argument before the move empties it.
Loading::Loading(std::string appIdSetting, std::string interstitialIdSetting)
    : appID(appIdSetting),
      appIdSetting_(std::move(appIdSetting)),
      interstitialIdSetting_(std::move(interstitialIdSetting)) {}

void Loading::OnSceneStart() {
  if (!showAds) return;
  appID = appIdSetting_;
  intID = interstitialIdSetting_;
  Svc().ads->Initialize(appID);
  RequestInterstitial();
}

void Loading::Tick() {
  if (!hasLoadingBar) return;
  // Runs start at progress 0 to 5; the sixth raises it to 6 and falls through to the switch.
  if (progress <= kLastStep) {
    if (loading) return;
    bar->SetValue(static_cast<float>(progress));
    loading = true;
    StartSequence("Load", Load());
    // The run just started has raised progress; past the last step the switch below
    // happens in this same frame (ready is still set by the previous run).
    if (progress <= kLastStep) return;
  }
  if (ready) {
    ready = false;
    GetRuntime().LoadScene(lvlToLoad);
  }
}

Sequence Loading::Load() {
  if (!hasLoadingBar) co_return;
  lvlToLoad = showAds ? "AdsMain" : "Main";
  ++progress;
  co_await WaitSeconds(1);
  loading = false;
  ready = true;
  // loading blocked other runs during the wait, so progress is still this run's number.
  if (progress == 1) loadingText->SetText("Initializing Audio Engine...");
  if (progress == 3) loadingText->SetText("Loading History...");
  if (progress == 5) {
    loadingText->SetColor(Color::Green());
    loadingText->SetText("Complete");
  }
}

void Loading::ClickedLoadButton() {
  if (interstitial) ShowInterstitialAd();
  GetRuntime().LoadScene(lvlToLoad);
}

// Reads intID, so that must be set first; a new request destroys the interstitial held before.
void Loading::RequestInterstitial() { interstitial = RequestInterstitialAd(*Svc().ads, intID); }

void Loading::ShowInterstitialAd() { ShowInterstitialIfLoaded(interstitial.get()); }

}  // namespace keldrim
