#include "widgets/mic.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/services/log.h"
#include "tests/platform/runtime_rig.h"
#include "tests/widgets/mic_scene.h"

namespace keldrim::test {
namespace {

// Capture devices that a test lists, plugs and pulls; it records what was asked of it.
class ScriptedMicrophone final : public Microphone {
 public:
  std::vector<std::string> Devices() override {
    ++listings;
    return devices;
  }
  ClipPtr Start(const std::string& device, bool loop, int seconds, int frequency) override {
    calls.push_back("Start " + device + (loop ? " loop " : " once ") + std::to_string(seconds) +
                    "s " + std::to_string(frequency));
    recording.insert(device);
    return std::make_shared<AudioClip>();
  }
  void End(const std::string& device) override {
    calls.push_back("End " + device);
    recording.erase(device);
  }
  bool IsRecording(const std::string& device) override { return recording.contains(device); }

  std::vector<std::string> devices{"Built-in Microphone", "Headset"};
  std::set<std::string> recording;
  std::vector<std::string> calls;
  int listings = 0;
};

class MicTest : public ::testing::Test {
 protected:
  MicTest() : rig(WithMicrophone()) {
    rig.Load([this](Scene& s) { monitor = &AddMicMonitor(s); });
  }
  Services WithMicrophone() {
    Services s;
    s.microphone = &microphone;
    return s;
  }
  // "on" or "off" by the two elements, checked against the flag.
  std::string Shows() const {
    EXPECT_NE(monitor->micOff->IsShownSelf(), monitor->micStart->IsShownSelf());
    EXPECT_EQ(monitor->micOn, monitor->micStart->IsShownSelf());
    return monitor->micStart->IsShownSelf() ? "on" : "off";
  }

  ScriptedMicrophone microphone;
  Rig rig;
  Mic* monitor = nullptr;
};

TEST_F(MicTest, ClicksTurnMonitoringOnAndOff) {
  LogCapture log;
  monitor->ClickedMic();
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"MIC ON"}));
  EXPECT_EQ(Shows(), "on");
  EXPECT_EQ(microphone.calls,
            (std::vector<std::string>{"Start Built-in Microphone loop 1s 44100"}));
  EXPECT_TRUE(monitor->mic->clip);
  EXPECT_EQ(monitor->mic->PlayCount(), 1);  // at once, before any sample arrived
  rig.driver.Step(3);
  EXPECT_EQ(Shows(), "on");

  monitor->ClickedMic();
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"MIC ON", "MIC OFF"}));
  EXPECT_EQ(Shows(), "off");
  EXPECT_FALSE(monitor->micNoDevice->IsShownSelf());  // off by choice is no fault
  EXPECT_EQ(microphone.calls.back(), "End Built-in Microphone");
  EXPECT_TRUE(monitor->mic->clip);    // turning off only ends the capture
  EXPECT_EQ(microphone.listings, 2);  // the list is read on every click
}

TEST_F(MicTest, TheListIsReadAnewOnEveryClick) {
  monitor->ClickedMic();
  microphone.devices.insert(microphone.devices.begin(), "USB Microphone");
  monitor->ClickedMic();
  // The device now first is ended, and (mended) so is the one still recording, so the
  // monitor is silent once it shows off.
  EXPECT_EQ(microphone.calls,
            (std::vector<std::string>{"Start Built-in Microphone loop 1s 44100",
                                      "End USB Microphone", "End Built-in Microphone"}));
  EXPECT_TRUE(microphone.recording.empty());
  monitor->ClickedMic();
  EXPECT_EQ(microphone.calls.back(), "Start USB Microphone loop 1s 44100");
}

TEST_F(MicTest, WithNoCaptureDeviceTheMonitorGoesBackToOff) {
  microphone.devices.clear();
  LogCapture log;
  monitor->ClickedMic();
  EXPECT_EQ(Shows(), "off");
  ASSERT_EQ(log.Entries().size(), 2u);
  EXPECT_EQ(log.Entries()[0], (LogEntry{LogLevel::Plain, "MIC ON"}));
  EXPECT_EQ(log.Entries()[1].level, LogLevel::Warning);
  EXPECT_NE(log.Entries()[1].text.find("no capture device"), std::string::npos);
  EXPECT_TRUE(microphone.calls.empty());
  EXPECT_TRUE(monitor->micNoDevice->IsShownSelf()) << "the panel says there is no microphone";
  // A device plugged in later is used by the next click, and the sign goes.
  microphone.devices = {"Headset"};
  monitor->ClickedMic();
  EXPECT_EQ(Shows(), "on");
  EXPECT_FALSE(monitor->micNoDevice->IsShownSelf());
}

TEST_F(MicTest, ADeviceThatGoesAwayWhileMonitoringTurnsTheMonitorOff) {
  monitor->ClickedMic();
  rig.driver.Step();
  LogCapture log;
  microphone.recording.clear();  // pulled out
  microphone.devices.erase(microphone.devices.begin());
  rig.driver.Step();
  EXPECT_EQ(Shows(), "off");
  EXPECT_TRUE(monitor->micNoDevice->IsShownSelf());
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
  rig.driver.Step(2);
  EXPECT_EQ(log.Entries().size(), 1u);  // said once
  monitor->ClickedMic();                // the next click starts on what is first now
  EXPECT_EQ(microphone.calls.back(), "Start Headset loop 1s 44100");
}

}  // namespace
}  // namespace keldrim::test
