// The main scene as built: every field wired, the initial faces, the animation clips.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ad_service.h"
#include "app/animations.h"
#include "app/main_scene_parts.h"
#include "app/scenes.h"
#include "app/settings.h"
#include "app/wiring.h"
#include "platform/elements/animation_player.h"
#include "platform/elements/audio_source.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"
#include "platform/runtime/runtime.h"
#include "tests/app/main_scene_rig.h"

namespace keldrim::test {
namespace {

// Builds the main scene with BuildMainScene and checks the element tree itself, with no window and
// no pixels read. Most tests only build a scene, reach its two components through Receiver and
// Toggles, and compare wired pointers, shown flags and clip values by calling Advance on a player
// directly. Tests that depend on the components' frame steps instead register the scene, load it
// and step a FrameDriver. Settings gives these builds one fixed speech host, which the wiring test
// looks for again on the receiver.
AppSettings Settings() {
  AppSettings s;
  s.ttsHost = "speech.test:8443";
  return s;
}

TEST(MainScene, WiresEveryFieldInBothVariants) {
  for (const bool ads : {false, true}) {
    SCOPED_TRACE(ads ? "AdsMain" : "Main");
    Runtime runtime;
    std::unique_ptr<Scene> scene = BuildMainScene(runtime, Settings(), ads);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->Name(), ads ? "AdsMain" : "Main");
    ITCmod& itc = Receiver(*scene);
    MenuController1& menu = Toggles(*scene);

    const std::vector<WiredField> fields = ReceiverWiring(itc);
    // Pinning the count keeps the loop below from passing on an empty or shortened list. Adding a
    // field to ReceiverWiring means raising this number too.
    EXPECT_EQ(fields.size(), 60u);
    // EXPECT rather than ASSERT, so a single run names each unwired field instead of stopping at
    // the first.
    for (const WiredField& f : fields) EXPECT_NE(f.ptr, nullptr) << "ITCmod." << f.name;
    for (const WiredField& f : ToggleWiring(menu))
      EXPECT_NE(f.ptr, nullptr) << "MenuController1." << f.name;

    EXPECT_EQ(itc.showAds, ads);
    // The ad element and its AdService are present in both variants; showAds is what tells them
    // apart.
    EXPECT_NE(itc.adObj->GetComponent<AdService>(), nullptr);
    EXPECT_EQ(itc.ttsHost, "speech.test:8443");
    EXPECT_TRUE(itc.history.empty());
    EXPECT_EQ(itc.words1.size(), 1444u);
    // The components sit on holders that stay shown, so their frame steps run.
    EXPECT_TRUE(itc.GetElement().IsShown());
    EXPECT_TRUE(menu.GetElement().IsShown());
    EXPECT_NE(&itc.GetElement(), &menu.GetElement());
  }
}

TEST(MainScene, AStoreThatCannotSaveIsNamedOnThePanel) {
  for (const bool saving : {true, false}) {
    SCOPED_TRACE(saving);
    // The second argument is the notice the store reports, and the strip is expected to show that
    // same text.
    MemoryStore store({}, saving ? "" : "History is not saved");
    Services services;
    services.store = &store;
    Runtime runtime(services);
    std::unique_ptr<Scene> scene = BuildMainScene(runtime, Settings(), false);
    Element* strip = scene->Find("storeNotice");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->IsShown(), !saving);
    EXPECT_EQ(scene->FindAs<Label>("storeNoticeText").Text(), saving ? "" : "History is not saved");
  }
}

// A store whose writes start failing in the run (the disk fills) says so from then on.
class FillingStore final : public KeyValueStore {
 public:
  // Public so the test can change it between two frames. Notice() returns a copy, so the scene
  // sees a change only by asking again.
  std::string notice;
  std::string GetString(std::string_view, std::string_view fallback) override {
    // Each read yields the caller's fallback, as if nothing had been saved. SetString reports
    // success, so the notice alone, not a failed write, has to bring up the strip.
    return std::string(fallback);
  }
  bool SetString(std::string_view, std::string_view) override { return true; }
  std::string Notice() const override { return notice; }
};

