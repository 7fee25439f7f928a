/*
 * Checks the recording meter's two pure readings and then the component that shows them. The first
 * test feeds RecordedTime and InputLevel tables of inputs with known results. The second builds a
 * small scene in a rig and steps it frame by frame through a recording's start, stop and restart.
 * The component reads the test's local flag and ring through lambdas, so changing a local takes
 * effect at the next step.
 */
#include "widgets/recording_meter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/elements/fill_image.h"
#include "platform/elements/label.h"
#include "platform/services/capture_ring.h"
#include "tests/platform/runtime_rig.h"

namespace keldrim::test {
namespace {

TEST(RecordingMeter, TimeAndInputLevelReadings) {
  struct TimeCase {
    int seconds;
    const char* text;
  } times[] = {{0, "00:00"},      {59, "00:59"},       {61, "01:01"}, {3599, "59:59"},
               {3600, "1:00:00"}, {36061, "10:01:01"}, {-5, "00:00"}};
  for (const TimeCase& c : times) EXPECT_EQ(RecordedTime(c.seconds), c.text) << c.seconds;

  struct LevelCase {
    float peak;  // of the newest 50 ms; older samples are louder
    float level;
  } levels[] = {{0, 0}, {1, 1}, {0.1f, 2.0f / 3}, {0.01f, 1.0f / 3}, {0.0005f, 0}, {4, 1}};
  for (const LevelCase& c : levels) {
    CaptureRing ring(2 * 44100);
    std::vector<float> loud(44100, 0.9f), recent(2205, 0);
    // One negative sample carries the peak, so the reading must use magnitudes; the 2205 recent
    // samples fill the 50 ms window exactly and keep the louder 0.9 outside it.
    recent[1000] = -c.peak;
    ring.Write(loud.data(), loud.size());
    ring.Write(recent.data(), recent.size());
    EXPECT_NEAR(InputLevel(ring), c.level, 1e-4) << c.peak;
  }
  EXPECT_EQ(InputLevel(CaptureRing(44100)), 0) << "nothing captured yet";
}

// Shown while recording: the real seconds since this recording began, whatever the time
// scale, and the level in twentieths.
TEST(RecordingMeter, ShowsEachRecordingsTimeAndLevel) {
  bool recording = false;
  std::shared_ptr<CaptureRing> ring;
  Element* panel = nullptr;
  Label* time = nullptr;
  FillImage* level = nullptr;
  Rig rig;
  rig.Load([&](Scene& s) {
    panel = &s.Root().AddChild<Element>("panel");
    time = &panel->AddChild<Label>("time");
    level = &panel->AddChild<FillImage>("level");
    level->SetFill(0);
    s.Root().AddChild<Element>("meter").AddComponent<RecordingMeter>(
        [&] { return recording; }, [&] { return std::shared_ptr<const CaptureRing>(ring); }, *panel,
        *time, *level);
  });
  EXPECT_FALSE(panel->IsShownSelf());

  recording = true;
  rig.driver.Step();
  EXPECT_TRUE(panel->IsShownSelf());
  EXPECT_EQ(time->Text(), "00:00");
  EXPECT_EQ(level->Fill(), 0) << "no ring yet";
  ring = std::make_shared<CaptureRing>(44100);
  std::vector<float> samples(2205, 0.1f);  // -20 dB: two thirds of the scale
  ring->Write(samples.data(), samples.size());
  // Scaled time now stands still, so only real time can move the readout on.
  rig.runtime.SetTimeScale(0);
  FrameDriver seconds(rig.runtime, 0.5);
  seconds.Step(2 * 61);
  EXPECT_EQ(time->Text(), "01:01");
  // Two thirds of 20 steps is 13.33, which rounds to 13.
  EXPECT_FLOAT_EQ(level->Fill(), 13.0f / 20);

  recording = false;
  rig.driver.Step();
  EXPECT_FALSE(panel->IsShownSelf());
  recording = true;
  // The first of the five steps only starts the count; the other four, at half a second each, make
  // two seconds.
  seconds.Step(5);
  EXPECT_EQ(time->Text(), "00:02");
}

}  // namespace
}  // namespace keldrim::test
