// The link button and the delayed button, pressed through the runtime's pointer input on
// the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "navigation/url_opener.h"
#include "navigation/waitfor_button.h"
#include "platform/elements/button.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/services/log.h"
#include "platform/services/shell.h"

namespace keldrim::test {
namespace {

// The middle of the rectangle AddKey sets: 440 + 200 / 2 = 540 and 900 + 120 / 2 = 960. Change the
// two together, or the presses miss the key.
const Vec2 kKeyCentre{540, 960};

Button& AddKey(Element& root) {
  auto& key = root.AddChild<Button>("Key");
  key.SetRect(440, 900, 200, 120);
  key.raycastTarget = true;
  return key;
}

// Queues a whole press and runs one frame to deliver it, so the effects of a click can be checked
// as soon as this returns.
void Press(Runtime& runtime, FrameDriver& driver) {
  runtime.PostPointer(Runtime::PointerAction::Move, kKeyCentre);
  runtime.PostPointer(Runtime::PointerAction::Down, kKeyCentre);
  runtime.PostPointer(Runtime::PointerAction::Up, kKeyCentre);
  driver.Step();
}

TEST(WaitforButtonTest, PressesGoThroughOnlyAfterThreeSecondsOfRealTimeAtAnyTimeScale) {
  // At scale 0 a wait in scaled time would never end, and at 4 it would end after 0.75 s of real
  // time; either would fail the checks below.
  for (const float scale : {1.0f, 0.0f, 0.25f, 4.0f}) {
    SCOPED_TRACE(scale);
    Runtime runtime;
    FrameDriver driver(runtime);
    runtime.SetTimeScale(scale);
    std::vector<double> clicks;  // real time of each press that went through
    runtime.RegisterScene("S", [&](Runtime& rt) {
      auto scene = std::make_unique<Scene>(rt, "S");
      Button& key = AddKey(scene->Root());
      key.onClick = [&] { clicks.push_back(runtime.Time().realTime); };
      key.AddComponent<WaitforButton>().button = &key;
      return scene;
    });
    runtime.LoadScene("S");
    driver.Step();
    auto& key = runtime.CurrentScene()->FindAs<Button>("Key");
    EXPECT_FALSE(key.Interactable());

    // Presses every quarter second; the ones in the first three seconds do nothing.
    double enabledAt = -1;
    while (runtime.Time().realTime < 4.0) {
      Press(runtime, driver);
      // With the frame Press runs, each round takes 15 frames, a quarter second at 60 frames a
      // second.
      driver.Step(14);
      if (enabledAt < 0 && key.Interactable()) enabledAt = runtime.Time().realTime;
    }
    ASSERT_FALSE(clicks.empty());
    EXPECT_GE(clicks.front(), 3.0);
    // The first press after the key is enabled comes at most one round later; 1e-9 allows for
    // rounding in the summed frame times.
    EXPECT_LT(clicks.front(), 3.0 + 0.25 + 1e-9);
    EXPECT_EQ(clicks.size(), 4u);  // 3.25, 3.5, 3.75 and 4.0
    EXPECT_GE(enabledAt, 3.0);
    driver.Step(600);
    EXPECT_TRUE(key.Interactable()) << "it never disables the key again";
  }
}

TEST(WaitforButtonTest, EnablesInTheFirstFrameWhoseRealTimeReachesThreeSeconds) {
  Runtime runtime;
  FrameDriver driver(runtime, 0.1);
  runtime.SetTimeScale(0);
  runtime.RegisterScene("S", [](Runtime& rt) {
    auto scene = std::make_unique<Scene>(rt, "S");
    Button& key = AddKey(scene->Root());
    key.AddComponent<WaitforButton>().button = &key;
    return scene;
  });
  runtime.LoadScene("S");
  driver.Step();  // the scene starts in the frame at 0.1 s
  auto& key = runtime.CurrentScene()->FindAs<Button>("Key");
  ASSERT_TRUE(driver.RunUntil([&] { return key.Interactable(); }, 5));
  // The wait counts from the scene's start, not from zero: 0.1 + 3.0 = 3.1. The tolerance is far
  // below one frame, so a frame early or late fails.
  EXPECT_NEAR(runtime.Time().realTime, 3.1, 1e-9);
  EXPECT_EQ(runtime.Time().time, 0.0) << "scaled time stood still throughout";
}

TEST(URLopenerTest, EachPressLogsOnceAndHandsTheAddressOnUnaltered) {
  // The space, the percent escape, the raw UTF-8 bytes and the empty string would each show up any
  // encoding, decoding or validation on the way to the shell.
  for (const std::string& url : {std::string("file:///usr/share/keldrim-itc/help/index.html"),
                                 std::string("https://example.invalid/a b?q=%20&x=\xC3\xA9#frag"),
                                 std::string(), std::string("not a url at all")}) {
    SCOPED_TRACE(url);
    // Declared before the runtime, which reaches it through a plain pointer, so that it is
    // destroyed after it.
    NullShell shell;
    Services services;
    services.shell = &shell;
    Runtime runtime(services);
    FrameDriver driver(runtime);
    runtime.RegisterScene("S", [&url](Runtime& rt) {
      auto scene = std::make_unique<Scene>(rt, "S");
      Button& key = AddKey(scene->Root());
      URLopener& opener = key.AddComponent<URLopener>();
      opener.url = url;
      key.onClick = [&opener] { opener.OpenUrl(); };
      return scene;
    });
    runtime.LoadScene("S");
    driver.Step();
    // Starts after the scene's first frame, so the exact comparison below covers only what the
    // press logs.
    LogCapture log;
    Press(runtime, driver);
    EXPECT_EQ(log.Entries(), (std::vector<LogEntry>{{LogLevel::Plain, "Clicked URL!"}}));
    EXPECT_EQ(shell.openedUrls, std::vector<std::string>{url});
    Press(runtime, driver);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Clicked URL!", "Clicked URL!"}));
    EXPECT_EQ(shell.openedUrls, (std::vector<std::string>{url, url}));
  }
}

}  // namespace
}  // namespace keldrim::test
