// WAV bodies: what the device voice writes, what espeak-ng's own command line writes, and
// broken ones; and the speech decoder that tells them from MPEG.
#include "platform/local/wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/local/wav_or_mpeg_decoder.h"
#include "platform/mpg123/mpg123_decoder.h"
#include "platform/services/log.h"
#include "tests/web_audio/tts_server_fixture.h"

namespace keldrim::test {
namespace {

// The span only points into the string, so the string must outlive it. A temporary passed inline,
// as in `DecodeWav(Bytes(With(...)))`, lives until the whole expression ends, which covers the
// decode.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Samples are interleaved, and the integer division `i / channels` gives both channels of a frame
// the same value: in stereo, samples 2 and 3 both hold the sine of 0.05.
std::vector<std::int16_t> Tone(std::size_t frames, int channels) {
  std::vector<std::int16_t> v(frames * channels);
  for (std::size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<std::int16_t>(12000 * std::sin(0.05 * static_cast<double>(i / channels)));
  return v;
}

TEST(Wav, WrittenBodyReadsBackAtTheMixerRate) {
  struct Case {
    int rate, channels;
  };
  for (Case c : {Case{22050, 1}, Case{44100, 2}, Case{44100, 1}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch");
    const std::vector<std::int16_t> pcm = Tone(4410, c.channels);
    const std::string wav = EncodeWav(pcm, c.rate, c.channels);
    EXPECT_TRUE(LooksLikeWav(Bytes(wav)));
    ClipPtr clip = DecodeWav(Bytes(wav));
    ASSERT_TRUE(clip);
    // Output frames per input frame. At 22050 Hz this is 2, so mono input frame 97 is looked up at
    // samples 388 and 389; the frames filled in between are not compared.
    const std::size_t step = static_cast<std::size_t>(AudioClip::kRate / c.rate);
    // The tolerance is one input frame, which leaves the decoder free in how it ends the last
    // stretch.
    EXPECT_NEAR(clip->Seconds(), 4410.0 / c.rate, 1.0 / c.rate);
    // Every input frame lands on an output frame unchanged; mono on both channels.
    for (std::size_t f = 0; f < 4410; f += 97) {
      for (int ch = 0; ch < 2; ++ch) {
        float want = pcm[f * c.channels + (c.channels == 2 ? ch : 0)] / 32768.0f;
        ASSERT_FLOAT_EQ(clip->samples[f * step * 2 + ch], want) << f;
      }
    }
  }
}

TEST(Wav, FileOfEspeakNgsOwnCommandLineReads) {
  TempDir dir;
  const auto text = dir.Path() / "w.txt";
  const auto file = dir.Path() / "w.wav";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the other process opens it.
  std::ofstream(text) << "investigation";
  ASSERT_EQ(RunProcess({"espeak-ng", "-w", file.string(), "-f", text.string()}), 0);
  std::vector<std::uint8_t> bytes = ReadFileBytes(file);
  ClipPtr clip = DecodeWav(bytes);
  ASSERT_TRUE(clip);
  // 16-bit mono at 22050 Hz behind a 44-byte header, doubled in rate.
  EXPECT_NEAR(clip->Seconds(), (bytes.size() - 44) / 2 / 22050.0, 0.001);
}

// Little-endian field writes into a copy of a good body.
std::string With(std::string wav, std::size_t at, std::uint32_t value, int bytes) {
  // Nothing checks the range, so `at + bytes` must not pass the end of the body. The tightest use
  // patches bytes 40 to 43 of a body cut to 44.
  for (int i = 0; i < bytes; ++i) wav[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return wav;
}

TEST(Wav, BrokenBodiesGiveNoSoundAndAWarning) {
  const std::string good = EncodeWav(Tone(2205, 1), 22050, 1);
  struct Case {
    const char* what;
    std::string body;
  };
  // Offsets are those of the plain 44-byte header: format chunk size at 16, format tag at 20,
  // channels at 22, rate at 24, bits per sample at 34, data size at 40. Cutting at 36 ends the
  // body just before the data chunk. The last case is well formed up to its data but holds only 4
  // bytes, two mono samples, and must still be refused.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"header only", good.substr(0, 12)},
      {"cut inside the format chunk", good.substr(0, 30)},
      {"no data chunk", good.substr(0, 36)},
      {"empty data chunk", With(good.substr(0, 44), 40, 0, 4)},
      {"8-bit samples", With(good, 34, 8, 2)},
      {"A-law", With(good, 20, 6, 2)},
      {"three channels", With(good, 22, 3, 2)},
      {"no rate", With(good, 24, 0, 4)},
      {"format chunk longer than the file", With(good, 16, 0xFFFFFF, 4)},
      {"a sample or two", good.substr(0, 48)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each body, so one that warns twice cannot make up for one that stays
    // silent.
    LogCapture log;
    EXPECT_FALSE(DecodeWav(Bytes(c.body)));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
  }
}

TEST(Wav, DataSizeBeyondTheBodyKeepsWhatArrived) {
  const std::string good = EncodeWav(Tone(2205, 1), 22050, 1);
  // The claimed size is the largest a 32-bit field can hold; adding the 44 header bytes in 32 bits
  // would wrap round to 43. The clip must come from the bytes present: 2205 frames at 22050 Hz, or
  // 0.1 s.
  ClipPtr clip = DecodeWav(Bytes(With(good, 40, 0xFFFFFFFF, 4)));
  ASSERT_TRUE(clip);
  EXPECT_NEAR(clip->Seconds(), 0.1, 0.001);
}

TEST(Wav, FloatSamplesAreKeptWithinRange) {
  std::string wav = EncodeWav(Tone(441, 2), 44100, 2);  // a 16-bit body made float below
  wav = With(wav, 20, 3, 2);                            // IEEE float
  wav = With(wav, 34, 32, 2);                           // 32 bits
  wav = With(wav, 32, 8, 2);                            // block align
  const float values[] = {0.5f, -2.0f, std::numeric_limits<float>::quiet_NaN(), 1.5f};
  // One copy of `values` is 16 bytes, or two stereo frames of 8 bytes, so 1000 copies make the
  // 2000 frames expected below.
  std::string data(sizeof values * 1000, '\0');
  for (int i = 0; i < 1000; ++i)
    std::memcpy(data.data() + i * sizeof values, values, sizeof values);
  // The size field has to follow the new data. Left alone it would still say 1764 bytes, the 441
  // stereo frames of 16-bit sound, and the clip would be cut to 220 frames.
  wav = With(wav.substr(0, 44) + data, 40, static_cast<std::uint32_t>(data.size()), 4);
  ClipPtr clip = DecodeWav(Bytes(wav));
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->Frames(), 2000u);
  EXPECT_EQ(clip->samples[0], 0.5f);
  // Values beyond full scale stop at the nearest limit, while NaN becomes silence. NaN needs its
  // own case because each ordered comparison with it is false.
  EXPECT_EQ(clip->samples[1], -1.0f);
  EXPECT_EQ(clip->samples[2], 0.0f);
  EXPECT_EQ(clip->samples[3], 1.0f);
}

TEST(WavOrMpegDecoder, TellsWavFromMpeg) {
  Mpg123Decoder mpeg;
  // The same `mpeg` object is used directly further down, so the results can be compared sample by
  // sample.
  WavOrMpegDecoder decoder(&mpeg);
  const std::string wav = EncodeWav(Tone(22050, 1), 22050, 1);
  ClipPtr fromWav = decoder.DecodeMpeg(Bytes(wav));
  ASSERT_TRUE(fromWav);
  EXPECT_EQ(fromWav->samples, DecodeWav(Bytes(wav))->samples);

  const std::vector<std::uint8_t> mp3 = MakeSpokenMp3("hello");
  ClipPtr fromMp3 = decoder.DecodeMpeg(mp3);
  ASSERT_TRUE(fromMp3);
  EXPECT_EQ(fromMp3->samples, mpeg.DecodeMpeg(mp3)->samples);

  LogCapture log;
  EXPECT_FALSE(decoder.DecodeMpeg(Bytes(std::string(4000, 'x'))));
  // With no MPEG decoder behind it, MPEG input gives an empty clip, and WAV input still decodes.
  WavOrMpegDecoder wavOnly(nullptr);
  EXPECT_FALSE(wavOnly.DecodeMpeg(mp3));
  EXPECT_TRUE(wavOnly.DecodeMpeg(Bytes(wav)));
}

}  // namespace
}  // namespace keldrim::test
