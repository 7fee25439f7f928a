/*
 * Decodes MP3 bodies made on the spot by espeak-ng and lame and checks the clip's length, level
 * and channel layout, then feeds the decoder cut, padded and soundless input. Expected lengths
 * come from the WAV that espeak-ng writes for the same word, so the two programs must be
 * installed. The MP3 of one word is shared by the whole suite, while the decoder is new for each
 * test.
 */
#include "platform/mpg123/mpg123_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/services/log.h"
#include "tests/web_audio/tts_server_fixture.h"

namespace keldrim::test {
namespace {

// Length of the WAV espeak-ng speaks for `word`: what the MP3 should decode back to.
double SpokenSeconds(const std::string& word) {
  // The length is worked out from the file size alone: 44,144 bytes, for example, leave 44,100
  // bytes of samples, which is 22,050 samples or one second.
  TempDir dir;
  auto text = dir.Path() / "w.txt";
  auto wav = dir.Path() / "w.wav";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // espeak-ng reads it.
  std::ofstream(text) << word;
  // A failed run gives 0, which the callers' length checks then reject.
  if (RunProcess({"espeak-ng", "-w", wav.string(), "-f", text.string()}) != 0) return 0;
  // 16-bit mono at 22050 Hz behind a 44-byte header.
  return static_cast<double>(std::filesystem::file_size(wav) - 44) / 2 / 22050;
}

// The span does not own the bytes: the vector must outlive the decode call. A temporary passed
// within the same expression does.
std::span<const std::uint8_t> Bytes(const std::vector<std::uint8_t>& v) { return v; }

class Mpg123DecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { hello_ = new std::vector<std::uint8_t>(MakeSpokenMp3("hello")); }
  static void TearDownTestSuite() { delete hello_; }
  static const std::vector<std::uint8_t>& Hello() { return *hello_; }
  Mpg123Decoder decoder_;

 private:
  static std::vector<std::uint8_t>* hello_;
};
std::vector<std::uint8_t>* Mpg123DecoderTest::hello_ = nullptr;

TEST_F(Mpg123DecoderTest, SpokenWordDecodesToStereoAt44100OfItsLength) {
  ASSERT_GT(Hello().size(), 1000u) << "espeak-ng + lame made no MP3";
  ClipPtr clip = decoder_.DecodeMpeg(Bytes(Hello()));
  ASSERT_TRUE(clip);
  double expected = SpokenSeconds("hello");
  ASSERT_GT(expected, 0.3);
  // At 22050 Hz and 32 kbit/s the frames are too small for lame's gapless tag, so the
  // encoder's delay and padding (a few frames) stay in; the rate is converted exactly.
  EXPECT_GE(clip->Seconds(), expected - 0.005);
  EXPECT_LE(clip->Seconds(), expected + 0.1);
  EXPECT_EQ(clip->samples.size() % 2, 0u);
  float peak = 0;
  for (std::size_t f = 0; f < clip->Frames(); ++f) {
    float l = clip->samples[2 * f];
    float r = clip->samples[2 * f + 1];
    ASSERT_TRUE(std::isfinite(l) && l >= -1 && l <= 1);
    ASSERT_EQ(l, r) << "mono is copied to both channels";
    peak = std::max(peak, std::fabs(l));
  }
  EXPECT_GT(peak, 0.1f) << "the word is audible";
}

TEST_F(Mpg123DecoderTest, NativeRateBodiesKeepTheirLength) {
  // At 44.1 kHz no rate conversion is needed, and lame's gapless tag trims the padding.
  TempDir dir;
  std::ofstream(dir.Path() / "w.txt") << "receiver";
  auto wav = (dir.Path() / "w.wav").string();
  auto mp3 = (dir.Path() / "w.mp3").string();
  ASSERT_EQ(RunProcess({"espeak-ng", "-w", wav, "-f", (dir.Path() / "w.txt").string()}), 0);
  ASSERT_EQ(RunProcess({"lame", "--quiet", "--resample", "44.1", wav, mp3}), 0);
  ClipPtr clip = decoder_.DecodeMpeg(Bytes(ReadFileBytes(mp3)));
  ASSERT_TRUE(clip);
  // One millisecond is about 44 frames at 44.1 kHz, far less than one MP3 frame of padding.
  EXPECT_NEAR(clip->Seconds(), SpokenSeconds("receiver"), 0.001);
}

TEST_F(Mpg123DecoderTest, TruncatedBodyGivesWhatArrived) {
  std::vector<std::uint8_t> half(Hello().begin(), Hello().begin() + Hello().size() / 2);
  ClipPtr full = decoder_.DecodeMpeg(Bytes(Hello()));
  ClipPtr clip = decoder_.DecodeMpeg(Bytes(half));
  ASSERT_TRUE(full && clip);
  // Half the bytes should give roughly half the sound; the wide bounds leave room for the frame
  // lost at the cut.
  EXPECT_GT(clip->Seconds(), 0.2 * full->Seconds());
  EXPECT_LT(clip->Seconds(), 0.8 * full->Seconds());
}

TEST_F(Mpg123DecoderTest, BodiesWithoutSoundGiveNoClip) {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> random(64 * 1024);
  for (auto& b : random) b = static_cast<std::uint8_t>(rng());
  std::string html = "<html><body><h1>404 Not Found</h1></body></html>";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"html error page", {html.begin(), html.end()}},
      {"random bytes", random},
      {"zeros", std::vector<std::uint8_t>(10000, 0)},
      {"one byte", {0xFF}},
      {"a frame header alone", {Hello().begin(), Hello().begin() + 4}},
      {"less than one frame", {Hello().begin(), Hello().begin() + 60}},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_EQ(decoder_.DecodeMpeg(Bytes(c.bytes)), nullptr) << c.name;
    // An empty body's log is not checked; anything else must leave one warning.
    if (!c.bytes.empty()) {
      EXPECT_EQ(log.Entries().size(), 1u) << c.name;
      // EXPECT does not stop the test, so the index below needs its own guard.
      if (!log.Entries().empty()) {
        EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning) << c.name;
      }
    }
  }
}

TEST_F(Mpg123DecoderTest, GarbageAroundTheAudioIsSkipped) {
  std::vector<std::uint8_t> padded(300, 0x00);
  padded.insert(padded.end(), Hello().begin(), Hello().end());
  padded.insert(padded.end(), 300, 0xAB);
  ClipPtr clip = decoder_.DecodeMpeg(Bytes(padded));
  ClipPtr plain = decoder_.DecodeMpeg(Bytes(Hello()));
  ASSERT_TRUE(clip && plain);
  // The allowance is about two frames: 576 samples at 22050 Hz last 26 ms.
  EXPECT_NEAR(clip->Seconds(), plain->Seconds(), 0.06);
}

}  // namespace
}  // namespace keldrim::test
