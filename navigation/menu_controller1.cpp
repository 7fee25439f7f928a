#include "navigation/menu_controller1.h"

#include "platform/services/log.h"

namespace keldrim {

void MenuController1::ClickedMore() {
  // A menu hidden some other way (a key in it that opens a view over it) is closed as far
  // as the key goes: the press opens it again.
  if (isMore && moreMenu->IsShownSelf()) {
    HideMore();
  } else {
    Log::Info("Clicked 1");
    isMore = true;
    moreBtn->Hide();
    moreMenu->Show();
    moreBtnON->Show();
  }
}

void MenuController1::ClickedHistory() {
  Log::Info("Clicked...");
  if (historyUp) {
    Log::Info("HistoryDown");
    historyUp = false;
    historyMenu->Hide();
    historyBtn->Show();
    historyBtnOn->Hide();
  } else {
    Log::Info("HistoryUp");
    historyUp = true;
    historyMenu->Show();
    historyBtn->Hide();
    historyBtnOn->Show();
  }
}

void MenuController1::ClickedInfo() {
  Log::Info("Clicked...");
  if (infoUp) {
    infoUp = false;
    infoMenu->Hide();
    infoBtn->Show();
    infoBtnOn->Hide();
  } else {
    infoUp = true;
    infoMenu->Show();
    infoBtn->Hide();
    infoBtnOn->Show();
  }
}

void MenuController1::HideMore() {
  isMore = false;
  moreMenu->Hide();
  moreBtnON->Hide();
  moreBtn->Show();
}

void MenuController1::HideHistory() {
  historyMenu->Hide();
  historyBtnOn->Hide();
  historyBtn->Show();
  historyUp = false;
}

}  // namespace keldrim
