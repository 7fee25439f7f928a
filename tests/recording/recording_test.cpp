// Recording the microphone with word markers: the main scene on the virtual clock with a
// capture ring the test fills, real WAV and markers files; SDL's disk capture driver with a
// test tone; and a recording process killed half-way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <thread>

#include "app/recording_view.h"
#include "app/skin.h"
#include "platform/elements/audio_source.h"
#include "platform/elements/label.h"
#include "platform/elements/text_input.h"
#include "platform/elements/waveform.h"
#include "platform/local/audio_mixer_core.h"
#include "platform/local/recording_stream.h"
#include "platform/runtime/runtime.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_microphone.h"
#include "platform/services/capture_ring.h"
#include "platform/services/culture.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "platform/sndfile/lazy_recordings.h"
#include "platform/sndfile/sndfile_recordings.h"
#include "recording/recorder.h"
#include "recording/recording_pump.h"
#include "tests/app/main_scene_rig.h"
#include "tests/app/offline_main_scene.h"
#include "tests/backends/saved_environment.h"
#include "tests/common/temp_dir.h"
#include "tests/recording/ring_microphone.h"
#include "tests/sdl/sdl_test_support.h"
#include "widgets/mic.h"

namespace keldrim::test {
namespace {

using namespace std::chrono_literals;

// Frames the capture delivers per frame step (60 steps a second).
constexpr std::size_t kFramesPerStep = AudioClip::kRate / 60;
// Every captured frame says in which frame step it was captured: the step's number modulo
// this, as a level from -0.5 up (16 steps of the 16-bit file apart).
constexpr long kSteps = 2048;

float StepLevel(std::uint64_t step) {
  return static_cast<float>(static_cast<long>(step % kSteps)) / kSteps - 0.5f;
}
long StepOf(float level) { return std::lround((level + 0.5f) * kSteps) % kSteps; }
// How many steps `b` is after `a`, modulo the wrap.
long StepsBetween(long a, long b) {
  return ((b - a) % kSteps + kSteps + kSteps / 2) % kSteps - kSteps / 2;
}

// The whole sound of a (short) recording.
std::vector<float> Samples(const Recording& r) {
  std::vector<float> mono(r.frames);
  if (r.sound) mono.resize(r.sound->Read(0, mono.data(), mono.size()));
  return mono;
}

Services ServicesWith(WallClock& clock, RandomSource& random, Microphone& microphone,
                      RecordingFiles& recordings) {
  Services s;
  s.clock = &clock;
  s.random = &random;
  s.microphone = &microphone;
  s.recordings = &recordings;
  return s;
}

Services WithAudio(Services s, AudioOutput* audio) {
  s.audio = audio;
  return s;
}

struct Cues {
  std::vector<std::uint32_t> positions;
  std::vector<std::string> names;
};

Cues ReadCues(const std::filesystem::path& file) {
  Cues cues;
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  if (!f) return cues;
  SF_CUES all{};
  if (sf_command(f, SFC_GET_CUE, &all, sizeof all) == SF_TRUE) {
    for (std::uint32_t i = 0; i < all.cue_count; ++i) {
      cues.positions.push_back(all.cue_points[i].sample_offset);
      cues.names.emplace_back(all.cue_points[i].name);
    }
  }
  sf_close(f);
  return cues;
}

// The main scene with its receiver and recorder, stepped on the virtual clock while the
// scripted device captures.
class RecordingRun {
 public:
  // `files` null: the recordings of `folder`; `audio` null: silent.
  explicit RecordingRun(const std::filesystem::path& folder, RecordingFiles* files = nullptr,
                        AudioOutput* audio = nullptr)
      : recordings(folder),
        clock(LocalDateTime{2026, 12, 24, 1, 30, 0}),
        random(20261224),
        runtime(
            WithAudio(ServicesWith(clock, random, microphone, files ? *files : recordings), audio)),
        driver(runtime) {
    StartOfflineMainScene(runtime, driver);
  }
  Scene& scene() { return *runtime.CurrentScene(); }
  ITCmod& itc() { return Receiver(scene()); }
  Recorder& recorder() { return *scene().FindComponent<Recorder>(); }
  // One frame step, and the sound captured during it; true when a word was shown in it.
  bool Step() {
    const std::size_t before = itc().history.size();
    driver.Step();
    microphone.Capture(std::vector<float>(kFramesPerStep, StepLevel(runtime.Time().frame)));
    return itc().history.size() > before &&
           itc().history.back().find("***SYSTEM") == std::string::npos;
  }

