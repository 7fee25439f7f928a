/*
 * Flattens the pointer fields of two classes into lists of name and address, so that one loop can
 * go over fields of unrelated types. Each call copies the pointers as they stand at that moment,
 * so a list taken before the wiring is finished does not see later assignments. The names are
 * string literals and outlive the list, while the pointers own nothing.
 */
#include "app/wiring.h"

namespace keldrim {

// The rows are kept by hand: a pointer field added to ITCmod needs its own row here, or a null in
// it goes unnoticed by whoever walks this list. The compiler checks the member but not the string
// beside it, so a rename must change both.
std::vector<WiredField> ReceiverWiring(const ITCmod& c) {
  return {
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
  };
}

// Three menus, each with its key and the key's "on" twin, make nine rows. The last name ends in
// "ON", spelled as the member is.
std::vector<WiredField> ToggleWiring(const MenuController1& m) {
  return {
      {"historyMenu", m.historyMenu}, {"infoMenu", m.infoMenu},         {"moreMenu", m.moreMenu},
      {"historyBtn", m.historyBtn},   {"historyBtnOn", m.historyBtnOn}, {"infoBtn", m.infoBtn},
      {"infoBtnOn", m.infoBtnOn},     {"moreBtn", m.moreBtn},           {"moreBtnON", m.moreBtnON},
  };
}

}  // namespace keldrim
