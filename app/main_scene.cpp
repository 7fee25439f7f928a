// The main scene: the receiver's device panel, "Main" or, with ads, "AdsMain".
#include <stdexcept>
#include <string>
#include <utility>

#include "ads/ad_service.h"
#include "app/main_scene_parts.h"
#include "app/panel_keys.h"
#include "app/scenes.h"
#include "app/skin.h"
#include "app/wiring.h"
#include "archive/session_archiver.h"
#include "navigation/url_opener.h"
#include "widgets/knobs.h"

namespace keldrim {
namespace {

// Fails loudly when a builder forgot a field: a component must never start half-wired.
void CheckWired(const ITCmod& c, const MenuController1& m, const std::string& scene) {
  for (const WiredField& w : ReceiverWiring(c))
    if (!w.ptr) throw std::runtime_error("scene '" + scene + "': field " + w.name + " not wired");
  for (const WiredField& w : ToggleWiring(m))
    if (!w.ptr)
      throw std::runtime_error("scene '" + scene + "': field MenuController1." + w.name +
                               " not wired");
}

}  // namespace

std::unique_ptr<Scene> BuildMainScene(Runtime& runtime, const AppSettings& settings, bool ads) {
  auto scene = std::make_unique<Scene>(runtime, ads ? "AdsMain" : "Main");
  scene->background = skin::kBackdrop;
  Element& root = scene->Root();

  // Component holders first: they draw nothing and stay shown, so their frame steps run.
  auto& receiver = root.AddChild<Element>("Receiver");
  ITCmod& itc = receiver.AddComponent<ITCmod>();
  auto& toggles = root.AddChild<Element>("MenuController1");
  MenuController1& menu = toggles.AddComponent<MenuController1>();
  auto& adObj = root.AddChild<Element>("adObj");
  adObj.AddComponent<AdService>(
      AdIds{settings.adAppId, settings.adInterstitialId, settings.adBannerId});
  // After the receiver, so that it is destroyed first (see SessionArchiver).
  auto& archiver = root.AddChild<Element>("SessionArchiver");
  SessionArchiver& keeper = archiver.AddComponent<SessionArchiver>();
  keeper.receiver = &itc;
  itc.journal.seed = settings.seed;  // stamped on every record the archive files

  itc.showAds = ads;
  itc.adObj = &adObj;
  itc.ttsHost = settings.ttsHost;
  itc.history.clear();

  auto& device = root.AddChild<Element>("Device");
  device.SetRect(0, 0, Scene::kCanvasWidth, Scene::kCanvasHeight);
  MainSceneParts parts{*scene, settings, device, itc, menu};
  BuildDeviceFace(parts);
  BuildDisplay(parts);
  BuildLamps(parts);
  BuildControls(parts);
  BuildGauges(parts);
  BuildLiveParts(parts);
  BuildOverlayPanels(parts);
  BuildStoreNotice(parts);

  // Where the house ads lead when the user opens one: the keys they name.
  AdService& service = *adObj.GetComponent<AdService>();
  URLopener* help = scene->FindAs<Element>("moreLink").GetComponent<URLopener>();
  service.appLinks["help"] = [help] { help->OpenUrl(); };
  service.appLinks["history"] = [m = &menu] {
    if (!m->historyUp) m->ClickedHistory();
  };
  service.appLinks["knobs"] = [hint = scene->FindAs<Element>("Knobs").GetComponent<KnobHint>()] {
    hint->Show();
  };

  scene->onKey = [&menu, &itc](Element::Key key) { return PanelKey(menu, itc, key); };

  CheckWired(itc, menu, scene->Name());
  return scene;
}

}  // namespace keldrim