TEST(MainScene, AFullDiskLaterInTheRunIsNamedOnThePanel) {
  // The store and archive are declared before the runtime that holds pointers to them. Locals are
  // destroyed in reverse order, so both outlive it.
  FillingStore store;
  MemoryArchive archive;
  Services services;
  services.store = &store;
  services.archive = &archive;
  Runtime runtime(services);
  runtime.RegisterScene("Main", [](Runtime& rt) { return BuildMainScene(rt, Settings(), false); });
  runtime.LoadScene("Main");
  FrameDriver driver(runtime);
  driver.Step();
  Scene& scene = *runtime.CurrentScene();
  Element& strip = *scene.Find("storeNotice");
  EXPECT_FALSE(strip.IsShown());
  store.notice = "Disk full: not saved";
  // One step is enough for the new notice to appear: no event is posted and no scene is reloaded
  // in between.
  driver.Step();
  EXPECT_TRUE(strip.IsShown());
  EXPECT_EQ(scene.FindAs<Label>("storeNoticeText").Text(), "Disk full: not saved");
  store.notice.clear();  // a later write went through
  driver.Step();
  EXPECT_FALSE(strip.IsShown());
}

TEST(MainScene, ElementsCarryTheirFieldNames) {
  Runtime runtime;
  std::unique_ptr<Scene> scene = BuildMainScene(runtime, Settings(), false);
  for (const WiredField& f : ReceiverWiring(Receiver(*scene))) {
    // adObj is the one field exempt from the name rule. Renaming any other wired field means
    // renaming its element too, or Find no longer returns the wired pointer.
    if (std::string(f.name) == "adObj") continue;
    EXPECT_EQ(scene->Find(f.name), f.ptr) << f.name;
  }
  for (const WiredField& f : ToggleWiring(Toggles(*scene)))
    EXPECT_EQ(scene->Find(f.name), f.ptr) << f.name;
}

