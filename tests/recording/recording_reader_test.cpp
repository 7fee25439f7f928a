// Recordings as read from the folder: crafted files that must be refused or read only as far
// as they hold (a FLAC stream claiming 2^36 frames, lying and truncated headers, other
// formats, a FIFO), a recording read while it is still being written, and the main scene's
// LAST RECORDING on such files.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/recording_view.h"
#include "platform/elements/label.h"
#include "platform/local/audio_mixer_core.h"
#include "platform/local/recording_stream.h"
#include "platform/runtime/runtime.h"
#include "platform/services/culture.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "platform/sndfile/recording_folder.h"
#include "platform/sndfile/recording_reader.h"
#include "platform/sndfile/sndfile_recordings.h"
#include "tests/app/main_scene_rig.h"
#include "tests/app/offline_main_scene.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

namespace fs = std::filesystem;

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}

struct Format {
  std::uint16_t tag = 1, channels = 1;
  std::uint32_t rate = 44100;
  std::uint16_t bits = 16;
};

// A WAV file whose header claims `claimed` bytes of sound and that holds `frames` frames of
// the rising sample n.
std::string Wav(std::uint32_t claimed, std::uint32_t frames, Format f = {}) {
  std::string out = "RIFF";
  Put32(out, 36 + claimed);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, f.tag);
  Put16(out, f.channels);
  Put32(out, f.rate);
  Put32(out, f.rate * f.channels * f.bits / 8);
  Put16(out, static_cast<std::uint16_t>(f.channels * f.bits / 8));
  Put16(out, f.bits);
  out += "data";
  Put32(out, claimed);
  for (std::uint32_t n = 0; n < frames; ++n) Put16(out, static_cast<std::uint16_t>(n));
  return out;
}

