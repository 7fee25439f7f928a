#pragma once
// The panel toggles: the history panel, the information panel and the more menu, each
// opened and closed by its button, which shows one face while closed and one while open.
#include "platform/elements/label.h"
#include "platform/runtime/component.h"
#include "platform/runtime/element.h"

namespace keldrim {

class MenuController1 : public Component {
 public:
  Element* historyMenu = nullptr;
  Element* infoMenu = nullptr;
  Element* moreMenu = nullptr;
  bool historyUp = false;
  bool infoUp = false;
  Element* historyBtn = nullptr;
  Element* historyBtnOn = nullptr;
  Element* infoBtn = nullptr;
  Element* infoBtnOn = nullptr;
  Element* moreBtn = nullptr;
  Element* moreBtnON = nullptr;
  bool isMore = false;
  Label* infoText = nullptr;  // the guide inside the information panel; it scrolls

  void ClickedMore();
  void ClickedHistory();
  void ClickedInfo();
  // Close the more menu or the history panel whether or not it was open.
  void HideMore();
  void HideHistory();
};

}  // namespace keldrim