TEST(MainScene, StartsOffWithTheSessionPanelOpen) {
  Runtime runtime;
  std::unique_ptr<Scene> scene = BuildMainScene(runtime, Settings(), false);
  ITCmod& c = Receiver(*scene);
  MenuController1& m = Toggles(*scene);
  struct Shown {
    const char* name;
    const Element* e;
    bool shown;
  };
  // Alternatives are listed together so that contradictory faces stand out: startBtn is shown
  // while turningBtn and offBtn are hidden, and off to off4 are shown while on to on4 are hidden.
  const Shown table[] = {
      {"sessionMenu", c.sessionMenu, true},
      {"sessionBtnOff", c.sessionBtnOff, true},
      {"sessionBtn", c.sessionBtn, false},
      {"sessionBtns", c.sessionBtns, true},
      {"startBtn", c.startBtn, true},
      {"turningBtn", c.turningBtn, false},
      {"offBtn", c.offBtn, false},
      {"offLight", c.offLight, true},
      {"onLight", c.onLight, false},
      {"turningLight", c.turningLight, false},
      {"onText", c.onText, false},
      {"turningOffText", c.turningOffText, false},
      {"versionText", c.versionText, false},
      {"blackL", c.blackL, true},
      {"blueL", c.blueL, false},
      {"redL", c.redL, false},
      {"greenL", c.greenL, false},
      {"yellowL", c.yellowL, false},
      {"off", c.off, true},
      {"on", c.on, false},
      {"off2", c.off2, true},
      {"on2", c.on2, false},
      {"off3", c.off3, true},
      {"on3", c.on3, false},
      {"off4", c.off4, true},
      {"on4", c.on4, false},
      {"ttsBtn", c.ttsBtn, true},
      {"ttsBtnOff", c.ttsBtnOff, false},
      {"locationMenu", c.locationMenu, false},
      {"clearMenu", c.clearMenu, false},
      {"historyMenu", m.historyMenu, false},
      {"historyBtn", m.historyBtn, true},
      {"historyBtnOn", m.historyBtnOn, false},
      {"infoMenu", m.infoMenu, false},
      {"infoBtn", m.infoBtn, true},
      {"infoBtnOn", m.infoBtnOn, false},
      {"moreMenu", m.moreMenu, false},
      {"moreBtn", m.moreBtn, true},
      {"moreBtnON", m.moreBtnON, false},
      {"stop", c.stop, false},
  };
  // Reads the element's own flag, not IsShown, so a row does not depend on whether a parent is
  // hidden.
  for (const Shown& s : table) EXPECT_EQ(s.e->IsShownSelf(), s.shown) << s.name;

  EXPECT_EQ(c.sessionTextscreen->GetColor(), Color::Yellow());
  // This screen's prompts carry markup such as <size=43>, so rich text must be on. The labels in
  // the loop below must keep it off, so that tags in a word, a record or a typed name are not
  // interpreted.
  EXPECT_TRUE(c.sessionTextscreen->RichText());
  for (const Label* line : {c.ITC1, c.ITC2, c.ITC3, c.historyText, c.sText, c.locationInput}) {
    EXPECT_FALSE(line->RichText()) << line->Name();
  }
  EXPECT_EQ(c.ITC1->Face(), FontFace::Segment);
  EXPECT_EQ(c.historyText->Scroll(), c.scrollBar);
  EXPECT_TRUE(c.historyText->Wrap());
  EXPECT_EQ(c.scanningText->Text(), "");
  EXPECT_EQ(c.locationText->Text(), "Unknown");
  // versionText is held as a plain element, so the unchecked cast relies on the scene having built
  // it as a Label.
  EXPECT_EQ(static_cast<Label*>(c.versionText)->Text(), std::string("v") + AppVersion());
  EXPECT_EQ(c.sessionText->Placeholder(), "Session name");
  EXPECT_GT(c.sessionText->maxBytes, 1000u);
  // Knob positions are fractions from 0 to 1. The receiver derives delayMax as the rounded fill
  // times 100, so 0.3 corresponds to 30.
  EXPECT_FLOAT_EQ(c.sensitivityFill->Fill(), 0.3f);
  EXPECT_FLOAT_EQ(c.volumeFill->Fill(), 0.8f);
  EXPECT_FLOAT_EQ(c.echoFill->Fill(), 0.2f);
  for (AudioSource* s : {c._as2, c._as3, c._as4}) EXPECT_TRUE(s->clip) << s->Name();
  // The mixer's echo parameters and the filter's own fields hold the same two values, so a new
  // default has to reach both.
  EXPECT_FLOAT_EQ(c._am->GetFloat("EchoDelay"), c.echoFilter->delaySeconds);
  EXPECT_FLOAT_EQ(c._am->GetFloat("EchoDecay"), c.echoFilter->decay);
}

// The first frame runs the receiver's scene start: it asks for a session name (and, in the
// advertising variant, goes through the ad hooks on adObj without failing).
TEST(MainScene, FirstFrameAsksForASession) {
  for (const bool ads : {false, true}) {
    SCOPED_TRACE(ads ? "AdsMain" : "Main");
    Runtime runtime;
    const char* name = ads ? "AdsMain" : "Main";
    // The factory is called later, by LoadScene, so it captures the flag by value.
    runtime.RegisterScene(name, [ads](Runtime& rt) { return BuildMainScene(rt, Settings(), ads); });
    runtime.LoadScene(name);
    FrameDriver driver(runtime);
    driver.Step();
    ASSERT_EQ(runtime.CurrentScene()->Name(), name);
    ITCmod& c = Receiver(*runtime.CurrentScene());
    // The start key stays disabled while the session panel is still waiting for a name.
    EXPECT_FALSE(c.start->Interactable());
    EXPECT_TRUE(c.sessionMenu->IsShown());
    EXPECT_EQ(c.sessionTextscreen->Text(),
              "NEW SESSION\n\n<size=43>Choose a session name below:</size>");
  }
}