  // Roomy, so that a run faster than real time loses nothing.
  RingMicrophone microphone{AudioClip::kRate * 120};
  SndfileRecordings recordings;
  FixedWallClock clock;
  SeededRandom random;
  Runtime runtime;
  FrameDriver driver;
};

TEST(Recording, MarkersSitWithinAFrameOfTheirWordsInTheFileAndItsCues) {
  TempDir dir;
  struct Shown {
    std::string word;
    std::uint64_t frame;
  };
  std::vector<Shown> shown;
  {
    RecordingRun run(dir.Path());
    run.recorder().ClickedRec();
    ASSERT_TRUE(run.recorder().recArmed);
    run.itc().ClickedStart();
    for (int i = 0; i < 60 * 300 && shown.size() < 3; ++i)
      if (run.Step()) shown.push_back({run.itc().currentWord, run.runtime.Time().frame});
    ASSERT_EQ(shown.size(), 3u);
    for (int i = 0; i < 30; ++i) run.Step();
    EXPECT_TRUE(run.recorder().Recording());
    run.itc().ClickedStart();  // off
    for (int i = 0; i < 10; ++i) run.Step();
    EXPECT_FALSE(run.recorder().Recording());
    EXPECT_EQ(run.microphone.starts, 1);
    EXPECT_EQ(run.microphone.ring, nullptr) << "the recorder's own capture ends with it";
  }  // the recorder completes its file
  SndfileRecordings files(dir.Path());
  std::vector<std::string> names = files.List();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "recording-2026-12-24-013000.wav");
  std::optional<Recording> r = files.Read(names[0]);
  ASSERT_TRUE(r);
  const std::vector<float> mono = Samples(*r);
  EXPECT_EQ(r->rate, 44100);
  ASSERT_EQ(r->markers.size(), shown.size());
  const Cues cues = ReadCues(dir.Path() / names[0]);
  ASSERT_EQ(cues.positions.size(), shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    const RecordingMarker& m = r->markers[i];
    EXPECT_EQ(m.word, shown[i].word);
    EXPECT_EQ(cues.names[i], shown[i].word);
    EXPECT_EQ(cues.positions[i], m.frame);
    EXPECT_NEAR(m.seconds, static_cast<double>(m.frame) / 44100, 1e-9);
    ASSERT_LT(m.frame, mono.size());
    const long capturedAt = StepOf(mono[m.frame]);
    EXPECT_LE(std::abs(StepsBetween(static_cast<long>(shown[i].frame % kSteps), capturedAt)), 1)
        << "word at frame " << shown[i].frame << ", marker in the sound of frame " << capturedAt;
  }
  // The file holds every captured frame in order: no gap, no repeat.
  for (std::size_t f = kFramesPerStep; f < mono.size(); f += kFramesPerStep / 2) {
    const long d = StepsBetween(StepOf(mono[f - kFramesPerStep / 2]), StepOf(mono[f]));
    ASSERT_TRUE(d == 0 || d == 1) << f;
  }
}

TEST(Recording, SharesTheMonitorsCaptureAndKeepsGoingWhenTheMonitorStops) {
  TempDir dir;
  {
    RecordingRun run(dir.Path());
    Mic& monitor = *run.scene().FindComponent<Mic>();
    monitor.ClickedMic();
    ASSERT_TRUE(monitor.micOn);
    run.recorder().ClickedRec();
    run.itc().ClickedStart();
    for (int i = 0; i < 60 * 4; ++i) run.Step();
    ASSERT_TRUE(run.recorder().Recording());
    EXPECT_EQ(run.microphone.starts, 1) << "no second capture while the monitor runs";
    monitor.ClickedMic();  // the monitor's capture ends: the recorder opens its own
    for (int i = 0; i < 60; ++i) run.Step();
    EXPECT_TRUE(run.recorder().Recording());
    EXPECT_EQ(run.microphone.starts, 2);
    monitor.ClickedMic();  // and hands over to the monitor's again
    for (int i = 0; i < 60; ++i) run.Step();
    EXPECT_EQ(run.microphone.starts, 3);
    EXPECT_NE(run.microphone.ring, nullptr) << "the monitor's capture goes on";
    run.itc().ClickedStart();
    for (int i = 0; i < 10; ++i) run.Step();
    EXPECT_NE(run.microphone.ring, nullptr) << "the recorder leaves the monitor's capture alone";
  }
  SndfileRecordings files(dir.Path());
  std::optional<Recording> r = files.Read(files.List().at(0));
  ASSERT_TRUE(r);
  const std::vector<float> mono = Samples(*r);
  // The sound of every step from the power-on to the power-off, across the handovers; a
  // handover loses at most what was captured in its own frame.
  for (std::size_t f = kFramesPerStep; f < mono.size(); f += kFramesPerStep) {
    const long d = StepsBetween(StepOf(mono[f - kFramesPerStep]), StepOf(mono[f]));
    ASSERT_GE(d, 0) << f;
    ASSERT_LE(d, 2) << f;
  }
}

TEST(Recording, WithoutTheRecordingsModuleRecTurnsOffWithAWarning) {
  TempDir dir;
  LazyRecordings missing(dir.Path(), dir.Path() / "no_such_module.so");
  RecordingRun run(dir.Path(), &missing);
  Recorder& rec = run.recorder();
  LogCapture log;
  rec.ClickedRec();
  run.itc().ClickedStart();
  // The file is created on the writer's thread; the recorder sees the failure a frame later.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (rec.recArmed && std::chrono::steady_clock::now() < deadline) {
    run.Step();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(rec.recArmed);
  EXPECT_FALSE(rec.Recording());
  EXPECT_TRUE(rec.recOff->IsShownSelf());
  bool warned = false;
  for (const auto& entry : log.Entries())
    warned = warned || (entry.level == LogLevel::Warning &&
                        entry.text.find("no_such_module.so") != std::string::npos);
  EXPECT_TRUE(warned);
  EXPECT_TRUE(missing.List().empty());
}

// Recordings whose files stop taking sound after a while, as on a disk that fills.
class FillingRecordings final : public RecordingFiles {
 public:
  explicit FillingRecordings(const std::filesystem::path& folder) : inner_(folder) {}
  std::unique_ptr<AudioFileWriter> Create(const std::string& stem, int rate) override {
    class Writer final : public AudioFileWriter {
     public:
      explicit Writer(std::unique_ptr<AudioFileWriter> inner) : inner_(std::move(inner)) {}
      bool Write(const float* mono, std::size_t frames) override {
        if (written_ >= AudioClip::kRate / 4) return false;  // full
        written_ += frames;
        return inner_->Write(mono, frames);
      }
      void Commit() override { inner_->Commit(); }
      void AddMarker(const RecordingMarker& marker) override { inner_->AddMarker(marker); }
      void Close() override { inner_->Close(); }

     private:
      std::unique_ptr<AudioFileWriter> inner_;
      std::size_t written_ = 0;
    };
    auto inner = inner_.Create(stem, rate);
    return inner ? std::make_unique<Writer>(std::move(inner)) : nullptr;
  }
  std::vector<std::string> List() override { return inner_.List(); }
  using RecordingFiles::Read;
  std::optional<Recording> Read(const std::string& name, std::string* why) override {
    return inner_.Read(name, why);
  }

