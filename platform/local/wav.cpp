/*
 * Turns WAV bytes into a mixer clip, and samples into WAV bytes. DecodeWav walks the chunks up to
 * the sample data, checks the format, converts the samples to floats from -1 to 1 and lets
 * AppendAtMixerRate bring them to the mixer's rate. Its refusals go through NoSound, which logs
 * the reason and gives null. EncodeWav writes only the plain 16-bit form.
 */
#include "platform/local/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/local/pcm_convert.h"
#include "platform/services/log.h"

namespace keldrim {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// WAV numbers are little-endian; putting them together byte by byte works on any host and at any
// alignment. The caller makes sure that four bytes are there.
std::uint32_t Read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

ClipPtr NoSound(const std::string& why) {
  Log::Warning("audio: WAV body " + why + "; no sound");
  return nullptr;
}

}  // namespace

bool LooksLikeWav(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
         std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

std::string EncodeWav(std::span<const std::int16_t> samples, int rate, int channels) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // This size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the format chunk and 8
  // for the data header make 36. With 100 mono samples it is 236, in a file of 244 bytes.
  Put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, kFormatPcm);
  Put16(out, static_cast<std::uint16_t>(channels));
  Put32(out, static_cast<std::uint32_t>(rate));
  Put32(out, static_cast<std::uint32_t>(rate * channels * 2));
  Put16(out, static_cast<std::uint16_t>(channels * 2));
  Put16(out, 16);
  out += "data";
  Put32(out, dataBytes);
  for (std::int16_t s : samples) Put16(out, static_cast<std::uint16_t>(s));
  return out;
}

ClipPtr DecodeWav(std::span<const std::uint8_t> bytes) {
  if (!LooksLikeWav(bytes)) return NoSound("without a RIFF/WAVE header");
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  bool haveFormat = false;
  std::span<const std::uint8_t> data;
  // Chunks follow the 12-byte header; each is padded to an even length.
  std::size_t pos = 12;
  // A whole chunk header must be left, or avail below would wrap round to a huge number.
  while (pos + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + pos;
    const std::size_t size = Read32(chunk + 4);
    const std::size_t avail = bytes.size() - pos - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > avail) return NoSound("with a broken format chunk");
      format = Read16(chunk + 8);
      channels = Read16(chunk + 10);
      rate = Read32(chunk + 12);
      bits = Read16(chunk + 22);
      // The extensible form keeps the real format code 24 bytes into the chunk body, so 26 bytes
      // are needed to read it.
      if (format == kFormatExtensible && size >= 26) format = Read16(chunk + 32);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // A stream cut short (or a writer that never filled in the size) keeps what is there.
      data = bytes.subspan(pos + 8, std::min(size, avail));
      // The walk ends at the first data chunk: a format chunk behind it is not seen, and the body
      // is refused.
      break;
    }
    if (size > avail) break;
    // Counts the padding byte: a chunk of 5 bytes at 12 takes 8 + 5 + 1, so the next starts at 26.
    pos += 8 + size + (size & 1);
  }
  if (!haveFormat) return NoSound("without a format chunk");
  const bool pcm16 = format == kFormatPcm && bits == 16;
  const bool float32 = format == kFormatFloat && bits == 32;
  if (!pcm16 && !float32)
    return NoSound("in format " + std::to_string(format) + " with " + std::to_string(bits) +
                   "-bit samples");
  if (channels != 1 && channels != 2) return NoSound(std::to_string(channels) + " channels");
  if (rate < 1000 || rate > 384000) return NoSound("at " + std::to_string(rate) + " Hz");

  const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
  // Whole frames only: 10 bytes of 16-bit stereo give 2 frames, and the last 2 bytes are dropped.
  std::size_t frames = data.size() / frameBytes;
  frames = std::min(frames, static_cast<std::size_t>(kMaxWavSeconds * rate));
  std::vector<float> native(frames * channels);
  for (std::size_t i = 0; i < native.size(); ++i) {
    const std::uint8_t* p = data.data() + i * (bits / 8);
    if (pcm16) {
      native[i] = static_cast<float>(static_cast<std::int16_t>(Read16(p))) / 32768.0f;
    } else {
      float v;
      std::uint32_t raw = Read32(p);
      std::memcpy(&v, &raw, sizeof v);
      // A NaN or an infinity becomes silence, as it would spoil any sum it entered during
      // conversion or mixing.
      native[i] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    }
  }
  auto clip = std::make_shared<AudioClip>();
  clip->samples.reserve(FramesAtMixerRate(rate, frames) * AudioClip::kChannels);
  AppendAtMixerRate(native.data(), frames, rate, channels, clip->samples);
  if (clip->Seconds() < kMinClipSeconds) return NoSound("holding no sound");
  return clip;
}

}  // namespace keldrim
