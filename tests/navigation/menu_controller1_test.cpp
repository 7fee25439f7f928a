/*
 * Drives a menu controller through its toggles and checks which elements are shown, which flags
 * are set and what is logged. The fixture builds nine elements under a scene root and hands the
 * controller plain pointers to them. The tests call the controller directly and read the result at
 * once, without stepping a frame. The toggles are covered through tables, and state carries over
 * from one row to the next, so rows and loop passes depend on how the one before them ended.
 */
#include "navigation/menu_controller1.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/services/log.h"

namespace keldrim::test {
namespace {

// A scene with the three panels hidden and their closed faces shown, as the toggles
// expect at scene start.
class MenuControllerTest : public ::testing::Test {
 protected:
  MenuControllerTest() : scene(std::make_unique<Scene>(runtime, "Menu")) {
    Element& root = scene->Root();
    // The controller is a component of the root, not a child element, so Snapshot sees just the
    // nine children added below.
    menu = &root.AddComponent<MenuController1>();
    menu->historyMenu = Add("HistoryMenu", false);
    menu->infoMenu = Add("InfoMenu", false);
    menu->moreMenu = Add("MoreMenu", false);
    menu->historyBtn = Add("HistoryBtn", true);
    menu->historyBtnOn = Add("HistoryBtnOn", false);
    menu->infoBtn = Add("InfoBtn", true);
    menu->infoBtnOn = Add("InfoBtnOn", false);
    menu->moreBtn = Add("MoreBtn", true);
    menu->moreBtnON = Add("MoreBtnON", false);
  }

  Element* Add(const std::string& name, bool shown) {
    Element& e = scene->Root().AddChild<Element>(name);
    e.SetShown(shown);
    return &e;
  }

  // Shown state of every element, to compare whole-scene snapshots.
  std::vector<bool> Snapshot() const {
    std::vector<bool> shown;
    // Entries follow the order in which the children were added, so two snapshots compare index by
    // index as long as no child is added between them.
    for (const auto& child : scene->Root().Children()) shown.push_back(child->IsShownSelf());
    // The flags are part of the snapshot, so a flag that drifts from its panel fails a comparison
    // even when the elements look right.
    shown.push_back(menu->historyUp);
    shown.push_back(menu->infoUp);
    shown.push_back(menu->isMore);
    return shown;
  }

