// Live parts of the panel that only read state: the top screen while the receiver is on
// (a scan sweep and the time since power-on), the speech link's fault mark, and the line
// an empty history shows. Each is a component of its own that reads public fields and the
// platform's link states; none of them writes the receiver.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/main_scene_parts.h"
#include "app/skin.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/label.h"
#include "platform/runtime/component.h"
#include "platform/runtime/runtime.h"
#include "platform/services/link_status.h"
#include "recording/recorder.h"
#include "widgets/keyed_text.h"

namespace keldrim {

using namespace skin;
using namespace layout;

namespace {

// The top screen while on: a blip sweeping to and fro while the receiver scans, and the
// on-time counted from the frame the receiver reports itself on.
class TopScreenLive final : public Component {
 public:
  TopScreenLive(const ITCmod& itc, Element& panel, Element& track, Element& blip, Label& time)
      : itc_(itc), panel_(panel), track_(track), blip_(blip), time_(time) {}

  void Tick() override {
    const bool on = itc_.isStarted;
    if (on && !wasOn_) onSeconds_ = 0;
    wasOn_ = on;
    panel_.SetShown(on);
    if (!on) return;
    onSeconds_ += DeltaTime();
    const int whole = static_cast<int>(onSeconds_);
    timeText_.Show(time_, whole, [whole] {  // formatted once a second, not every frame
      char text[32];
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", whole / 3600 % 100, whole / 60 % 60,
                    whole % 60);
      return std::string(text);
    });
    blip_.SetShown(itc_.isScan);
    if (!itc_.isScan) return;
    sweep_ += DeltaTime() / kSweepSeconds;
    const float phase = sweep_ - std::floor(sweep_);
    const float t = phase < 0.5f ? phase * 2 : 2 - phase * 2;  // there and back
    // An LCD segment jumps from cell to cell; it also keeps the panel from being
    // repainted every frame while the receiver scans.
    const float cell = std::round(t * kCells) / kCells;
    const float room = track_.Rect().w - blip_.Rect().w;
    blip_.SetPosition(track_.Rect().x + room * cell, blip_.Rect().y);
  }

 private:
  static constexpr float kSweepSeconds = 2;
  static constexpr float kCells = 12;  // steps each way
  const ITCmod& itc_;
  Element& panel_;
  Element& track_;
  Element& blip_;
  Label& time_;
  bool wasOn_ = false;
  double onSeconds_ = 0;
  KeyedText<int> timeText_;  // the whole seconds the time label shows
  float sweep_ = 0;
};

// A red mark by the voice key while the latest request to the speech host failed or was
// given up unanswered.
class VoiceLinkMark final : public Component {
 public:
  VoiceLinkMark(const ITCmod& itc, std::string host, Element& mark)
      : itc_(itc), host_(std::move(host)), mark_(mark) {}
  void Tick() override {
    const LinkStatus* watch = Svc().webWatch;
    mark_.SetShown(itc_.ttsTimedOut || (watch && watch->LastOutcome(host_) == LinkState::Failed));
  }

 private:
  const ITCmod& itc_;
  std::string host_;
  Element& mark_;
};

// "no records yet" while the history text is empty.
class EmptyHistoryHint final : public Component {
 public:
  EmptyHistoryHint(const Label& history, Element& hint) : history_(history), hint_(hint) {}
  void Tick() override { hint_.SetShown(history_.Text().empty()); }

 private:
  const Label& history_;
  Element& hint_;
};

// While REC records: the time since the recording began and the input level (the peak of
// the last twentieth of a second, on a scale of 60 dB), in steps so that the readout is
// not repainted every frame.
class RecordingMeter final : public Component {
 public:
  RecordingMeter(const Recorder& recorder, Element& panel, Label& time, FillImage& level)
      : recorder_(recorder), panel_(panel), time_(time), level_(level) {}

  void Tick() override {
    const bool on = recorder_.Recording();
    if (on && !wasOn_) began_ = GetRuntime().Time().realTime;
    wasOn_ = on;
    panel_.SetShown(on);
    if (!on) return;
    const int whole = static_cast<int>(GetRuntime().Time().realTime - began_);
    timeText_.Show(time_, whole, [whole] { return RecordedTime(whole); });
    const std::shared_ptr<const CaptureRing> ring = recorder_.RecordedRing();
    const float level = ring ? InputLevel(*ring) : 0;
    const float stepped = std::round(level * kLevelSteps) / kLevelSteps;
    if (stepped != level_.Fill()) level_.SetFill(stepped);
  }

 private:
  static constexpr float kLevelSteps = 20;
  const Recorder& recorder_;
  Element& panel_;
  Label& time_;
  FillImage& level_;
  bool wasOn_ = false;
  double began_ = 0;
  KeyedText<int> timeText_;
};

}  // namespace