TEST(MainScene, PlatesOpenAndCloseOnTheirTriggers) {
  Runtime runtime;
  std::unique_ptr<Scene> scene = BuildMainScene(runtime, Settings(), false);
  ITCmod& c = Receiver(*scene);
  for (AnimationPlayer* plate : {c.Iplate, c.Hplate, c.Splate}) {
    SCOPED_TRACE(plate->Name());
    // The halves are found by name, the plate's name plus HalfL or HalfR. Casting to a reference
    // throws if a part is not an Image, so a wrong type cannot slip through as null.
    auto& left = dynamic_cast<Image&>(Named(*scene, plate->Name() + "HalfL"));
    auto& right = dynamic_cast<Image&>(Named(*scene, plate->Name() + "HalfR"));
    // Read before the trigger, because the clip moves these rectangles; they are the rest
    // positions that closing must restore.
    const float leftX = left.Rect().x, rightX = right.Rect().x;
    // The shutters slide under the plate's edges, not over the casing.
    EXPECT_TRUE(plate->ClipsChildren());
    std::vector<std::pair<Image*, float>> alphas;
    for (const auto& child : plate->Children())
      if (auto* image = dynamic_cast<Image*>(child.get()))
        alphas.push_back({image, image->GetColor().a});
    plate->SetTrigger("Open");
    EXPECT_EQ(plate->CurrentState(), "Open");
    EXPECT_TRUE(plate->IsRunning());
    // Fading never makes a part more opaque than it was: a faint sheen must not flash.
    for (int step = 0; step < 10; ++step) {
      // Ten steps of a tenth sample the fade on its way, where a brief rise in alpha would be
      // missed by checking the end alone.
      plate->Advance(kPlateOpenSeconds / 10);
      for (auto [image, alpha] : alphas) ASSERT_LE(image->GetColor().a, alpha + 1e-6f);
    }
    // Goes slightly past the end, so rounding in the ten summed steps cannot leave the clip just
    // short of its last key.
    plate->Advance(0.05f);
    // Each half has slid outwards by half the plate and faded out.
    EXPECT_LT(left.Rect().x, leftX - plate->Rect().w * 0.45f);
    // The bound is 0.45 of the width, not 0.5, to leave some margin: on a plate 200 wide a half
    // slides 100 and must pass 90.
    EXPECT_GT(right.Rect().x, rightX + plate->Rect().w * 0.45f);
    EXPECT_FLOAT_EQ(left.GetColor().a, 0);
    EXPECT_FLOAT_EQ(right.GetColor().a, 0);
    // "Close" brings every part back where it was built, as opaque as it was.
    plate->SetTrigger("Close");
    EXPECT_EQ(plate->CurrentState(), "Close");
    plate->Advance(kPlateOpenSeconds + 0.05f);
    EXPECT_FLOAT_EQ(left.Rect().x, leftX);
    EXPECT_FLOAT_EQ(right.Rect().x, rightX);
    for (auto [image, alpha] : alphas) EXPECT_FLOAT_EQ(image->GetColor().a, alpha);
  }
}

TEST(MainScene, ScanningRaisesAndLowersTheMeter) {
  Runtime runtime;
  std::unique_ptr<Scene> scene = BuildMainScene(runtime, Settings(), false);
  AnimationPlayer& scan = *Receiver(*scene).Scanning;
  auto& meter = dynamic_cast<FillImage&>(Named(*scene, "ScanMeter"));
  EXPECT_FLOAT_EQ(meter.Fill(), 0);
  scan.Play("ScanningUp");
  EXPECT_EQ(scan.CurrentState(), "ScanningUp");
  // Half-way the fill only has to lie between 0.2 and 1, so the shape of the rise can change
  // without breaking the test.
  scan.Advance(kScanUpSeconds / 2);
  const float half = meter.Fill();
  EXPECT_GT(half, 0.2f);
  EXPECT_LT(half, 1);
  // This brings the total to one and a half clip lengths, so the meter must also hold at full
  // instead of starting over.
  scan.Advance(kScanUpSeconds);
  EXPECT_FLOAT_EQ(meter.Fill(), 1);
  scan.Play("ScanningDown");
  EXPECT_EQ(scan.CurrentState(), "ScanningDown");
  // The way down has its own duration; the extra 0.05 seconds carries it past its last key before
  // the meter is compared with zero.
  scan.Advance(kScanDownSeconds + 0.05f);
  EXPECT_FLOAT_EQ(meter.Fill(), 0);
}

}  // namespace
}  // namespace keldrim::test