// A real FLAC stream of a few frames whose STREAMINFO claims 2^36 - 1 frames.
std::string HugeFlac(const fs::path& scratch) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(scratch.c_str(), SFM_WRITE, &info);
  if (!f) return {};
  std::vector<short> sound(4410, 1000);
  sf_writef_short(f, sound.data(), static_cast<sf_count_t>(sound.size()));
  sf_close(f);
  std::ifstream in(scratch, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // "fLaC", a block header, then STREAMINFO: the total's 36 bits end at its 18th byte.
  if (bytes.size() < 26 || bytes.compare(0, 4, "fLaC") != 0) return {};
  bytes[21] = static_cast<char>(bytes[21] | 0x0f);
  for (int i = 22; i < 26; ++i) bytes[i] = static_cast<char>(0xff);
  return bytes;
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

bool Logged(const LogCapture& log, const std::string& part) {
  for (const auto& e : log.Entries())
    if (e.level == LogLevel::Warning && e.text.find(part) != std::string::npos) return true;
  return false;
}

TEST(RecordingReader, RefusesWhatTheRecorderDoesNotWriteAndReadsOthersOnlyAsFarAsTheyHold) {
  TempDir dir;
  const std::string flac = HugeFlac(dir.Path() / "scratch.flac");
  ASSERT_FALSE(flac.empty());
  std::string noSound = Wav(0, 0).substr(0, 36);  // a format and no sound chunk
  std::string skipper = Wav(0, 0).substr(0, 36) + "junk";
  Put32(skipper, 0xfffffff0u);  // a chunk that reaches far past the end
  struct Case {
    const char* name;
    std::string bytes;
    std::int64_t frames;  // -1: refused
    const char* why;      // in the warning
  } cases[] = {
      {"FLAC claiming 2^36 frames", flac, -1, "not a WAV file"},
      {"empty", "", -1, "not a WAV file"},
      {"cut in the header", Wav(200, 100).substr(0, 30), -1, "format is cut short"},
      {"no sound chunk", noSound, -1, "no sound in it"},
      {"a chunk past the end", skipper, -1, "no sound in it"},
      {"48000 Hz", Wav(200, 100, {1, 1, 48000, 16}), -1, "48000 Hz"},
      {"stereo", Wav(400, 200, {1, 2, 44100, 16}), -1, "2 channels"},
      {"8-bit", Wav(100, 50, {1, 1, 44100, 8}), -1, "8-bit"},
      {"float", Wav(400, 200, {3, 1, 44100, 32}), -1, "format 3"},
      {"whole", Wav(200, 100), 100, nullptr},
      {"header claims 4 GB", Wav(0xfffffffeu, 100), 100, "less sound than its header says"},
      {"truncated", Wav(200, 100).substr(0, 44 + 120), 60, "less sound than its header says"},
      {"odd byte at the end", Wav(201, 100) + "x", 100, nullptr},
      {"cut off before its first header update", Wav(0, 70), 70, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.Path() / "recording-x.wav";
    WriteFile(file, c.bytes);
    LogCapture log;
    std::optional<Recording> r = ReadRecording(dir.Path(), "recording-x.wav");
    if (c.frames < 0) {
      EXPECT_FALSE(r);
    } else {
      ASSERT_TRUE(r);
      EXPECT_EQ(r->frames, static_cast<std::uint64_t>(c.frames));
      EXPECT_EQ(r->rate, 44100);
      // Reading past the end gives nothing, reading across it what there is.
      std::vector<float> mono(r->frames + 10, 9.0f);
      EXPECT_EQ(r->sound->Read(0, mono.data(), mono.size()), r->frames);
      EXPECT_EQ(r->sound->Read(r->frames, mono.data(), 4), 0u);
      for (std::size_t n = 0; n < r->frames; ++n)
        ASSERT_FLOAT_EQ(mono[n], static_cast<float>(n) / 32768) << n;
    }
    if (c.why) {
      EXPECT_TRUE(Logged(log, c.why)) << (log.Entries().empty() ? "" : log.Entries()[0].text);
    } else {
      EXPECT_TRUE(log.Entries().empty());
    }
  }
}

TEST(RecordingReader, OpensRegularFilesOnlyAndNeverBlocksOnAFifo) {
  TempDir dir;
  WriteFile(dir.Path() / "recording-a.wav", Wav(20, 10));
  ASSERT_EQ(mkfifo((dir.Path() / "recording-b.wav").c_str(), 0600), 0);
  fs::create_directory(dir.Path() / "recording-c.wav");
  EXPECT_EQ(ListRecordings(dir.Path()), std::vector<std::string>{"recording-a.wav"});
  LogCapture log;
  // Asked for anyway (a FIFO swapped in after the listing), it is refused at once.
  EXPECT_FALSE(ReadRecording(dir.Path(), "recording-b.wav"));
  EXPECT_TRUE(Logged(log, "not a regular file"));
  EXPECT_FALSE(ReadRecording(dir.Path(), "recording-c.wav"));
  // Names that leave the folder are no recordings' names.
  WriteFile(dir.Path() / "outside.wav", Wav(20, 10));
  fs::create_directory(dir.Path() / "sub");
  EXPECT_FALSE(ReadRecording(dir.Path() / "sub", "../outside.wav"));
  EXPECT_TRUE(Logged(log, "is not a recording's name"));
  // A FIFO, garbage or an oversized file in place of the markers: the sound reads, no markers.
  const fs::path markers = MarkersFileFor(dir.Path() / "recording-a.wav");
  ASSERT_EQ(mkfifo(markers.c_str(), 0600), 0);
  std::optional<Recording> r = ReadRecording(dir.Path(), "recording-a.wav");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->frames, 10u);
  EXPECT_TRUE(r->markers.empty());
  fs::remove(markers);
  for (const std::string& text :
       {std::string("{\"markers\": [1, 2"), std::string("[]"), std::string("{\"markers\": {}}")}) {
    WriteFile(markers, text);
    log.Clear();
    r = ReadRecording(dir.Path(), "recording-a.wav");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->markers.empty());
    EXPECT_TRUE(Logged(log, "is not a markers file")) << text;
  }
  WriteFile(markers, "");
  fs::resize_file(markers, kMaxMarkersBytes + 1);
  log.Clear();
  r = ReadRecording(dir.Path(), "recording-a.wav");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->markers.empty());
  EXPECT_TRUE(Logged(log, "MB; no markers shown"));
  // Markers of the wrong kind are passed over, the rest kept; an overlong word is cut at a
  // character's start.
  const std::string longWord = std::string(63, 'w') + "\u00e9" + std::string(100, 'x');
  WriteFile(markers, R"({"markers": [{"word": "a", "sample": 4}, {"word": "b", "sample": -1},)"
                     R"( {"word": 7, "sample": 8}, "x", {"word": "c"}, {"word": ")" +
                         longWord + R"(", "sample": 9}]})");
  r = ReadRecording(dir.Path(), "recording-a.wav");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->markers.size(), 3u);
  EXPECT_EQ(r->markers[0].word, "a");
  EXPECT_EQ(r->markers[1].word, "");
  EXPECT_EQ(r->markers[1].frame, 8u);
  EXPECT_EQ(r->markers[2].word, std::string(63, 'w'));
}

