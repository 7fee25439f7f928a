// The store's notice: when the history cannot be saved the panel says so, not only the
// log, since the user would otherwise learn of it by losing a session.
#include <string>

#include "app/main_scene_parts.h"
#include "app/skin.h"
#include "platform/elements/label.h"

namespace keldrim {

using namespace skin;

void BuildStoreNotice(MainSceneParts& p) {
  const std::string notice = p.scene.Svc().store->Notice();
  if (notice.empty()) return;
  // Over the footer legend, which it replaces while the notice stands.
  const Box box{150, 38, 780, 50};
  auto& strip = AddBox(p.device, "storeNotice", box, Color::Rgb(96, 20, 18), 10);
  strip.SetOutline(kLampRed, 2);
  TextStyle text;
  text.size = 22;
  text.color = Color::Rgb(255, 214, 208);
  text.face = FontFace::SansBold;
  AddText(strip, "storeNoticeText", notice, {10, 0, box.w - 20, box.h}, text);
}

}  // namespace keldrim