 private:
  SndfileRecordings inner_;
};

// A recording whose file cannot be written any more stops: REC goes out, the panel says the
// recording stopped, and what was written stays readable. The next REC clears the notice.
TEST(Recording, AFileThatCannotBeWrittenStopsRecAndSaysSo) {
  TempDir dir;
  FillingRecordings filling(dir.Path());
  RecordingRun run(dir.Path(), &filling);
  Recorder& rec = run.recorder();
  Element& strip = Named(run.scene(), "storeNotice");
  rec.ClickedRec();
  run.itc().ClickedStart();
  LogCapture log;
  // The thread meets the full file a quarter second of sound in.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!rec.StoppedOnError() && std::chrono::steady_clock::now() < deadline) {
    run.Step();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(rec.StoppedOnError());
  run.Step();
  EXPECT_FALSE(rec.Recording());
  EXPECT_FALSE(rec.recArmed);
  EXPECT_TRUE(rec.recOff->IsShownSelf());
  EXPECT_FALSE(rec.recLive->IsShown());
  EXPECT_TRUE(strip.IsShown());
  EXPECT_EQ(run.scene().FindAs<Label>("storeNoticeText").Text(),
            "Recording stopped: the file cannot be written");
  const std::vector<std::string> names = filling.List();
  ASSERT_EQ(names.size(), 1u);
  std::optional<Recording> kept = filling.Read(names[0]);
  ASSERT_TRUE(kept.has_value());
  EXPECT_GT(kept->frames, 0u);
  rec.ClickedRec();
  EXPECT_FALSE(rec.StoppedOnError());
  run.Step();
  EXPECT_FALSE(strip.IsShown());
}

TEST(Recording, WithoutACaptureDeviceRecSaysSoAndStaysOff) {
  TempDir dir;
  RecordingRun run(dir.Path());
  run.microphone.present = false;
  Recorder& rec = run.recorder();
  LogCapture log;
  rec.ClickedRec();
  EXPECT_FALSE(rec.recArmed);
  EXPECT_TRUE(rec.recOff->IsShownSelf());
  EXPECT_FALSE(rec.recOn->IsShownSelf());
  EXPECT_TRUE(rec.noDevice->IsShownSelf());
  ASSERT_FALSE(log.Entries().empty());
  EXPECT_EQ(log.Entries().back().level, LogLevel::Warning);
  EXPECT_EQ(log.Entries().back().text, "recording: no capture device; REC is off");
  run.itc().ClickedStart();
  for (int i = 0; i < 60 * 4; ++i) run.Step();
  EXPECT_FALSE(rec.Recording());
  EXPECT_TRUE(SndfileRecordings(dir.Path()).List().empty());
  // With a device again, REC arms and the mark goes.
  run.microphone.present = true;
  rec.ClickedRec();
  EXPECT_TRUE(rec.recArmed);
  EXPECT_FALSE(rec.noDevice->IsShownSelf());
  run.Step();
  EXPECT_TRUE(rec.Recording());
}

// The view of a recording: the waveform with its words, a press on a word plays from there;
// "LAST RECORDING" opens the newest, and says so when there is none.
TEST(RecordingView, ShowsTheWordsOnTheWaveAndPlaysFromAPressedWord) {
  TempDir dir;
  AudioMixerCore mixer;
  RecordingRun run(dir.Path(), nullptr, &mixer);
  Element& device = Named(run.scene(), "Device");
  EXPECT_FALSE(ShowLastRecording(device));
  EXPECT_EQ(static_cast<Label&>(Named(run.scene(), "recordingInfo")).Text(),
            "No recordings yet: arm REC, then turn the receiver on");
  {
    std::unique_ptr<AudioFileWriter> w = run.recordings.Create("take", 44100);
    ASSERT_TRUE(w);
    std::vector<float> second(44100);
    for (std::size_t f = 0; f < second.size(); ++f) second[f] = f < 22050 ? 0.5f : -0.25f;
    w->Write(second.data(), second.size());
    w->AddMarker({"alpha", 0.25, 11025});
    w->AddMarker({"omega", 0.75, 33075});
    w->Close();
  }
  EXPECT_TRUE(ShowLastRecording(device));
  auto& wave = static_cast<Waveform&>(Named(run.scene(), "recordingWave"));
  auto& info = static_cast<Label&>(Named(run.scene(), "recordingInfo"));
  EXPECT_TRUE(wave.IsShown());
  // The words at once; the wave once it has been read, while the view says how far it got.
  ASSERT_EQ(wave.Markers().size(), 2u);
  EXPECT_EQ(wave.Markers()[1].label, "omega");
  EXPECT_NEAR(wave.Markers()[1].at, 0.75, 1e-6);
  EXPECT_TRUE(wave.Highs().empty());
  EXPECT_EQ(info.Text().rfind("0:01   2 words   reading the sound ", 0), 0u) << info.Text();
  WaitForRecordingWave(device);
  EXPECT_TRUE(wave.Highs().empty()) << "the wave shows on a frame";
  run.driver.Step();
  ASSERT_EQ(wave.Highs().size(), Waveform::kColumns);
  EXPECT_NEAR(wave.Highs().front(), 0.5f, 1e-3);
  EXPECT_NEAR(wave.Lows().back(), -0.25f, 1e-3);
  EXPECT_EQ(info.Text(), "0:01   2 words   press a word to play");
  // A press on the second word's line, through the input queue.
  Vec2 corners[4];
  wave.WorldCorners(corners);
  const Vec2 at{corners[0].x + wave.XOf(0.75), (corners[0].y + corners[2].y) / 2};
  run.runtime.PostPointer(Runtime::PointerAction::Move, at);
  run.runtime.PostPointer(Runtime::PointerAction::Down, at);
  run.runtime.PostPointer(Runtime::PointerAction::Up, at);
  run.driver.Step();
  auto& player = static_cast<AudioSource&>(Named(run.scene(), "recordingPlayer"));
  EXPECT_EQ(player.PlayCount(), 1);
  ASSERT_TRUE(player.clip);
  ASSERT_TRUE(player.clip->stream) << "played from the file, not from a copy";
  EXPECT_TRUE(player.clip->samples.empty());
  EXPECT_TRUE(mixer.IsPlaying(1) || mixer.ActiveVoices() == 1);
  // The mixer's first block is the word's sound; it plays to the end of the file and stops.
  std::vector<float> block(512 * AudioClip::kChannels);
  mixer.Render(block.data(), 512);
  EXPECT_FLOAT_EQ(block[0], -0.25f);
  EXPECT_FLOAT_EQ(block[1], -0.25f);
  auto* stream = dynamic_cast<RecordingStream*>(player.clip->stream.get());
  ASSERT_NE(stream, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!stream->Finished() && std::chrono::steady_clock::now() < deadline) {
    mixer.Render(block.data(), 512);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(stream->Finished());
  EXPECT_EQ(stream->Played(), 44100u - 33075u);
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
  // A press between the words plays nothing.
  const Vec2 between{corners[0].x + (corners[1].x - corners[0].x) * 0.5f, at.y};
  run.runtime.PostPointer(Runtime::PointerAction::Down, between);
  run.runtime.PostPointer(Runtime::PointerAction::Up, between);
  run.driver.Step();
  EXPECT_EQ(player.PlayCount(), 1);
  // Closed, the view lets the file go.
  Tap(run.runtime, run.driver, Named(run.scene(), "recordingClose"));
  EXPECT_FALSE(player.clip);
}

// The review frame by frame: the playhead moves with the frames the mixer played, pauses,
// stops, and a loop around a word wraps; the playing word is lit in the list.
TEST(RecordingView, ThePlayheadFollowsTheMixersFramesAndTheLoopWraps) {
  TempDir dir;
  AudioMixerCore mixer;
  RecordingRun run(dir.Path(), nullptr, &mixer);
  {
    std::unique_ptr<AudioFileWriter> w = run.recordings.Create("take", 44100);
    ASSERT_TRUE(w);
    std::vector<float> second(44100, 0.25f);
    w->Write(second.data(), second.size());
    w->AddMarker({"alpha", 0.25, 11025});
    w->AddMarker({"omega", 0.75, 33075});
    w->Close();
  }
  Element& device = Named(run.scene(), "Device");
  ASSERT_TRUE(ShowLastRecording(device));
  WaitForRecordingWave(device);
  run.driver.Step();
  auto& wave = static_cast<Waveform&>(Named(run.scene(), "recordingWave"));
  auto& elapsed = static_cast<Label&>(Named(run.scene(), "recordingElapsed"));
  auto legend = [&run](const char* key) {
    return static_cast<Label&>(Named(run.scene(), std::string(key) + "Label")).Text();
  };
  auto press = [&run](const char* key) { Tap(run.runtime, run.driver, Named(run.scene(), key)); };
  EXPECT_EQ(static_cast<Label&>(Named(run.scene(), "recordingRow1Text")).Text(), "0:00.7   omega");
  press("recordingRow1");
  EXPECT_EQ(legend("recordingPlay"), "PAUSE");
  EXPECT_EQ(wave.Selected(), 1);
  std::vector<float> block(512 * AudioClip::kChannels);
  for (int frame = 1; frame <= 4; ++frame) {
    mixer.Render(block.data(), 512);
    run.driver.Step();
    EXPECT_NEAR(wave.Playhead(), (33075.0 + 512 * frame) / 44100, 1e-9) << frame;
  }
  EXPECT_EQ(elapsed.Text(), "0:00.7 / 0:01.0   \"omega\"");
  EXPECT_EQ(static_cast<Label&>(Named(run.scene(), "recordingRow1Text")).GetColor(), skin::kAccent);
  press("recordingPlay");  // pause
  EXPECT_EQ(legend("recordingPlay"), "PLAY");
  const double paused = wave.Playhead();
  mixer.Render(block.data(), 512);
  run.driver.Step();
  EXPECT_EQ(wave.Playhead(), paused) << "paused, the mixer's frames no longer move it";
  press("recordingPlay");  // on from there
  mixer.Render(block.data(), 512);
  run.driver.Step();
  EXPECT_NEAR(wave.Playhead(), paused + 512.0 / 44100, 1e-9);
  press("recordingStop");
  EXPECT_EQ(legend("recordingPlay"), "PLAY");
  auto& player = static_cast<AudioSource&>(Named(run.scene(), "recordingPlayer"));
  EXPECT_FALSE(player.clip);
  // A loop two seconds about "alpha": the whole of this short take; its end wraps.
  press("recordingLoop");
  EXPECT_EQ(static_cast<Label&>(Named(run.scene(), "recordingLoopLabel")).GetColor(),
            skin::kKeyLitText)
      << "lit while on";
  press("recordingRow0");
  EXPECT_NEAR(wave.Playhead(), 0.25, 1e-9) << "from the word, inside its loop";
  double last = wave.Playhead();
  bool wrapped = false;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!wrapped && std::chrono::steady_clock::now() < deadline) {
    mixer.Render(block.data(), 512);
    run.driver.Step();
    wrapped = wave.Playhead() < last;
    last = wave.Playhead();
    std::this_thread::sleep_for(1ms);  // the stream's thread fills its ring
  }
  ASSERT_TRUE(wrapped);
  EXPECT_LT(wave.Playhead(), 0.05);
  EXPECT_EQ(legend("recordingPlay"), "PAUSE") << "still playing after the wrap";
  // Keys and the wheel zoom and scroll the window; the axis says what it shows.
  auto& to = static_cast<Label&>(Named(run.scene(), "recordingTo"));
  EXPECT_EQ(to.Text(), "0:01.0");
  press("recordingStop");
  auto& from = static_cast<Label&>(Named(run.scene(), "recordingFrom"));
  Vec2 c[4];
  wave.WorldCorners(c);
  const Vec2 overWave{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
  run.runtime.PostWheel(overWave, -3);  // out: already the whole
  run.driver.Step();
  EXPECT_EQ(to.Text(), "0:01.0");
  run.runtime.PostKey(Element::Key::Up);  // in: half, about the middle
  run.driver.Step();
  EXPECT_EQ(from.Text(), "0:00.2");
  EXPECT_EQ(to.Text(), "0:00.7");
  run.runtime.PostKey(Element::Key::Right);  // a quarter later
  run.driver.Step();
  EXPECT_EQ(from.Text(), "0:00.3");
  run.runtime.PostKey(Element::Key::End);
  run.driver.Step();
  EXPECT_EQ(to.Text(), "0:01.0");
  run.runtime.PostWheel(overWave, 1);  // in by a notch, through the input queue
  run.driver.Step();
  EXPECT_EQ(to.Text(), "0:00.9");
  run.runtime.PostKey(Element::Key::Home);
  run.driver.Step();
  EXPECT_EQ(from.Text(), "0:00.0");
}

// LAST RECORDING while the recording is still being written: what was committed, with the
// words marked so far, and a word plays from the file that goes on growing.
TEST(RecordingView, OpensTheRecordingStillBeingWritten) {
  TempDir dir;
  AudioMixerCore mixer;
  RecordingRun run(dir.Path(), nullptr, &mixer);
  run.recorder().ClickedRec();
  run.itc().ClickedStart();
  int words = 0;
  for (int i = 0; i < 60 * 300 && words < 2; ++i) words += run.Step() ? 1 : 0;
  ASSERT_EQ(words, 2);
  for (int i = 0; i < 120; ++i) run.Step();
  ASSERT_TRUE(run.recorder().Recording());
  // The writer's thread commits and marks on its own time.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::optional<Recording> now;
  while (std::chrono::steady_clock::now() < deadline) {
    now = run.recordings.Read(run.recordings.List().at(0));
    if (now && now->markers.size() >= 2 && now->frames > now->markers[1].frame) break;
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(now);
  ASSERT_GE(now->markers.size(), 2u);
  Element& device = Named(run.scene(), "Device");
  ASSERT_TRUE(ShowLastRecording(device));
  auto& wave = static_cast<Waveform&>(Named(run.scene(), "recordingWave"));
  EXPECT_GE(wave.Markers().size(), 2u);
  WaitForRecordingWave(device);
  run.Step();
  EXPECT_EQ(wave.Highs().size(), Waveform::kColumns);
  EXPECT_NE(static_cast<Label&>(Named(run.scene(), "recordingInfo")).Text().find("press a word"),
            std::string::npos);
  EXPECT_TRUE(run.recorder().Recording()) << "the recording goes on";
  wave.onMarker(0);
  auto& player = static_cast<AudioSource&>(Named(run.scene(), "recordingPlayer"));
  ASSERT_TRUE(player.clip && player.clip->stream);
  std::vector<float> block(512 * AudioClip::kChannels);
  mixer.Render(block.data(), 512);
  EXPECT_TRUE(player.IsPlaying());
  run.itc().ClickedStart();  // off: the file is completed while the view holds it open
  for (int i = 0; i < 10; ++i) run.Step();
}

// An on-period that was recorded opens its recording from its page in the archive browser,
// with its words on the wave; one that was not shows no key for it.
TEST(RecordingView, TheArchiveOpensTheRecordingOfARecordedPeriod) {
  TempDir dir;
  RecordingRun run(dir.Path());
  auto press = [&run](std::string_view name) {
    Tap(run.runtime, run.driver, Named(run.scene(), name));
  };
  auto powerOnAndShow = [&run](std::size_t words) {
    run.itc().ClickedStart();
    while (!run.itc().isStarted) run.Step();
    // The recorder may name its file a frame after the power-on record is stamped, when
    // the clock has moved on a second.
    LocalDateTime later = run.clock.Now();
    ++later.second;
    run.clock.Set(later);
    std::vector<std::string> shown;
    for (int i = 0; i < 60 * 300 && shown.size() < words; ++i)
      if (run.Step()) shown.push_back(run.itc().currentWord);
    run.itc().ClickedStart();  // off
    for (int i = 0; i < 240; ++i) run.Step();
    return shown;
  };
  run.recorder().ClickedRec();
  const std::vector<std::string> recorded = powerOnAndShow(2);
  ASSERT_EQ(recorded.size(), 2u);
  run.recorder().ClickedRec();  // disarmed: the next on-period is not recorded
  run.clock.Set({2026, 12, 24, 1, 40, 0});
  ASSERT_EQ(powerOnAndShow(1).size(), 1u);
  const auto since = std::chrono::steady_clock::now();
  while (run.recorder().Completing() && std::chrono::steady_clock::now() - since < 20s) {
    std::this_thread::sleep_for(2ms);
    run.Step();
  }
  ASSERT_FALSE(run.recorder().Completing());
  ASSERT_EQ(run.recordings.List().size(), 1u);

  press("moreBtn");
  press("moreArchive");
  press("archiveRow0");  // the later on-period
  ASSERT_TRUE(Named(run.scene(), "archiveDetail").IsShown());
  EXPECT_FALSE(Named(run.scene(), "archiveRecording").IsShown());
  press("archiveBack");
  press("archiveRow1");
  ASSERT_TRUE(Named(run.scene(), "archiveRecording").IsShown());
  press("archiveRecording");
  auto& wave = static_cast<Waveform&>(Named(run.scene(), "recordingWave"));
  EXPECT_TRUE(wave.IsShown());
  EXPECT_EQ(static_cast<Label&>(Named(run.scene(), "recordingTitle")).Text(),
            run.recordings.List()[0]);
  ASSERT_EQ(wave.Markers().size(), recorded.size());
  for (std::size_t i = 0; i < recorded.size(); ++i) EXPECT_EQ(wave.Markers()[i].label, recorded[i]);
  WaitForRecordingWave(Named(run.scene(), "Device"));
  run.Step();
  EXPECT_FALSE(wave.Highs().empty());

  // Back in the detail, a press on the first word's line plays the recording from it (the
  // second may lie at the recording's very end, with nothing after it to play).
  press("recordingClose");
  auto& lines = static_cast<Label&>(Named(run.scene(), "archiveDetailText"));
  EXPECT_EQ(std::string(lines.Line(0)), "Blind review: no marks yet");
  EXPECT_NE(std::string(lines.Line(2)).find(recorded[0]), std::string::npos) << lines.Text();
  EXPECT_NE(std::string(lines.Line(3)).find(recorded[1]), std::string::npos) << lines.Text();
  Vec2 corners[4];
  lines.WorldCorners(corners);
  const float row = lines.FontSize() * lines.LineSpacing();
  const Vec2 onWord{corners[0].x + 60, corners[2].y - row * 2.5f};
  run.runtime.PostPointer(Runtime::PointerAction::Move, onWord);
  run.runtime.PostPointer(Runtime::PointerAction::Down, onWord);
  run.runtime.PostPointer(Runtime::PointerAction::Up, onWord);
  run.Step();
  auto& player = static_cast<AudioSource&>(Named(run.scene(), "recordingPlayer"));
  ASSERT_TRUE(Named(run.scene(), "recordingView").IsShown());
  ASSERT_TRUE(player.clip && player.clip->stream);
  EXPECT_EQ(wave.Selected(), 0);

  // Two reviewers mark both words blind; the detail then gives their agreement.
  auto& name = static_cast<TextInput&>(Named(run.scene(), "recordingReviewer"));
  auto& blindInfo = static_cast<Label&>(Named(run.scene(), "recordingBlindInfo"));
  auto review = [&](const char* who, const char* first, const char* second) {
    press("recordingBlind");
    ASSERT_TRUE(Named(run.scene(), "recordingBlindBox").IsShown());
    EXPECT_FALSE(Named(run.scene(), "recordingList").IsShown()) << "the words are hidden";
    for (const Waveform::Marker& m : wave.Markers()) EXPECT_EQ(m.label, "");
    EXPECT_EQ(blindInfo.Text(), "Moment 1 of 2: what did you hear?");
    EXPECT_TRUE(player.clip && player.clip->stream) << "the moment plays";
    name.SetText(who);
    press(first);
    EXPECT_EQ(blindInfo.Text(), "Moment 2 of 2: what did you hear?");
    press(second);
    EXPECT_EQ(blindInfo.Text(),
              std::string("All 2 words marked by ") + who + ". BLIND again to leave.");
    press("recordingBlind");
    EXPECT_TRUE(Named(run.scene(), "recordingList").IsShown());
  };
  review("ann", "recordingHeard", "recordingNothing");
  review("bob", "recordingHeard", "recordingHeard");
  press("recordingClose");
  press("archiveBack");
  press("archiveRow1");
  EXPECT_EQ(std::string(lines.Line(0)), "Kappa 0.00, 50% alike: ann & bob, 2 words");
}

// The SDL backend draws the wave's columns to their peaks and each marker's line where the
// element reports it, so a press lands on what the user sees.
TEST(RecordingView, TheBackendDrawsTheWaveAndTheMarkers) {
  auto backend = OpenBackend(1080, 1920);  // a pixel per canvas unit: columns are whole
  ASSERT_TRUE(backend);
  Runtime runtime;
  Waveform* wave = nullptr;
  runtime.RegisterScene("Wave", [&wave](Runtime& rt) {
    auto scene = std::make_unique<Scene>(rt, "Wave");
    wave = &scene->Root().AddChild<Waveform>("wave");
    wave->SetRect(40, 600, 1000, 600);
    // Loud in the first half, silent in the second.
    std::vector<float> sound(44100);
    for (std::size_t f = 0; f < sound.size() / 2; ++f) sound[f] = f % 2 ? 0.9f : -0.9f;
    wave->SetSound(sound);
    wave->SetMarkers({{0.75, "omega"}});
    return scene;
  });
  runtime.LoadScene("Wave");
  runtime.Frame(1.0 / 60);
  ASSERT_TRUE(backend->DrawIfNeeded(runtime, true));
  Frame frame(*backend);
  auto colour = [](Color c) {
    return Rgba{static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
                static_cast<int>(c.b * 255 + 0.5f), 255};
  };
  auto near = [](Rgba a, Rgba b) {
    return std::abs(a.r - b.r) < 12 && std::abs(a.g - b.g) < 12 && std::abs(a.b - b.b) < 12;
  };
  const float waveTop = 600 + 600 - 2 * wave->LabelSize() * 1.3f;
  const float mid = 600 + (waveTop - 600) / 2;
  const float quarter = (waveTop - 600) / 4;
  // Somewhere across a column's width (its edges are smoothed): the colour.
  const float columnWidth = (wave->XOf(1) - wave->XOf(0)) / Waveform::kColumns;
  auto inColumn = [&](double at, float y, Color c) {
    for (float dx = 0; dx <= columnWidth + 1; dx += 1)
      if (near(frame.At({40 + wave->XOf(at) + dx, y}), colour(c))) return true;
    return false;
  };
  // The loud half reaches far above and below the middle line; the silent half does not.
  EXPECT_TRUE(inColumn(0.25, mid + quarter, wave->WaveColor()));
  EXPECT_TRUE(inColumn(0.25, mid - quarter, wave->WaveColor()));
  EXPECT_TRUE(inColumn(0.6, mid + quarter, wave->Background()));
  EXPECT_FALSE(inColumn(0.6, mid + quarter, wave->WaveColor()));
  // The marker's line, and the background beside it.
  EXPECT_TRUE(near(frame.At({40 + wave->XOf(0.75), mid + quarter}), colour(wave->MarkerColor())));
  EXPECT_TRUE(
      near(frame.At({40 + wave->XOf(0.75) + 12, mid + quarter}), colour(wave->Background())));
}

// Killed while recording: the sound committed a second ago and every marker made are there.
TEST(Recording, AfterASigkillTheFileAndTheMarkersStillRead) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    RecordingRun run(dir.Path());
    run.recorder().ClickedRec();
    run.itc().ClickedStart();
    int words = 0;
    for (int i = 0; i < 60 * 120 && words < 2; ++i) words += run.Step() ? 1 : 0;
    const std::uint64_t captured = run.microphone.ring ? run.microphone.ring->Written() : 0;
    std::uint64_t report[2] = {captured, static_cast<std::uint64_t>(words)};
    // Then the capture goes on in real time until the end. The parent is told once the
    // file's header (brought up to date once a second) holds what the words saw captured,
    // however long a busy machine makes that take.
    SndfileRecordings files(dir.Path());
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    bool told = false;
    for (;;) {
      run.Step();
      std::this_thread::sleep_for(16ms);
      if (told) continue;
      const std::vector<std::string> names = files.List();
      std::optional<Recording> r = names.size() == 1 ? files.Read(names[0]) : std::nullopt;
      if ((r && r->frames >= captured) || std::chrono::steady_clock::now() > giveUp) {
        told = write(ready[1], report, sizeof report) == sizeof report;
      }
    }
  }
  close(ready[1]);
  std::uint64_t report[2] = {0, 0};
  const bool got = read(ready[0], report, sizeof report) == sizeof report;
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(ready[0]);
  ASSERT_TRUE(got) << "the child never got that far";
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(report[1], 2u);

  SndfileRecordings files(dir.Path());
  ASSERT_EQ(files.List().size(), 1u);
  std::optional<Recording> r = files.Read(files.List()[0]);
  ASSERT_TRUE(r) << "the killed recording does not open";
  const std::vector<float> mono = Samples(*r);
  EXPECT_GE(mono.size(), report[0]) << "committed sound is missing";
  // The markers file is whole JSON with both words.
  std::ifstream in(MarkersFileFor(dir.Path() / files.List()[0]));
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  ASSERT_FALSE(doc.is_discarded());
  ASSERT_EQ(doc["markers"].size(), 2u);
  EXPECT_EQ(r->markers.size(), 2u);
  for (const RecordingMarker& m : r->markers) EXPECT_LT(m.frame, mono.size());
}

// The real capture path: SDL's disk driver reads a test tone as the microphone.
TEST(Recording, TheTestToneIsInTheFileAtItsLevel) {
  constexpr double kToneHz = 440;
  constexpr float kAmplitude = 0.5f;
  SavedEnvironment env{"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN",
                       "SDL_DISKAUDIODELAY"};
  TempDir dir;
  const auto in = dir.Path() / "capture.raw";
  {
    std::ofstream out(in, std::ios::binary);
    for (int f = 0; f < AudioClip::kRate * 6; ++f) {
      float v = kAmplitude *
                static_cast<float>(std::sin(2 * std::numbers::pi * kToneHz * f / AudioClip::kRate));
      out.write(reinterpret_cast<const char*>(&v), sizeof v);
    }
  }
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (dir.Path() / "output.raw").c_str(), 1);
  setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
  unsetenv("SDL_DISKAUDIODELAY");
  const auto folder = dir.Path() / "recordings";
  {
    AudioMixerCore mixer;
    SdlAudioDevice device(mixer);
    ASSERT_TRUE(device.Open());
    SdlMicrophone microphone;
    ASSERT_EQ(microphone.Devices().size(), 1u);
    SndfileRecordings recordings(folder);
    FixedWallClock clock(LocalDateTime{2026, 12, 24, 2, 0, 0});
    SeededRandom random(7);
    Services services = ServicesWith(clock, random, microphone, recordings);
    services.audio = &mixer;
    Runtime runtime(services);
    FrameDriver driver(runtime);
    Scene& scene = StartOfflineMainScene(runtime, driver);
    scene.FindComponent<Recorder>()->ClickedRec();
    runtime.SetTimeScale(30);  // through the power-on quickly
    Receiver(scene).ClickedStart();
    while (!Receiver(scene).isStarted) driver.Step();
    runtime.SetTimeScale(1);
    for (int i = 0; i < 60; ++i) {  // about a second while the devices run in real time
      driver.Step();
      std::this_thread::sleep_for(16ms);
    }
    ASSERT_TRUE(scene.FindComponent<Recorder>()->Recording());
    Receiver(scene).ClickedStart();
    driver.Step();
  }
  SndfileRecordings files(folder);
  std::optional<Recording> r = files.Read(files.List().at(0));
  ASSERT_TRUE(r);
  const std::vector<float> mono = Samples(*r);
  std::size_t first = 0;
  while (first < mono.size() && std::fabs(mono[first]) < 1e-3f) ++first;
  const std::size_t n = AudioClip::kRate / 10;
  ASSERT_LT(first + n, mono.size()) << "the tone never came through";
  double sum = 0;
  int crossings = 0;
  for (std::size_t i = first; i < first + n; ++i) {
    sum += double(mono[i]) * mono[i];
    if (i > first && (mono[i - 1] < 0) != (mono[i] < 0)) ++crossings;
  }
  EXPECT_NEAR(std::sqrt(sum / n), kAmplitude / std::numbers::sqrt2, 0.02);
  EXPECT_NEAR(crossings, 2 * kToneHz / 10, 4);
  EXPECT_GT(mono.size(), AudioClip::kRate / 2u) << "about a second was recorded";
}

}  // namespace
}  // namespace keldrim::test

