// Builders of the live parts of the panel that only read state: the top screen while the
// receiver is on, the speech link's fault mark, the line an empty history shows and the
// recording meter. The components (widgets/) get the receiver's and the recorder's readings
// handed in; none of them writes the receiver.
#include <memory>
#include <string>

#include "app/main_scene_parts.h"
#include "app/skin.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/label.h"
#include "recording/recorder.h"
#include "widgets/empty_history_hint.h"
#include "widgets/recording_meter.h"
#include "widgets/top_screen_live.h"
#include "widgets/voice_link_mark.h"

namespace keldrim {

using namespace skin;
using namespace layout;

// Needs the Recorder that BuildRecKey adds to the same strip, so that call must come first.
// Without one the function returns and no meter is made.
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
  // The track and the level bar below share one rectangle: the dim track is drawn first and shows
  // wherever the level does not fill it.
  AddBox(panel, "recLevelTrack", {8, 6, box.w - 16, 8}, kLcdGhost, 3);
  auto& level = panel.AddChild<FillImage>("recLevel");
  level.SetRect(8, 6, box.w - 16, 8);
  level.SetColor(kLcdBright);
  level.SetShape(Shape::RoundedRect, 3);
  level.SetFillMethod(FillMethod::Horizontal);
  level.SetFill(0);
  // The driver sits under the scene root and not in the panel, since the panel starts hidden and
  // the driver has to run in order to show it.
  auto& holder = p.scene.Root().AddChild<Element>("RecordingMeter");
  // The recorder is read through functions, so the meter sees its current state each time it asks.
  // They hold a plain pointer, so the recorder must outlive the meter.
  holder.AddComponent<RecordingMeter>([recorder] { return recorder->Recording(); },
                                      [recorder] { return recorder->RecordedRing(); }, panel, text,
                                      level);
}

// Must run after the controls are built, because the fault mark is placed by the voice key, and
// itc.ttsBtn is used without a null check.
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
  // The blip is 22 high from y 240 and the track 14 high from 244, so both are centred on 251. The
  // blip starts at the track's left end, x 150.
  auto& blip = AddBox(live, "LiveSweepBlip", {150, 240, 70, 22}, kLcdBright, 8);
  blip.Hide();
  TextStyle clock;
  clock.size = 76;
  clock.color = kLcdMid;
  clock.face = FontFace::Segment;
  auto& time = AddText(live, "LiveOnTime", "00:00:00", {170, 84, kScreenW - 260, 110}, clock);
  auto& liveHolder = root.AddChild<Element>("TopScreenLiveDriver");
  // Pointing to const keeps the functions below to reading the receiver.
  const ITCmod* receiver = &itc;
  liveHolder.AddComponent<TopScreenLive>([receiver] { return receiver->isStarted; },
                                         [receiver] { return receiver->isScan; }, live, track, blip,
                                         time);

  // ---- speech link mark, at the voice key's upper right corner ----
  const RectTransform& key = itc.ttsBtn->Rect();
  // The mark is added to the key's parent, not to the key, so its position is worked out from the
  // key's own rectangle. That is read once: moving the key later leaves the mark behind.
  auto& mark = AddCircle(*itc.ttsBtn->Parent(), "voiceLinkFault",
                         {key.x + key.w - 16, key.y + key.h - 14}, 9, kLampRed);
  mark.SetOutline(Color::Rgb(40, 10, 8), 2);
  mark.Hide();
  auto& markHolder = root.AddChild<Element>("VoiceLinkMark");
  markHolder.AddComponent<VoiceLinkMark>([receiver] { return receiver->ttsTimedOut; },
                                         p.settings.ttsHost, mark);
}

// The hint lies beside the history label under the same parent and takes over its rectangle, top
// left aligned, so it appears where the first record would. The rectangle is copied, so `history`
// must have its final size before this call.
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
  // A holder of its own keeps the component running while the hint is hidden.
  auto& hintHolder = p.scene.Root().AddChild<Element>("EmptyHistoryHint");
  hintHolder.AddComponent<EmptyHistoryHint>(history, none);
}

}  // namespace keldrim
