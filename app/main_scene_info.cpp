// The information panel and the more menu.
#include <functional>
#include <string>
#include <utility>

#include "app/main_scene_parts.h"
#include "app/skin.h"
#include "platform/elements/button.h"
#include "screens/url_opener.h"

namespace keldrim {

using namespace skin;

namespace {

constexpr const char* kInfo =
    "KELDRIM ITC turns your phone into an instrumental trans-communication receiver: it "
    "scans, and now and then a word comes through on the display.\n"
    "\n"
    "1.  Name a session in the panel under the screen and press SET (X goes on without a "
    "name). SESSION opens the panel again.\n"
    "2.  If you like, press LOCATION and enter where you are.\n"
    "3.  Press POWER. The receiver warms up, then scans while the lamps blink.\n"
    "4.  Watch the display: the newest word is on the top line. Each word is also spoken.\n"
    "5.  Press HISTORY to read every session, word and time. CLEAR empties the log.\n"
    "\n"
    "Knobs (press on a knob and move round its centre)\n"
    "SENS  the longest wait of a scan, from none up to 99 seconds\n"
    "VOL  the loudness of the spoken words\n"
    "ECHO  how much echo the voice carries\n"
    "\n"
    "MIC plays the microphone live; press it again to stop.\n"
    "VOICE switches the speech on or off. The log is saved each time the receiver is "
    "switched off, when it is cleared and when the app is closed, and shown again at the "
    "next start.\n"
    "\n"
    "MORE: VOICE speaks the words online or on this device (no network needed); NIGHT "
    "draws the panel in dim red. Both are kept for the next start. HELP PAGE opens the "
    "app's help in the system browser.";

// A key that opens the link address in the system browser.
void AddLinkKey(Element& parent, const std::string& name, Box box, const std::string& url) {
  Button& key = AddKey(parent, name, "HELP PAGE", box, DialogKey());
  URLopener& opener = key.AddComponent<URLopener>();
  opener.url = url;
  URLopener* component = &opener;
  key.onClick = [component] { component->OpenUrl(); };
}

// A key that shows a preference in its legend and flips it when pressed.
void AddPreferenceKey(MainSceneParts& p, Element& menu, const std::string& name, Box box,
                      std::function<std::string()> legend, std::function<void()> flip) {
  Button& key = AddKey(menu, name, legend(), box, DialogKey());
  Label* text = &p.scene.FindAs<Label>(name + "Label");
  key.onClick = [text, legend = std::move(legend), flip = std::move(flip)] {
    flip();
    text->SetText(legend());
  };
}

}  // namespace

void BuildInfoPanel(MainSceneParts& p) {
  Element& d = p.device;
  MenuController1* m = &p.menu;

  const Box box{60, 470, 960, 1320};
  Element& info = AddPanel(d, "infoMenu", box, "ABOUT KELDRIM ITC");
  info.Hide();
  p.menu.infoMenu = &info;
  AddCloseKey(info, "infoClose", box.w, box.h).onClick = [m] { m->ClickedInfo(); };
  AddText(info, "infoText", kInfo, {44, 150, box.w - 88, box.h - 270}, PanelText(31, kPanelText))
      .SetWrap(true);
  AddLinkKey(info, "infoLink", {box.w / 2 - 160, 36, 320, 88}, p.settings.linkUrl);
}

void BuildMoreMenu(MainSceneParts& p) {
  Element& d = p.device;
  MenuController1* m = &p.menu;

  // The app's tools, one key a row, the version at the foot.
  const Box more{560, 470, 440, 738};
  Element& menu = AddPanel(d, "moreMenu", more, "MORE");
  menu.Hide();
  p.menu.moreMenu = &menu;
  AddCloseKey(menu, "moreClose", more.w, more.h).onClick = [m] { m->ClickedMore(); };
  auto row = [&](int i) {
    return Box{36, more.h - 212 - 104 * static_cast<float>(i), more.w - 72, 88};
  };
  AddLinkKey(menu, "moreLink", row(0), p.settings.linkUrl);
  Preferences* prefs = p.scene.Svc().preferences;
  AddPreferenceKey(
      p, menu, "moreVoice", row(1),
      [prefs] {
        return std::string("VOICE: ") + (prefs->Voice() == VoiceKind::Device ? "DEVICE" : "ONLINE");
      },
      [prefs] {
        prefs->SetVoice(prefs->Voice() == VoiceKind::Device ? VoiceKind::Online
                                                            : VoiceKind::Device);
      });
  AddPreferenceKey(
      p, menu, "moreNight", row(2),
      [prefs] { return std::string("NIGHT: ") + (prefs->Night() ? "ON" : "OFF"); },
      [prefs] { prefs->SetNight(!prefs->Night()); });
  AddText(menu, "moreVersion", std::string("KELDRIM ITC ") + AppVersion(),
          {36, 28, more.w - 72, 56}, PanelText(28, kLegend));
  AddArchiveKey(p, menu, row(3));
  AddLastRecordingKey(p, menu, row(4));
}

}  // namespace keldrim