namespace keldrim::test {
namespace {

// Without a thread (a browser build without threads), the owner's frames move the pump:
// the file holds every captured frame, its markers, and is complete after Finish.
TEST(RecordingPump, InlineTheFramesWriteTheFileWhole) {
  TempDir dir;
  SndfileRecordings files(dir.Path());
  auto ring = std::make_shared<CaptureRing>(44100);
  RecordingPump pump([&files] { return files.Create("inline", 44100); }, 44100,
                     RecordingPump::Mode::Inline);
  pump.Attach(ring);
  std::vector<float> block(735);
  for (int frame = 0; frame < 120; ++frame) {
    for (std::size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<float>((frame * block.size() + i) % 100) / 200.0f;
    ring->Write(block.data(), block.size());
    if (frame == 60) pump.Mark("middle");
    pump.Step();
  }
  EXPECT_FALSE(pump.Done());
  pump.Finish();
  for (int frame = 0; frame < 3 && !pump.Done(); ++frame) pump.Step();
  ASSERT_TRUE(pump.Done());
  EXPECT_FALSE(pump.Failed());
  std::optional<Recording> r = files.Read(files.List().at(0));
  ASSERT_TRUE(r);
  const std::vector<float> mono = Samples(*r);
  ASSERT_EQ(mono.size(), 120u * block.size());
  EXPECT_NEAR(mono[12345], static_cast<float>(12345 % 100) / 200.0f, 1e-4);
  ASSERT_EQ(r->markers.size(), 1u);
  EXPECT_EQ(r->markers[0].word, "middle");
  EXPECT_EQ(r->markers[0].frame, 61u * block.size());
}

}  // namespace
}  // namespace keldrim::test
