#pragma once
// A complete receiver scene on a virtual clock, with scripted randomness, a fixed wall
// clock and culture, a store file, and a web client and decoder the test controls.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/ad_service.h"
#include "core/itc_mod.h"
#include "platform/runtime/runtime.h"
#include "platform/services/shell.h"
#include "tests/navigation/recording_ad_sdk.h"

namespace keldrim::test {

// Returns queued values in order and records the bounds of every draw.
class ScriptedRandom final : public RandomSource {
 public:
  int Range(int low, int high) override;
  // One word cycle's draws: delay, outcome, then five candidate indices.
  void QueueCycle(int delay, int outcome, std::vector<int> words = {0, 0, 0, 0, 0});
  std::vector<std::pair<int, int>> calls;
  std::size_t Pending() const { return values_.size(); }

 private:
  std::deque<int> values_;
};

// Counts writes and forwards everything to the real store.
class CountingStore final : public KeyValueStore {
 public:
  explicit CountingStore(KeyValueStore& inner) : inner_(inner) {}
  std::string GetString(std::string_view key, std::string_view fallback) override {
    return inner_.GetString(key, fallback);
  }
  bool SetString(std::string_view key, std::string_view value) override {
    ++writes;
    return inner_.SetString(key, value);
  }
  int writes = 0;

 private:
  KeyValueStore& inner_;
};

// Requests stay pending until the test completes them; completions are applied at the
// runtime's next pump, as a real client does.
class ScriptedWebClient final : public WebClient {
 public:
  std::shared_ptr<WebRequest> Get(const std::string& url) override;
  void Pump(std::uint64_t frame) override;
  // Completes request `index` (in the order they were made) at the next pump.
  void Complete(std::size_t index, bool ok, std::string body);
  std::vector<std::string> urls;
  std::vector<std::shared_ptr<WebRequest>> requests;

 private:
  struct Completion {
    std::size_t index;
    WebResult result;
  };
  std::vector<Completion> queued_;
};

// Bodies starting with "MP3:" decode to a clip of 441 frames per body byte; anything
// else holds no sound.
class ScriptedDecoder final : public AudioDecoder {
 public:
  ClipPtr DecodeMpeg(std::span<const std::uint8_t> bytes) override;
  std::vector<std::string> decoded;
};

Culture UsCulture();

struct RigOptions {
  bool showAds = true;
  bool withAdService = true;
  bool wireAdObj = true;
  std::string location = "";
  LocalDateTime now{2024, 3, 7, 14, 5, 9};
};

// One launch of the receiver scene. The store file outlives the rig, so a second rig on
// the same file is a relaunch.
class ReceiverRig {
 public:
  ReceiverRig(const std::filesystem::path& storeFile, RigOptions options = {});
  ~ReceiverRig();

  // Steps one frame (1/60 s).
  void Step(int frames = 1) { driver->Step(frames); }
  bool RunUntil(const std::function<bool()>& done, double maxSeconds) {
    return driver->RunUntil(done, maxSeconds);
  }
  double Now() const { return runtime->Time().time; }

  // Types a session name and confirms the panel.
  void SetSession(const std::string& name);
  // Presses the power button as the user would.
  void PressPower() { itc->start->Click(); }
  // Powers on and steps until the receiver is on.
  void PowerOn();
  // Presses the power button while on and steps until the power-off has completed.
  void PowerOffAndWait();

  // Steps frame by frame for `seconds`, noting every change of the lamps or pairs with
  // its time relative to `origin`, as "t=1.00 K.... DDDD".
  std::vector<std::string> Trace(double seconds, double origin);

  // The lamps shown, as "KBRGY" with '.' for a lamp that is off.
  std::string Lamps() const;
  // The four pairs: 'L' lit, 'D' dark, '?' both or neither shown.
  std::string Pairs() const;

  RigOptions options;
  ScriptedRandom random;
  FixedWallClock clock;
  ScriptedWebClient web;
  ScriptedDecoder decoder;
  NullShell shell;
  RecordingAdSdk ads;  // the ad service's identifiers: "rig-app", "rig-int", "rig-banner"
  std::unique_ptr<KeyValueStore> fileStore;
  std::unique_ptr<CountingStore> store;
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<FrameDriver> driver;
  ITCmod* itc = nullptr;
  AdService* adService = nullptr;
};

}  // namespace keldrim::test
