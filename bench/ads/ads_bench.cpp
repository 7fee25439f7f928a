// The cost of the ad layer in the headless SDL window: frames of the switched-on receiver
// with the house banner at the top against the same frames without ads, both the frames
// as they come (most draw nothing) and frames in which a display line changes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/scenes.h"
#include "core/itc_mod.h"
#include "platform/ads/house_ad_sdk.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/sdl/sdl_backend.h"

namespace keldrim {
namespace {

constexpr double kDt = 1.0 / 60;

struct Receiver {
  explicit Receiver(bool banner) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    backend = SdlBackend::Create(SdlOptions{}, &error);
    if (!backend) std::abort();
    backend->SetAdDisplay(&ads);
    Services s;
    s.ads = &ads;
    runtime = std::make_unique<Runtime>(s);
    AppSettings settings = DefaultSettings();
    settings.ttsHost = "127.0.0.1:9";
    RegisterScenes(*runtime, settings);
    runtime->LoadScene(banner ? "AdsMain" : "Main");
    Frame();
    itc = runtime->CurrentScene()->FindComponent<ITCmod>();
    itc->ttsEnabled = false;
    itc->sessionText->SetText("Bench");
    itc->SetSession();
    itc->start->Click();
    for (int i = 0; i < 60 * 5; ++i) Frame();
    if (!itc->isStarted || ads.ShownBanners().size() != (banner ? 1u : 0u)) std::abort();
  }
  ~Receiver() { backend->SetAdDisplay(nullptr); }
  void Frame() {
    runtime->Frame(kDt);
    backend->DrawIfNeeded(*runtime);
  }

  HouseAdSdk ads;
  std::unique_ptr<SdlBackend> backend;
  std::unique_ptr<Runtime> runtime;
  ITCmod* itc = nullptr;
};

void BM_ReceiverFrame(benchmark::State& state) {
  Receiver r(state.range(0) != 0);
  for (auto _ : state) r.Frame();
}
BENCHMARK(BM_ReceiverFrame)->ArgName("banner")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReceiverFrameWithChange(benchmark::State& state) {
  Receiver r(state.range(0) != 0);
  bool flip = false;
  for (auto _ : state) {
    r.itc->ITC3->SetText((flip = !flip) ? "spirit" : "voice");
    r.Frame();
  }
}
BENCHMARK(BM_ReceiverFrameWithChange)
    ->ArgName("banner")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace keldrim
