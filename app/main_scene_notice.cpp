// The store's notice: when the history, the archive or a recording cannot be saved (a full
// disk, a store that cannot be written, another copy of the app) the panel says so, not only
// the log, since the user would otherwise learn of it by losing a session.
#include <string>

#include "app/main_scene_parts.h"
#include "app/skin.h"
#include "platform/elements/label.h"
#include "recording/recorder.h"
#include "widgets/store_notice.h"

namespace keldrim {

using namespace skin;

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
  if (const Recorder* recorder = p.scene.FindComponent<Recorder>())
    watch.otherNotice = [recorder] {
      return recorder->StoppedOnError() ? "Recording stopped: the file cannot be written"
                                        : std::string();
    };
  // Shown from the first frame when the store says so already.
  watch.Show(p.scene.Svc().store->Notice());
}

}  // namespace keldrim
