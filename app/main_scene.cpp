// The main scene: the receiver's device panel, "Main" or, with ads, "AdsMain".
#include <stdexcept>
#include <string>
#include <utility>

#include "ads/ad_service.h"
#include "app/main_scene_parts.h"
#include "app/scenes.h"
#include "app/skin.h"

namespace keldrim {
namespace {

struct Wire {
  const char* name;
  const void* ptr;
};

// Fails loudly when a builder forgot a field: a component must never start half-wired.
void CheckWired(const ITCmod& c, const MenuController1& m, const std::string& scene) {
  const Wire wires[] = {
      {"adObj", c.adObj},
      {"onText", c.onText},
      {"sessionTextscreen", c.sessionTextscreen},
      {"sText", c.sText},
      {"sessionText", c.sessionText},
      {"sessionMenu", c.sessionMenu},
      {"startBtn", c.startBtn},
      {"offBtn", c.offBtn},
      {"onLight", c.onLight},
      {"offLight", c.offLight},
      {"start", c.start},
      {"stop", c.stop},
      {"ITC1", c.ITC1},
      {"ITC2", c.ITC2},
      {"ITC3", c.ITC3},
      {"turningOffText", c.turningOffText},
      {"off", c.off},
      {"on", c.on},
      {"off2", c.off2},
      {"on2", c.on2},
      {"off3", c.off3},
      {"on3", c.on3},
      {"off4", c.off4},
      {"on4", c.on4},
      {"historyText", c.historyText},
      {"scrollBar", c.scrollBar},
      {"turningBtn", c.turningBtn},
      {"turningLight", c.turningLight},
      {"Hplate", c.Hplate},
      {"Iplate", c.Iplate},
      {"Splate", c.Splate},
      {"Scanning", c.Scanning},
      {"timerText", c.timerText},
      {"sensitivityFill", c.sensitivityFill},
      {"volumeFill", c.volumeFill},
      {"_as", c._as},
      {"_as2", c._as2},
      {"_as3", c._as3},
      {"_as4", c._as4},
      {"_am", c._am},
      {"scanningText", c.scanningText},
      {"echoFill", c.echoFill},
      {"echoFilter", c.echoFilter},
      {"_sessionDrop", c._sessionDrop},
      {"locationInput", c.locationInput},
      {"locationText", c.locationText},
      {"locationMenu", c.locationMenu},
      {"clearMenu", c.clearMenu},
      {"blackL", c.blackL},
      {"blueL", c.blueL},
      {"redL", c.redL},
      {"greenL", c.greenL},
      {"yellowL", c.yellowL},
      {"versionText", c.versionText},
      {"ttsBtn", c.ttsBtn},
      {"ttsBtnOff", c.ttsBtnOff},
      {"ttsText", c.ttsText},
      {"sessionBtn", c.sessionBtn},
      {"sessionBtnOff", c.sessionBtnOff},
      {"sessionBtns", c.sessionBtns},
      {"MenuController1.historyMenu", m.historyMenu},
      {"MenuController1.infoMenu", m.infoMenu},
      {"MenuController1.moreMenu", m.moreMenu},
      {"MenuController1.historyBtn", m.historyBtn},
      {"MenuController1.historyBtnOn", m.historyBtnOn},
      {"MenuController1.infoBtn", m.infoBtn},
      {"MenuController1.infoBtnOn", m.infoBtnOn},
      {"MenuController1.moreBtn", m.moreBtn},
      {"MenuController1.moreBtnON", m.moreBtnON},
  };
  for (const Wire& w : wires)
    if (!w.ptr) throw std::runtime_error("scene '" + scene + "': field " + w.name + " not wired");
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
  adObj.AddComponent<AdService>();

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
  BuildSessionPanels(parts);
  BuildHistoryPanel(parts);
  BuildInfoPanels(parts);

  CheckWired(itc, menu, scene->Name());
  return scene;
}

}  // namespace keldrim
