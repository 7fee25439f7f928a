/*
 * Serves interstitials and banners from an inventory held in memory. Each ad is a slot owned
 * jointly by the app's handle and by the core, and the core is itself shared by the SDK and its
 * handles, so either side can go first. A load only marks its slot; Pump counts it down, completes
 * it and later drops slots whose handle is gone. Showing an interstitial copies its card into the
 * core, where the display side reads, closes or opens it. The shared state has no lock, so all
 * calls belong on one thread.
 */
#include "platform/ads/house_ad_sdk.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/services/log.h"

namespace keldrim {
namespace {

enum class Format { Interstitial, Banner };
enum class State { Idle, Loading, Loaded, Failed, Shown };

// State of one ad, written by its handle and by Pump. It outlives the handle until the next pump,
// because the core's list holds it too.
struct Slot {
  Format format;
  std::string unitId;
  AdSize size;
  AdPosition position = AdPosition::Top;
  State state = State::Idle;
  int pumpsLeft = 0;
  AdCard card;
  bool hidden = false;
  // Never cleared again: a replaced view may go on loading, but it stays undrawn even after the
  // newer one is freed.
  bool replaced = false;  // a newer banner view took its position
  bool released = false;  // the app let go of its handle

  std::string Name() const {
    return std::string(format == Format::Interstitial ? "interstitial" : "banner") + " '" + unitId +
           "'";
  }
};

}  // namespace

struct HouseAdSdk::Core {
  HouseInventory inventory;
  HouseAdOptions options;
  std::string appId;
  bool initialized = false;
  std::vector<std::shared_ptr<Slot>> slots;
  // Weak, so a banner freed by Pump disappears from here without any clearing.
  std::weak_ptr<Slot> banners[2];  // the current view at the top and at the bottom
  // One running counter per format, shared by all ad units: two interstitials loaded in turn get
  // successive cards.
  std::size_t nextInterstitial = 0, nextBanner = 0;
  double now = 0;
  std::optional<AdCard> showing;
  // Show() is given no time, so the countdown can only start from the next pump's clock.
  std::optional<double> shownAt;      // stamped at the first pump after the show
  std::vector<std::string> appLinks;  // opened ads' links, not yet taken

  void Open(const AdCard& card, const char* format) {
    Log::Info(std::string("ads: ") + format + " opened (" + card.id + ")");
    if (!card.appLink.empty()) appLinks.push_back(card.appLink);
  }

  // Accepts a slot in any state. Reloading a loaded ad takes it out of Loaded until the new load
  // completes.
  void StartLoad(Slot& slot) {
    if (!initialized) {
      slot.state = State::Failed;
      Log::Info("ads: " + slot.Name() + " not loaded: the SDK is not initialised");
      return;
    }
    slot.state = State::Loading;
    // At least one pump, so even with loadFrames at 0 a load never completes inside LoadAd.
    slot.pumpsLeft = std::max(1, options.loadFrames);
    Log::Info("ads: " + slot.Name() + " loading");
  }

  // Ends a load whose countdown ran out. A missing unit ID or an empty list is found only here, so
  // these failures arrive after the same delay as a success.
  void Complete(Slot& slot) {
    const bool banner = slot.format == Format::Banner;
    const std::vector<AdCard>& cards = banner ? inventory.banners : inventory.interstitials;
    std::size_t& next = banner ? nextBanner : nextInterstitial;
    if (slot.unitId.empty()) {
      slot.state = State::Failed;
      Log::Info("ads: " + slot.Name() + " failed to load: no ad unit ID");
    } else if (cards.empty()) {
      slot.state = State::Failed;
      Log::Info("ads: " + slot.Name() + " failed to load: no ad to serve");
    } else {
      // Round robin: with three cards the loads get 0, 1, 2, then 0 again. Failed loads don't
      // advance the counter.
      slot.card = cards[next++ % cards.size()];
      slot.state = State::Loaded;
      Log::Info("ads: " + slot.Name() + " loaded (" + slot.card.id + ")");
    }
  }
};

namespace {

using Core = HouseAdSdk::Core;

class HouseInterstitial final : public Interstitial {
 public:
  HouseInterstitial(std::shared_ptr<Core> core, std::shared_ptr<Slot> slot)
      : core_(std::move(core)), slot_(std::move(slot)) {}
  // Only marks the slot; Pump frees it, so the core's list is never changed from a handle's
  // destructor.
  ~HouseInterstitial() override { slot_->released = true; }
  void LoadAd(const AdRequest&) override { core_->StartLoad(*slot_); }
  bool IsLoaded() const override { return slot_->state == State::Loaded; }
  void Show() override {
    if (slot_->state != State::Loaded) {
      Log::Info("ads: " + slot_->Name() + " not shown: not loaded");
      return;
    }
    // The refused ad stays Loaded and can be shown once the screen is free.
    if (core_->showing) {
      Log::Info("ads: " + slot_->Name() + " not shown: another interstitial is on screen");
      return;
    }
    slot_->state = State::Shown;  // an interstitial shows once
    // A copy, so the ad stays on screen even if the app lets go of its handle.
    core_->showing = slot_->card;
    core_->shownAt.reset();
    Log::Info("ads: " + slot_->Name() + " shown (" + slot_->card.id + ")");
  }

 private:
  std::shared_ptr<Core> core_;
  std::shared_ptr<Slot> slot_;
};

class HouseBanner final : public BannerView {
 public:
  HouseBanner(std::shared_ptr<Core> core, std::shared_ptr<Slot> slot)
      : core_(std::move(core)), slot_(std::move(slot)) {}
  ~HouseBanner() override { slot_->released = true; }
  void LoadAd(const AdRequest&) override { core_->StartLoad(*slot_); }
  // Needed only after Hide(): hidden starts false, so a banner appears as soon as it has loaded.
  void Show() override { slot_->hidden = false; }
  void Hide() override { slot_->hidden = true; }