  // Declared before scene because the scene is built from it. Members are destroyed in reverse, so
  // the scene goes first.
  Runtime runtime;
  std::unique_ptr<Scene> scene;
  MenuController1* menu = nullptr;
};

// Holds pointers to members rather than to elements, so one static table serves the new controller
// that each test builds.
struct Toggle {
  const char* name;
  void (MenuController1::*press)();
  Element* MenuController1::*panel;
  Element* MenuController1::*closedFace;
  Element* MenuController1::*openFace;
  bool MenuController1::*flag;
};

const Toggle kToggles[] = {
    {"more", &MenuController1::ClickedMore, &MenuController1::moreMenu, &MenuController1::moreBtn,
     &MenuController1::moreBtnON, &MenuController1::isMore},
    {"history", &MenuController1::ClickedHistory, &MenuController1::historyMenu,
     &MenuController1::historyBtn, &MenuController1::historyBtnOn, &MenuController1::historyUp},
    {"info", &MenuController1::ClickedInfo, &MenuController1::infoMenu, &MenuController1::infoBtn,
     &MenuController1::infoBtnOn, &MenuController1::infoUp},
};

TEST_F(MenuControllerTest, EachTogglePressOpensAndASecondRestoresOnlyItsOwnElements) {
  // The passes share one controller. That works because each pass ends by checking that the second
  // press brought back the state it started from.
  for (const Toggle& t : kToggles) {
    SCOPED_TRACE(t.name);
    MenuController1& m = *menu;
    const std::vector<bool> before = Snapshot();

    (m.*t.press)();
    EXPECT_TRUE(m.*t.flag);
    EXPECT_TRUE((m.*t.panel)->IsShownSelf());
    EXPECT_TRUE((m.*t.openFace)->IsShownSelf());
    EXPECT_FALSE((m.*t.closedFace)->IsShownSelf());
    // Only this toggle's panel, faces and flag changed.
    const std::vector<bool> open = Snapshot();
    int changed = 0;
    // A bool comparison adds 0 or 1, so the sum is the number of entries that differ.
    for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != open[i];
    // The four are the panel, its two faces and the flag. With those checked above, a total of
    // four leaves no room for a change in another toggle.
    EXPECT_EQ(changed, 4);

    (m.*t.press)();
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(MenuControllerTest, HideHistoryClosesAndTheNextPressOpensAgain) {
  menu->ClickedHistory();
  ASSERT_TRUE(menu->historyUp);
  // Capturing starts after the opening press, so the lines of that press do not count and
  // HideHistory has to log nothing.
  const LogCapture log;
  menu->HideHistory();
  EXPECT_FALSE(menu->historyUp);
  EXPECT_FALSE(menu->historyMenu->IsShownSelf());
  EXPECT_FALSE(menu->historyBtnOn->IsShownSelf());
  EXPECT_TRUE(menu->historyBtn->IsShownSelf());
  EXPECT_TRUE(log.Lines().empty());

  // One press has to be enough. A flag left set by HideHistory would show here as a press that
  // does not open.
  menu->ClickedHistory();
  EXPECT_TRUE(menu->historyUp);
  EXPECT_TRUE(menu->historyMenu->IsShownSelf());
  EXPECT_TRUE(menu->historyBtnOn->IsShownSelf());
  EXPECT_FALSE(menu->historyBtn->IsShownSelf());
}

TEST_F(MenuControllerTest, HideHistoryWhileClosedChangesNothing) {
  const std::vector<bool> before = Snapshot();
  menu->HideHistory();
  EXPECT_EQ(Snapshot(), before);
}

// However the more menu went away (its close key, a key in it that opens a view over it,
// or the menu hidden directly), one MORE press opens it.
TEST_F(MenuControllerTest, OneMorePressOpensTheMenuHoweverItWasClosed) {
  struct Case {
    const char* what;
    std::function<void(MenuController1&)> close;
  } cases[] = {
      {"MORE pressed", [](MenuController1& m) { m.ClickedMore(); }},
      {"HideMore", [](MenuController1& m) { m.HideMore(); }},
      {"the menu hidden behind the controller's back",
       [](MenuController1& m) { m.moreMenu->Hide(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    menu->ClickedMore();
    ASSERT_TRUE(menu->moreMenu->IsShownSelf());
    // The third case goes past the controller, so the next press cannot rely on isMore agreeing
    // with the panel.
    c.close(*menu);
    EXPECT_FALSE(menu->moreMenu->IsShownSelf());
    menu->ClickedMore();
    EXPECT_TRUE(menu->isMore);
    EXPECT_TRUE(menu->moreMenu->IsShownSelf());
    EXPECT_TRUE(menu->moreBtnON->IsShownSelf());
    EXPECT_FALSE(menu->moreBtn->IsShownSelf());
    // Leaves the menu closed for the next case, whose first press is expected to open it.
    menu->HideMore();
    EXPECT_FALSE(menu->isMore);
    EXPECT_FALSE(menu->moreBtnON->IsShownSelf());
    EXPECT_TRUE(menu->moreBtn->IsShownSelf());
  }
}

TEST_F(MenuControllerTest, HistoryAndInformationPanelsOpenTogether) {
  menu->ClickedInfo();
  menu->ClickedHistory();
  // Presses the third toggle as well: opening one panel must not close another.
  menu->ClickedMore();
  EXPECT_TRUE(menu->infoUp);
  EXPECT_TRUE(menu->historyUp);
  EXPECT_TRUE(menu->isMore);
  EXPECT_TRUE(menu->infoMenu->IsShownSelf());
  EXPECT_TRUE(menu->historyMenu->IsShownSelf());
  EXPECT_TRUE(menu->moreMenu->IsShownSelf());
  EXPECT_TRUE(menu->infoBtnOn->IsShownSelf());
  EXPECT_TRUE(menu->historyBtnOn->IsShownSelf());
}

enum class Press { More, History, Info };

void Do(MenuController1& menu, Press press) {
  switch (press) {
    case Press::More:
      return menu.ClickedMore();
    case Press::History:
      return menu.ClickedHistory();
    case Press::Info:
      return menu.ClickedInfo();
  }
}

struct LogCase {
  const char* what;
  Press press;
  std::vector<std::string> lines;
};

// Each press in turn, starting closed: open, close, for each toggle.
const std::vector<LogCase> kLogCases = {
    {"more opens", Press::More, {"Clicked 1"}},
    {"more closes", Press::More, {}},
    {"history opens", Press::History, {"Clicked...", "HistoryUp"}},
    {"history closes", Press::History, {"Clicked...", "HistoryDown"}},
    {"info opens", Press::Info, {"Clicked..."}},
    {"info closes", Press::Info, {"Clicked..."}},
};

// The rows share one controller, so "more closes" stands only because the row before it opened
// that menu. Moving or dropping a row changes what the later ones do.
TEST_F(MenuControllerTest, LogLines) {
  for (const LogCase& c : kLogCases) {
    SCOPED_TRACE(c.what);
    // A new capture for each row, so a press is compared with its own lines and not with those of
    // earlier presses.
    const LogCapture log;
    Do(*menu, c.press);
    EXPECT_EQ(log.Lines(), c.lines);
    for (const LogEntry& e : log.Entries()) EXPECT_EQ(e.level, LogLevel::Plain);
  }
}

}  // namespace
}  // namespace keldrim::test
