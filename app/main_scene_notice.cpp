// The store's notice: when the history, the archive or a recording cannot be saved (a full
// disk, a store that cannot be written, another copy of the app) the panel says so, not only
// the log, since the user would otherwise learn of it by losing a session.
#include <string>

#include "app/main_scene_parts.h"
#include "app/skin.h"
#include "platform/elements/label.h"
#include "platform/runtime/component.h"
#include "recording/recorder.h"

namespace keldrim {

using namespace skin;

namespace {

// Looks at the stores and the recorder every frame: a write that fails later in the run (the
// disk fills) shows as soon as it is known, and the strip goes once writes succeed again.
class StoreNotice : public Component {
 public:
  Element* strip = nullptr;
  Label* text = nullptr;
  const Recorder* recorder = nullptr;

  // What to show now; empty: nothing is wrong.
  std::string Current() const {
    std::string notice = Svc().store->Notice();
    if (notice.empty() && Svc().archive) notice = Svc().archive->Notice();
    if (notice.empty() && recorder && recorder->StoppedOnError())
      notice = "Recording stopped: the file cannot be written";
    return notice;
  }
  void Show(const std::string& notice) {
    if (notice != text->Text()) text->SetText(notice);
    if (strip->IsShownSelf() != !notice.empty()) strip->SetShown(!notice.empty());
  }
  void LateTick() override { Show(Current()); }
};

}  // namespace

void BuildStoreNotice(MainSceneParts& p) {
  // Over the footer legend, which it replaces while the notice stands.
  const Box box{150, 38, 780, 50};
  auto& strip = AddBox(p.device, "storeNotice", box, Color::Rgb(96, 20, 18), 10);
  strip.SetOutline(kLampRed, 2);
  TextStyle text;
  text.size = 22;
  text.color = Color::Rgb(255, 214, 208);
  text.face = FontFace::SansBold;
  // The watcher sits on a holder of its own that stays shown, so that its late step runs
  // while the strip is hidden.
  auto& holder = p.device.AddChild<Element>("storeNoticeWatch");
  StoreNotice& watch = holder.AddComponent<StoreNotice>();
  watch.strip = &strip;
  watch.text = &AddText(strip, "storeNoticeText", "", {10, 0, box.w - 20, box.h}, text);
  watch.recorder = p.scene.FindComponent<Recorder>();
  // Shown from the first frame when the store says so already.
  watch.Show(p.scene.Svc().store->Notice());
}

}  // namespace keldrim
