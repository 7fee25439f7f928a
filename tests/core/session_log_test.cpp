// The history text, its store key across launches, and clearing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/scene.h"
#include "tests/common/temp_dir.h"
#include "tests/core/receiver_rig.h"

namespace keldrim::test {
namespace {

class SessionLogTest : public ::testing::Test {
 protected:
  TempDir temp;
  std::filesystem::path dir = temp.Path();
  std::filesystem::path file = dir / "store.sqlite";

  // One on-period: power-on, one word ("be"), power-off. Returns the text saved.
  static std::string RunOnePeriod(ReceiverRig& rig) {
    rig.random.QueueCycle(0, 1, {20, 0, 0, 0, 0});
    rig.PowerOn();
    EXPECT_TRUE(rig.RunUntil([&] { return rig.itc->timeStarted; }, 5));
    rig.PowerOffAndWait();
    return rig.itc->historyText->Text();
  }
  static std::string Joined(const std::vector<std::string>& records) {
    std::string s;
    for (const auto& r : records) s += r + "\n";
    return s;
  }
};

TEST_F(SessionLogTest, RelaunchRestoresTextAndAppendsAfterIt) {
  std::string saved;
  {
    ReceiverRig rig(file);
    rig.SetSession("first");
    saved = RunOnePeriod(rig);
    EXPECT_EQ(saved, Joined(rig.itc->history));
  }
  ReceiverRig rig(file);
  EXPECT_EQ(rig.itc->historyText->Text(), saved);
  EXPECT_TRUE(rig.itc->history.empty()) << "the list is never filled from the store";
  rig.SetSession("second");
  rig.PowerOn();
  EXPECT_EQ(rig.itc->historyText->Text(), saved + Joined(rig.itc->history));
  EXPECT_EQ(rig.itc->history.size(), 1u);
}

TEST_F(SessionLogTest, ClosedWhileOnKeepsLastCompletedText) {
  std::string saved;
  {
    ReceiverRig rig(file);
    rig.SetSession("a");
    saved = RunOnePeriod(rig);
    rig.random.QueueCycle(0, 1, {20, 0, 0, 0, 0});
    rig.PowerOn();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->timeStarted; }, 5));
    EXPECT_NE(rig.itc->historyText->Text(), saved);
  }  // closed while on
  ReceiverRig rig(file);
  EXPECT_EQ(rig.itc->historyText->Text(), saved);
}

TEST_F(SessionLogTest, ClearThenRelaunchWithoutPowerOffUndoesTheClear) {
  std::string saved;
  {
    ReceiverRig rig(file);
    rig.SetSession("a");
    saved = RunOnePeriod(rig);
    rig.itc->ClickedClear();
    EXPECT_TRUE(rig.itc->clearUp);
    EXPECT_TRUE(rig.itc->clearMenu->IsShownSelf());
    rig.itc->ClearHistory();
    EXPECT_EQ(rig.itc->historyText->Text(), "");
    EXPECT_TRUE(rig.itc->history.empty());
    EXPECT_FALSE(rig.itc->clearUp);
    EXPECT_FALSE(rig.itc->clearMenu->IsShownSelf());
    EXPECT_EQ(rig.store->writes, 1) << "clearing writes nothing";
  }
  ReceiverRig rig(file);
  EXPECT_EQ(rig.itc->historyText->Text(), saved);
}

TEST_F(SessionLogTest, ClearWhileOnSavesOnlyLaterRecords) {
  ReceiverRig rig(file);
  rig.SetSession("a");
  rig.random.QueueCycle(0, 0);
  rig.random.QueueCycle(0, 2, {0, 34, 0, 0, 0});  // "we"
  rig.PowerOn();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->timeStarted; }, 5));
  rig.itc->ClearHistory();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->history.size() == 1; }, 5));
  rig.PowerOffAndWait();
  ASSERT_EQ(rig.itc->history.size(), 2u);
  const std::string expected = "03/07/2024 2:05:09 PM: we\n" + rig.itc->history[1] + "\n";
  EXPECT_EQ(rig.itc->historyText->Text(), expected);
  EXPECT_EQ(rig.store->GetString("All_History", "?"), expected);
  EXPECT_EQ(rig.itc->historyCount, 3) << "clearing does not reset the count";
}

TEST_F(SessionLogTest, ClearPanelToggles) {
  ReceiverRig rig(file);
  rig.itc->historyText->SetText("kept\n");
  rig.itc->ClickedClear();
  rig.itc->ClickedClear();
  EXPECT_FALSE(rig.itc->clearUp);
  EXPECT_FALSE(rig.itc->clearMenu->IsShownSelf());
  EXPECT_EQ(rig.itc->historyText->Text(), "kept\n");
  rig.itc->ClearHistory();  // from a closed panel
  rig.itc->ClickedClear();
  EXPECT_TRUE(rig.itc->clearUp);
  EXPECT_TRUE(rig.itc->clearMenu->IsShownSelf());
}

TEST_F(SessionLogTest, MissingKeyLoadsEmptyAndLoadReplacesLabel) {
  ReceiverRig rig(file);
  EXPECT_EQ(rig.itc->historyText->Text(), "");
  rig.itc->historyText->SetText("stale");
  rig.itc->LoadSession();
  EXPECT_EQ(rig.itc->historyText->Text(), "");
  rig.store->SetString("All_History", "line one\nline two\n");
  rig.itc->LoadSession();
  EXPECT_EQ(rig.itc->historyText->Text(), "line one\nline two\n");
}

}  // namespace
}  // namespace keldrim::test