TEST(RecordingReader, ARecordingStillBeingWrittenReadsToItsLastCommitAndGrows) {
  TempDir dir;
  SndfileRecordings files(dir.Path());
  std::unique_ptr<AudioFileWriter> w = files.Create("recording-live", 44100);
  ASSERT_TRUE(w);
  std::vector<float> sound(44100, 0.25f);
  ASSERT_TRUE(w->Write(sound.data(), sound.size()));
  w->Commit();
  w->AddMarker({"first", 0.5, 22050});
  std::optional<Recording> r = files.Read("recording-live.wav");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->frames, 44100u);
  ASSERT_EQ(r->markers.size(), 1u);
  EXPECT_EQ(r->markers[0].word, "first");
  std::fill(sound.begin(), sound.end(), -0.5f);
  ASSERT_TRUE(w->Write(sound.data(), sound.size()));
  w->Commit();
  EXPECT_EQ(r->sound->Refresh(), 88200u) << "the open recording follows the file";
  float last = 0;
  ASSERT_EQ(r->sound->Read(88199, &last, 1), 1u);
  EXPECT_FLOAT_EQ(last, -0.5f);
  w->Close();  // cue chunks after the sound are not sound
  EXPECT_EQ(r->sound->Refresh(), 88200u);
  EXPECT_EQ(files.Read("recording-live.wav")->frames, 88200u);
}

// A word played from a recording still being written goes on into what was written after it
// started, and ends where the file ends.
TEST(RecordingStreamTest, FollowsARecordingThatGrowsAndEndsWithTheFile) {
  TempDir dir;
  SndfileRecordings files(dir.Path());
  std::unique_ptr<AudioFileWriter> w = files.Create("recording-live", 44100);
  ASSERT_TRUE(w);
  std::vector<float> second(44100, 0.25f);
  ASSERT_TRUE(w->Write(second.data(), second.size()));
  w->Commit();
  std::optional<Recording> r = files.Read("recording-live.wav");
  ASSERT_TRUE(r);
  AudioMixerCore mixer;
  const SourceId source = mixer.CreateSource();
  ClipPtr clip = RecordingStream::Clip(r->sound, 44000);
  mixer.Play(source, clip, false);
  // Nothing is taken from the ring until the file has grown: the stream cannot end before.
  std::fill(second.begin(), second.end(), -0.5f);
  ASSERT_TRUE(w->Write(second.data(), second.size()));
  w->Commit();
  std::vector<float> block(256 * AudioClip::kChannels);
  mixer.Render(block.data(), 256);
  EXPECT_FLOAT_EQ(block[0], 0.25f) << "the first block was read before it was played";
  const auto& stream = static_cast<const RecordingStream&>(*clip->stream);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (mixer.IsPlaying(source) && std::chrono::steady_clock::now() < deadline) {
    mixer.Render(block.data(), 256);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_FALSE(mixer.IsPlaying(source));
  EXPECT_EQ(stream.Played(), 100u + 44100u);
  // From past the end: nothing plays.
  ClipPtr past = RecordingStream::Clip(r->sound, 10 * 44100);
  mixer.Play(source, past, false);
  while (mixer.IsPlaying(source) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  EXPECT_FALSE(mixer.IsPlaying(source));
  EXPECT_EQ(static_cast<const RecordingStream&>(*past->stream).Played(), 0u);
  w->Close();
}

// LAST RECORDING on crafted files: the view says so, the app goes on.
TEST(RecordingReader, LastRecordingOnACraftedFileSaysSoAndTheAppGoesOn) {
  TempDir dir;
  SndfileRecordings recordings(dir.Path());
  FixedWallClock clock(LocalDateTime{2026, 12, 24, 1, 30, 0});
  SeededRandom random(5);
  Services services;
  services.clock = &clock;
  services.random = &random;
  services.recordings = &recordings;
  Runtime runtime(services);
  FrameDriver driver(runtime);
  Element& device = Named(StartOfflineMainScene(runtime, driver), "Device");
  const std::string flac = HugeFlac(dir.Path() / "scratch.flac");
  fs::remove(dir.Path() / "scratch.flac");
  WriteFile(dir.Path() / "recording-2026-12-24-013000.wav", flac);
  LogCapture log;
  EXPECT_FALSE(ShowLastRecording(device));
  auto& info = static_cast<Label&>(Named(*runtime.CurrentScene(), "recordingInfo"));
  EXPECT_EQ(info.Text(), "This recording cannot be read: not a WAV file");
  EXPECT_TRUE(Logged(log, "not a WAV file"));
  for (int i = 0; i < 10; ++i) driver.Step();
  // A FIFO newer than every recording is not one: the newest file is opened.
  fs::remove(dir.Path() / "recording-2026-12-24-013000.wav");
  WriteFile(dir.Path() / "recording-2026-12-24-013000.wav", Wav(8820, 4410));
  ASSERT_EQ(mkfifo((dir.Path() / "recording-2026-12-24-013100.wav").c_str(), 0600), 0);
  EXPECT_TRUE(ShowLastRecording(device));
  WaitForRecordingWave(device);
  driver.Step();
  EXPECT_EQ(info.Text(), "0:00   0 words   press a word to play");
}

}  // namespace
}  // namespace keldrim::test
