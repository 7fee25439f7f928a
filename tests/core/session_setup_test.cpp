// Session naming, the location panel, and typed text taken exactly as typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/runtime/scene.h"
#include "tests/common/temp_dir.h"
#include "tests/core/receiver_rig.h"

namespace keldrim::test {
namespace {

// Calls the panel handlers directly, with text placed in the input fields, and checks the labels,
// flags and records that result. A new rig starts with the session panel open and the power button
// disabled, so tests that power on must first confirm or close that panel. Typed text takes effect
// only when its panel is confirmed, and each power-on record copies the session and location as
// they are at that moment.
const char* kPrompt = "NEW SESSION\n\n<size=43>Choose a session name below:</size>";

class SessionSetupTest : public ::testing::Test {
 protected:
  // Member initialisers run in declaration order, so temp must stay ahead of dir, and dir ahead of
  // file.
  TempDir temp;
  std::filesystem::path dir = temp.Path();
  std::filesystem::path file = dir / "store.sqlite";
};

TEST_F(SessionSetupTest, PowerButtonUnusableUntilPanelConfirmedOrClosed) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed" : "confirmed");
    ReceiverRig rig(dir / (close ? "c.sqlite" : "s.sqlite"));
    ITCmod& m = *rig.itc;
    EXPECT_EQ(m.sessionTextscreen->Text(), kPrompt);
    EXPECT_EQ(m.sessionTextscreen->GetColor(), Color::Yellow());
    EXPECT_FALSE(m.start->Interactable());
    EXPECT_TRUE(m.sessionMenu->IsShownSelf());
    EXPECT_FALSE(m.sessionBtn->IsShownSelf());
    EXPECT_TRUE(m.sessionBtnOff->IsShownSelf());
    rig.PressPower();
    // 240 frames are 4 s, longer than the 3 s a power-on takes to reach its second step, so a
    // press that had got through would show by now.
    rig.Step(240);
    EXPECT_EQ(m._as3->PlayCount(), 0);
    EXPECT_FALSE(m.isStarted);

    // The closed case leaves the field empty, so it does not show what HideSession does with text
    // already typed.
    m.sessionText->SetText(close ? "" : "Cellar");
    close ? m.HideSession() : m.SetSession();
    EXPECT_EQ(m.sessionName, close ? "" : "Cellar");
    EXPECT_EQ(m.sText->Text(), m.sessionName);
    EXPECT_EQ(m.sessionTextscreen->Text(), "KELDRIM\nITC");
    EXPECT_EQ(m.sessionTextscreen->GetColor(), Color::Blue());
    EXPECT_TRUE(m.start->Interactable());
    EXPECT_FALSE(m.sessionMenu->IsShownSelf());
    EXPECT_TRUE(m.sessionBtn->IsShownSelf());
    EXPECT_FALSE(m.sessionBtnOff->IsShownSelf());
    EXPECT_TRUE(m.versionText->IsShownSelf());
    rig.PowerOn();
    // An empty name still gets its line, with the space after the colon kept.
    const std::string prefix = close ? "Session: \nLocation: " : "Session: Cellar\nLocation: ";
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test.
    EXPECT_EQ(m.history[0].rfind(prefix, 0), 0u) << m.history[0];
  }
}

TEST_F(SessionSetupTest, NewSessionAfterASession) {
  ReceiverRig rig(file);
  ITCmod& m = *rig.itc;
  rig.SetSession("old");
  m.ITC1->SetText("a");
  m.ITC2->SetText("b");
  m.ITC3->SetText("c");
  // Blanks the three word labels and disables the power button, but the old name stays in force
  // until a new one is confirmed.
  m.NewSession();
  EXPECT_EQ(m.ITC1->Text() + m.ITC2->Text() + m.ITC3->Text(), "");
  EXPECT_EQ(m.sessionTextscreen->Text(), kPrompt);
  EXPECT_EQ(m.sessionTextscreen->GetColor(), Color::Yellow());
  EXPECT_FALSE(m.start->Interactable());
  EXPECT_EQ(m.sText->Text(), "old");
  EXPECT_EQ(m.sessionName, "old");
  EXPECT_TRUE(m.versionText->IsShownSelf());
  m.sessionText->SetText("new");
  m.SetSession();
  EXPECT_EQ(m.sText->Text(), "new");
  EXPECT_TRUE(m.start->Interactable());
}

