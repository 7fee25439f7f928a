// The information panel and the more menu.
#include <string>

#include "app/main_scene_parts.h"
#include "app/skin.h"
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
    "Knobs (drag up or down)\n"
    "SENS  the longest wait of a scan, from none up to 99 seconds\n"
    "VOL  the loudness of the spoken words\n"
    "ECHO  how much echo the voice carries\n"
    "\n"
    "VOICE switches the speech on or off. The log is saved each time the receiver is "
    "switched off, when it is cleared and when the app is closed, and shown again at the "
    "next start.";

// A key that opens the link address in the system browser.
void AddLinkKey(Element& parent, const std::string& name, Box box, const std::string& url) {
  Button& key = AddKey(parent, name, "HELP PAGE", box, DialogKey());
  URLopener& opener = key.AddComponent<URLopener>();
  opener.url = url;
  URLopener* component = &opener;
  key.onClick = [component] { component->OpenUrl(); };
}

}  // namespace

void BuildInfoPanels(MainSceneParts& p) {
  Element& d = p.device;
  MenuController1* m = &p.menu;

  // ---- information ----
  const Box box{60, 470, 960, 1320};
  Element& info = AddPanel(d, "infoMenu", box, "ABOUT KELDRIM ITC");
  info.Hide();
  p.menu.infoMenu = &info;
  AddCloseKey(info, "infoClose", box.w, box.h).onClick = [m] { m->ClickedInfo(); };
  AddText(info, "infoText", kInfo, {44, 150, box.w - 88, box.h - 270}, PanelText(31, kPanelText))
      .SetWrap(true);
  AddLinkKey(info, "infoLink", {box.w / 2 - 160, 36, 320, 88}, p.settings.linkUrl);

  // ---- more menu: a small card above its key ----
  const Box more{560, 470, 440, 300};
  Element& menu = AddPanel(d, "moreMenu", more, "MORE");
  menu.Hide();
  p.menu.moreMenu = &menu;
  AddCloseKey(menu, "moreClose", more.w, more.h).onClick = [m] { m->ClickedMore(); };
  AddLinkKey(menu, "moreLink", {36, 40, more.w - 72, 76}, p.settings.linkUrl);
  AddLastRecordingKey(p, menu, {36, 128, more.w - 72, 76});
}

}  // namespace keldrim
