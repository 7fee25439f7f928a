// Live parts of the panel that only read state: the top screen while the receiver is on
// (a scan sweep and the time since power-on), the speech link's fault mark, and the line
// an empty history shows. Each is a component of its own that reads public fields and the
// platform's link states; none of them writes the receiver.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/main_scene_parts.h"
#include "app/skin.h"
#include "platform/elements/label.h"
#include "platform/local/watched_web_client.h"
#include "platform/runtime/component.h"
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
    const WatchedWebClient* watch = Svc().webWatch;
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

}  // namespace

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