TEST_F(SessionSetupTest, LocationPanelStates) {
  ReceiverRig rig(file, {.location = "Start"});
  ITCmod& m = *rig.itc;
  EXPECT_FALSE(m.locationUp);
  m.NewLocation();
  EXPECT_TRUE(m.locationUp);
  EXPECT_TRUE(m.locationMenu->IsShownSelf());
  m.locationMenu->Hide();  // an open panel is left alone, even if its element changed
  // The decision rests on locationUp, not on the element: with the flag still true the call
  // returns without showing the menu that was hidden behind its back.
  m.NewLocation();
  EXPECT_FALSE(m.locationMenu->IsShownSelf());
  m.locationInput->SetText("Typed");
  m.HideLocation();
  EXPECT_FALSE(m.locationUp);
  EXPECT_EQ(m.locationText->Text(), "Start");
  m.NewLocation();
  // The field was not filled again after HideLocation, so getting "Typed" here shows that neither
  // closing nor reopening the panel clears it.
  m.SetLocation();
  EXPECT_EQ(m.locationText->Text(), "Typed");
  EXPECT_FALSE(m.locationUp);
  EXPECT_FALSE(m.locationMenu->IsShownSelf());
  m.locationInput->SetText("");
  // Works from a closed panel as well, and an empty text replaces the old location instead of
  // being ignored.
  m.SetLocation();
  EXPECT_EQ(m.locationText->Text(), "");
}

TEST_F(SessionSetupTest, LocationSetWhileOnGoesIntoNextRecord) {
  ReceiverRig rig(file, {.location = "A"});
  rig.SetSession("s");
  rig.PowerOn();
  rig.itc->locationInput->SetText("B");
  rig.itc->SetLocation();
  rig.PowerOffAndWait();
  rig.PowerOn();
  // The first record keeps the location it was made with. The newlines on both sides make the
  // search match the whole line, so a longer name starting with A would not pass.
  EXPECT_NE(rig.itc->history[0].find("\nLocation: A\n"), std::string::npos);
  // The list carries on through an off and on within one run, so the last entry is the second
  // power-on record.
  EXPECT_NE(rig.itc->history.back().find("\nLocation: B\n"), std::string::npos);
}

TEST_F(SessionSetupTest, UnusualInputIsTakenStoredAndShownUnchanged) {
  // Each case targets one kind of change: trimmed or split lines, markup taken out, multi-byte
  // characters damaged, and long text cut. The "end" after 10,240 letters makes a lost tail show
  // up.
  const std::string cases[] = {
      "two\nlines\n",
      "<size=200>x</size>",
      "\xF0\x9F\x91\xBB spirit \xF0\x9F\x95\xAF\xEF\xB8\x8F",
      std::string(10 * 1024, 'w') + "end",
  };
  int n = 0;
  for (const std::string& text : cases) {
    SCOPED_TRACE(n);
    // The trace above reads n before it is raised here, so the first case is traced as 0 and uses
    // u0.sqlite. A file per case keeps the saved texts apart.
    const auto storeFile = dir / ("u" + std::to_string(n++) + ".sqlite");
    std::string saved;
    {
      ReceiverRig rig(storeFile);
      ITCmod& m = *rig.itc;
      rig.SetSession(text);
      m.locationInput->SetText(text);
      m.SetLocation();
      EXPECT_EQ(m.sessionName, text);
      EXPECT_EQ(m.sText->Text(), text);
      EXPECT_EQ(m.locationText->Text(), text);
      rig.PowerOn();
      EXPECT_EQ(m.history[0], "Session: " + text + "\nLocation: " + text +
                                  "\nDate: 03/07/2024\nTime: 2:05:09 PM\n***SYSTEM ON***");
      rig.PowerOffAndWait();
      saved = m.historyText->Text();
      // The saved text must begin with the power-on record byte for byte. Comparing by length
      // avoids splitting at newlines, which the typed text may itself contain.
      EXPECT_EQ(saved.substr(0, m.history[0].size()), m.history[0]);
    }
    ReceiverRig again(storeFile);
    EXPECT_EQ(again.itc->historyText->Text(), saved);
  }
}

}  // namespace
}  // namespace keldrim::test