std::string RecordedTime(int seconds) {
  seconds = std::max(seconds, 0);
  char text[32];
  if (seconds < 3600)
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600 % 1000, seconds / 60 % 60,
                  seconds % 60);
  return text;
}

float InputLevel(const CaptureRing& ring) {
  constexpr std::size_t kFrames = 2205;  // 50 ms at 44100 Hz
  const std::uint64_t written = ring.Written();
  const std::uint64_t from = std::max(ring.Held(), written > kFrames ? written - kFrames : 0);
  if (written <= from) return 0;
  std::vector<float> samples(static_cast<std::size_t>(written - from));
  ring.CopyOut(from, samples.data(), samples.size());
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::isfinite(v) ? std::fabs(v) : 0.0f);
  if (peak <= 0) return 0;
  const float db = 20 * std::log10(std::min(peak, 1.0f));
  return std::clamp(1 + db / 60, 0.0f, 1.0f);
}

void AddRecordingMeter(MainSceneParts& p, Element& strip, Box box) {
  Recorder* recorder = strip.GetComponent<Recorder>();
  if (!recorder) return;
  auto& panel = AddBox(strip, "recMeter", box, kLcd, 8);
  panel.SetOutline(kLcdEdge, 2);
  panel.Hide();
  TextStyle time;
  time.size = 24;
  time.color = kLcdBright;
  time.face = FontFace::Segment;
  auto& text = AddText(panel, "recTime", "00:00", {4, 14, box.w - 8, 30}, time);
  AddBox(panel, "recLevelTrack", {8, 6, box.w - 16, 8}, kLcdGhost, 3);
  auto& level = panel.AddChild<FillImage>("recLevel");
  level.SetRect(8, 6, box.w - 16, 8);
  level.SetColor(kLcdBright);
  level.SetShape(Shape::RoundedRect, 3);
  level.SetFillMethod(FillMethod::Horizontal);
  level.SetFill(0);
  auto& holder = p.scene.Root().AddChild<Element>("RecordingMeter");
  holder.AddComponent<RecordingMeter>(*recorder, panel, text, level);
}

void BuildLiveParts(MainSceneParts& p) {
  Element& root = p.scene.Root();
  ITCmod& itc = p.itc;

  // ---- top screen ----
  Element& live = p.device.AddChild<Element>("TopScreenLive");
  live.SetRect(kScreenX, kTitleY, kScreenW, kTitleH);
  live.Hide();
  TextStyle caption;
  caption.size = 20;
  caption.color = kLcdDim;
  caption.face = FontFace::SansBold;
  caption.h = HAlign::Left;
  AddText(live, "LiveScanCaption", "SCAN", {40, 236, 90, 30}, caption);
  AddText(live, "LiveTimeCaption", "ON TIME", {40, 126, 120, 30}, caption);
  auto& track = AddBox(live, "LiveSweepTrack", {150, 244, kScreenW - 200, 14}, kLcdGhost, 7);
  auto& blip = AddBox(live, "LiveSweepBlip", {150, 240, 70, 22}, kLcdBright, 8);
  blip.Hide();
  TextStyle clock;
  clock.size = 76;
  clock.color = kLcdMid;
  clock.face = FontFace::Segment;
  auto& time = AddText(live, "LiveOnTime", "00:00:00", {170, 84, kScreenW - 260, 110}, clock);
  auto& liveHolder = root.AddChild<Element>("TopScreenLiveDriver");
  liveHolder.AddComponent<TopScreenLive>(itc, live, track, blip, time);

  // ---- speech link mark, at the voice key's upper right corner ----
  const RectTransform& key = itc.ttsBtn->Rect();
  auto& mark = AddCircle(*itc.ttsBtn->Parent(), "voiceLinkFault",
                         {key.x + key.w - 16, key.y + key.h - 14}, 9, kLampRed);
  mark.SetOutline(Color::Rgb(40, 10, 8), 2);
  mark.Hide();
  auto& markHolder = root.AddChild<Element>("VoiceLinkMark");
  markHolder.AddComponent<VoiceLinkMark>(itc, p.settings.ttsHost, mark);
}

void AddEmptyHistoryHint(MainSceneParts& p, Label& history) {
  TextStyle hint;
  hint.size = 30;
  hint.color = kLegendDim;
  hint.h = HAlign::Left;
  hint.v = VAlign::Top;
  auto& none =
      AddText(*history.Parent(), "historyEmpty", "No records yet.",
              {history.Rect().x, history.Rect().y, history.Rect().w, history.Rect().h}, hint);
  none.Hide();
  auto& hintHolder = p.scene.Root().AddChild<Element>("EmptyHistoryHint");
  hintHolder.AddComponent<EmptyHistoryHint>(history, none);
}

}  // namespace keldrim