 private:
  std::shared_ptr<Core> core_;
  std::shared_ptr<Slot> slot_;
};

int PositionIndex(AdPosition p) { return p == AdPosition::Top ? 0 : 1; }

}  // namespace

HouseAdSdk::HouseAdSdk(HouseInventory inventory, HouseAdOptions options)
    : core_(std::make_shared<Core>()) {
  core_->inventory = std::move(inventory);
  core_->options = options;
}

HouseAdSdk::~HouseAdSdk() = default;

void HouseAdSdk::Initialize(const std::string& appId) {
  if (appId.empty()) {
    Log::Info("ads: not initialised: no application ID");
    return;
  }
  // Repeating the same ID is silent; a different one replaces it and leaves existing slots as they
  // are.
  if (core_->initialized && core_->appId == appId) return;
  core_->appId = appId;
  core_->initialized = true;
  Log::Info("ads: initialised for " + appId);
}

std::unique_ptr<Interstitial> HouseAdSdk::CreateInterstitial(const std::string& unitId) {
  auto slot = std::make_shared<Slot>();
  slot->format = Format::Interstitial;
  slot->unitId = unitId;
  core_->slots.push_back(slot);
  return std::make_unique<HouseInterstitial>(core_, std::move(slot));
}

std::unique_ptr<BannerView> HouseAdSdk::CreateBanner(const std::string& unitId, AdSize size,
                                                     AdPosition position) {
  auto slot = std::make_shared<Slot>();
  slot->format = Format::Banner;
  slot->unitId = unitId;
  slot->size = size;
  slot->position = position;
  std::weak_ptr<Slot>& current = core_->banners[PositionIndex(position)];
  // The old slot can still be alive here after its handle has gone, until the next pump drops it.
  if (std::shared_ptr<Slot> old = current.lock()) {
    old->replaced = true;
    Log::Info("ads: " + old->Name() + " replaced by a newer banner view");
  }
  current = slot;
  core_->slots.push_back(slot);
  return std::make_unique<HouseBanner>(core_, std::move(slot));
}

// Advances the clock, then the loads, then frees released slots. Erasing comes last, so the loop
// over the slots runs on an unchanging list.
void HouseAdSdk::Pump(double realTime) {
  Core& c = *core_;
  c.now = realTime;
  if (c.showing && !c.shownAt) c.shownAt = realTime;
  // The tests short-circuit, so pumpsLeft drops only for slots that are loading and still wanted.
  // With loadFrames at 12, the twelfth pump completes the load.
  for (const std::shared_ptr<Slot>& slot : c.slots)
    if (slot->state == State::Loading && !slot->released && --slot->pumpsLeft <= 0)
      c.Complete(*slot);
  std::erase_if(c.slots, [](const std::shared_ptr<Slot>& s) {
    if (!s->released) return false;
    if (s->state == State::Loaded || s->state == State::Loading)
      Log::Info("ads: " + s->Name() + " freed");
    return true;
  });
}

std::vector<ShownBanner> HouseAdSdk::ShownBanners() const {
  std::vector<ShownBanner> shown;
  for (const std::weak_ptr<Slot>& current : core_->banners) {
    std::shared_ptr<Slot> s = current.lock();
    // A banner being reloaded drops out too, since its state is Loading until the new card
    // arrives.
    if (s && s->state == State::Loaded && !s->hidden && !s->replaced && !s->released)
      shown.push_back({s->card, s->size, s->position});
  }
  return shown;
}

bool HouseAdSdk::ShownCard(ShownInterstitial& out) const {
  const Core& c = *core_;
  if (!c.showing) return false;
  out.card = *c.showing;
  const double delay = c.options.closeDelay;
  // Full delay until the first pump stamps the show. Stamped at 10.0 with a delay of 3, a pump at
  // 11.5 leaves 1.5 seconds, and from 13.0 on it is 0.
  out.closableIn = c.shownAt ? std::max(0.0, *c.shownAt + delay - c.now) : delay;
  return true;
}

bool HouseAdSdk::CloseInterstitial() {
  ShownInterstitial shown;
  if (!ShownCard(shown) || shown.closableIn > 0) return false;
  core_->showing.reset();
  core_->shownAt.reset();
  Log::Info("ads: interstitial closed");
  return true;
}

// Applies the same conditions as ShownBanners(), so only a banner that is being reported can be
// opened. It stays in place afterwards.
void HouseAdSdk::OpenBanner(AdPosition position) {
  std::shared_ptr<Slot> s = core_->banners[PositionIndex(position)].lock();
  if (s && s->state == State::Loaded && !s->hidden && !s->replaced && !s->released)
    core_->Open(s->card, "banner");
}

void HouseAdSdk::OpenInterstitial() {
  Core& c = *core_;
  if (!c.showing) return;
  // Copied before the reset, which destroys the card held in showing. Unlike closing, opening
  // doesn't wait for the countdown.
  const AdCard card = *c.showing;
  c.showing.reset();
  c.shownAt.reset();
  c.Open(card, "interstitial");
}

// Leaves an empty list behind, so each link is handed out once.
std::vector<std::string> HouseAdSdk::TakeAppLinks() { return std::exchange(core_->appLinks, {}); }

// Counts released slots too until the next pump drops them.
std::size_t HouseAdSdk::HeldObjects() const { return core_->slots.size(); }

}  // namespace keldrim
