/*
 * Opens a recording without libsndfile and hands out its samples as floats. OpenRecording opens
 * the path, FindSound walks the chunks to check the format and find the data, and a WavSound then
 * keeps the descriptor and reads blocks on request. The markers come from the JSON file beside the
 * recording; trouble there costs the markers, not the recording. The descriptor has one owner at a
 * time: OpenRecordingSound takes it over, then the WavSound closes it.
 */
#include "platform/sndfile/recording_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/services/log.h"
#include "platform/sndfile/recording_folder.h"

namespace keldrim {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::uint16_t kFormatPcm = 1;
// Chunks looked at before the sound's; the recorder writes two.
constexpr int kMaxChunks = 64;

std::uint32_t Le32(const unsigned char* p) {
  // Each byte is widened before its shift: as a promoted int, a top byte of 0x80 or more would
  // reach the sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Reads exactly `size` bytes at `at`; false on a short read or an error.
bool ReadAt(int fd, std::uint64_t at, void* out, std::size_t size) {
  auto* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    at += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::uint64_t FileSize(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Reads go through pread, which leaves the file position alone, so Read and Refresh share fd_
// without a lock; the state they change is atomic.
class WavSound final : public RecordingSound {
 public:
  WavSound(int fd, std::uint64_t sizeAt, std::uint64_t dataAt)
      : fd_(fd), sizeAt_(sizeAt), dataAt_(dataAt) {
    Refresh();
  }
  ~WavSound() override { ::close(fd_); }
  WavSound(const WavSound&) = delete;
  WavSound& operator=(const WavSound&) = delete;

  std::uint64_t Frames() const override { return frames_.load(std::memory_order_acquire); }

  std::uint64_t Refresh() override {
    unsigned char size[4];
    std::uint64_t claimed = ReadAt(fd_, sizeAt_, size, 4) ? Le32(size) : 0;
    const std::uint64_t file = FileSize(fd_);
    const std::uint64_t held = file > dataAt_ ? file - dataAt_ : 0;
    // A recording cut off before its header was first brought up to date says 0.
    if (claimed == 0) claimed = held;
    short_.store(claimed > held, std::memory_order_relaxed);
    // The smaller one wins: with 1000 bytes claimed and 600 held this gives 300 frames and short_
    // is true; with 1000 claimed and 1064 held, the 64 bytes of chunks after the data are not
    // taken for sound.
    const std::uint64_t frames = std::min(claimed, held) / 2;
    frames_.store(frames, std::memory_order_release);
    return frames;
  }

  // True when the header claimed more sound than the file holds at the last Refresh.
  bool Short() const { return short_.load(std::memory_order_relaxed); }

  std::size_t Read(std::uint64_t from, float* out, std::size_t count) override {
    // One count bounds the whole call even if Refresh changes it meanwhile, and the check below
    // keeps the subtraction after it from wrapping.
    const std::uint64_t frames = Frames();
    if (from >= frames) return 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, frames - from));
    std::array<unsigned char, 8192> block;
    std::size_t done = 0;
    while (done < count) {
      // The block takes 4096 frames, so 10000 frames are read as 4096, 4096 and 1808.
      const std::size_t want = std::min(count - done, block.size() / 2);
      const std::uint64_t at = dataAt_ + (from + done) * 2;
      ssize_t n = ::pread(fd_, block.data(), want * 2, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && !warned_.exchange(true))
        Log::Warning(std::string("recording: cannot read the sound (") + std::strerror(errno) +
                     ")");
      // Fewer than two bytes is no whole sample: an error, the end of the file or an odd last
      // byte. The frames read so far are still returned.
      if (n < 2) break;
      const std::size_t got = static_cast<std::size_t>(n) / 2;
      // Dividing by 32768 maps -32768 to -1.0 and 16384 to 0.5; 32767 stays just below 1.0.
      for (std::size_t i = 0; i < got; ++i)
        out[done + i] =
            static_cast<float>(static_cast<std::int16_t>(Le16(&block[i * 2]))) / 32768.0f;
      done += got;
      if (got < want) break;
    }
    return done;
  }

 private:
  const int fd_;
  const std::uint64_t sizeAt_;  // where the header keeps the sound's size
  const std::uint64_t dataAt_;  // where the sound begins
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<bool> warned_{false};
  std::atomic<bool> short_{false};
};

// The sound's place in a WAV file of the recorder's format; false with `why` otherwise.
bool FindSound(int fd, std::uint64_t* sizeAt, std::uint64_t* dataAt, std::string* why) {
  const std::uint64_t file = FileSize(fd);
  unsigned char head[12];
  if (!ReadAt(fd, 0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    *why = "not a WAV file";
    return false;
  }
  bool format = false;
  // Skips "RIFF", its size and "WAVE"; that size is not checked, so a stale one does not matter.
  std::uint64_t at = 12;
  for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
    unsigned char h[8];
    if (at + 8 > file || !ReadAt(fd, at, h, sizeof h)) break;
    const std::uint32_t size = Le32(h + 4);
    if (std::memcmp(h, "fmt ", 4) == 0) {
      unsigned char f[16];
      if (size < sizeof f || !ReadAt(fd, at + 8, f, sizeof f)) {
        *why = "its format is cut short";
        return false;
      }
      const std::uint16_t tag = Le16(f), channels = Le16(f + 2), align = Le16(f + 12),
                          bits = Le16(f + 14);
      const std::uint32_t rate = Le32(f + 4);
      if (tag != kFormatPcm || channels != 1 || rate != kRecordingRate || bits != 16 ||
          align != 2) {
        *why = "not 16-bit mono PCM at 44100 Hz (format " + std::to_string(tag) + ", " +
               std::to_string(bits) + "-bit, " + std::to_string(channels) + " channels, " +
               std::to_string(rate) + " Hz)";
        return false;
      }
      format = true;
    } else if (std::memcmp(h, "data", 4) == 0) {
      if (!format) {
        *why = "its sound comes before its format";
        return false;
      }
      *sizeAt = at + 4;
      *dataAt = at + 8;
      return true;
    }
    // Chunks are padded to an even length: size 35 at offset 12 puts the next one at 12 + 8 + 35 +
    // 1 = 56. The sum is 64-bit, so a size near 4 GB cannot wrap round to an earlier chunk.
    at += 8 + static_cast<std::uint64_t>(size) + (size & 1);
  }
  *why = "no sound in it";
  return false;
}

// A marker's word as the view shows it: the receiver's words are short, so a longer one is
// cut (at a character's start) rather than laid out whole on every draw.
std::string ShownWord(const json& word) {
  const std::string& text = word.get_ref<const std::string&>();
  if (text.size() <= kMaxMarkerWordBytes) return text;
  // text[end] is the first byte dropped; while it is a UTF-8 continuation byte the cut moves back.
  // A two-byte character at bytes 63 and 64 moves it from 64 to 63, and 63 bytes are kept.
  std::size_t end = kMaxMarkerWordBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  return text.substr(0, end);
}

std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

}  // namespace

int OpenRegularFile(const fs::path& path, std::string* why) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  // Checks the open descriptor, not the path, so the file cannot be swapped between the check and
  // the use.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = "not a regular file";
    return -1;
  }
  return fd;
}

std::shared_ptr<RecordingSound> OpenRecordingSound(int fd, std::string* why) {
  std::uint64_t sizeAt = 0, dataAt = 0;
  if (!FindSound(fd, &sizeAt, &dataAt, why)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_shared<WavSound>(fd, sizeAt, dataAt);
}

std::optional<std::vector<RecordingMarker>> ParseMarkers(std::string_view text, int rate) {
  const json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("markers") ||
      !doc["markers"].is_array())
    return std::nullopt;
  std::vector<RecordingMarker> markers;
  for (const json& m : doc["markers"]) {
    // A bad entry is skipped and the rest are kept; a sample of -5 or 1.5 is not an unsigned
    // number and is skipped too.
    if (!m.is_object() || !m.contains("sample") || !m["sample"].is_number_unsigned()) continue;
    RecordingMarker marker;
    marker.frame = m["sample"].get<std::uint64_t>();
    // The file's own "time" is not used: frame 66150 at 44100 gives 1.5 seconds.
    marker.seconds = rate > 0 ? static_cast<double>(marker.frame) / rate : 0;
    if (m.contains("word") && m["word"].is_string()) marker.word = ShownWord(m["word"]);
    markers.push_back(std::move(marker));
  }
  return markers;
}

std::vector<RecordingMarker> ReadMarkers(const fs::path& file, int rate) {
  std::error_code ec;
  // No markers file is an ordinary case and gives no warning. symlink_status does not follow
  // links, so a dangling one goes on to fail in the open and is logged.
  if (!fs::exists(fs::symlink_status(file, ec))) return {};
  std::string why;
  const int fd = OpenRegularFile(file, &why);
  if (fd < 0) {
    Log::Warning("recording: cannot read the markers " + Quoted(file) + " (" + why +
                 "); no markers shown");
    return {};
  }
  const std::uint64_t size = FileSize(fd);
  std::string text;
  const bool fits = size <= kMaxMarkersBytes;
  if (fits) {
    text.resize(static_cast<std::size_t>(size));
    // Empty text does not parse, so a short read ends in the warning below that this is not a
    // markers file.
    if (!ReadAt(fd, 0, text.data(), text.size())) text.clear();
  }
  ::close(fd);
  if (!fits) {
    Log::Warning("recording: the markers " + Quoted(file) + " are over " +
                 std::to_string(kMaxMarkersBytes >> 20) + " MB; no markers shown");
    return {};
  }
  std::optional<std::vector<RecordingMarker>> markers = ParseMarkers(text, rate);
  if (!markers) {
    Log::Warning("recording: " + Quoted(file) + " is not a markers file; no markers shown");
    return {};
  }
  return std::move(*markers);
}

std::optional<Recording> OpenRecording(const fs::path& path, std::string* why) {
  std::string reason;
  const int fd = OpenRegularFile(path, &reason);
  std::shared_ptr<RecordingSound> sound = fd >= 0 ? OpenRecordingSound(fd, &reason) : nullptr;
  if (!sound) {
    Log::Warning("recording: cannot read " + Quoted(path) + " (" + reason + ")");
    if (why) *why = std::move(reason);
    return std::nullopt;
  }
  // The cast holds because OpenRecordingSound makes nothing but a WavSound; a change there must
  // change this too.
  if (static_cast<const WavSound&>(*sound).Short())
    Log::Warning("recording: " + Quoted(path) +
                 " holds less sound than its header says; reading what it holds");
  Recording r;
  r.name = path.filename().string();
  r.rate = kRecordingRate;
  r.frames = sound->Frames();
  r.sound = std::move(sound);
  r.markers = ReadMarkers(MarkersFileFor(path), r.rate);
  return r;
}

}  // namespace keldrim
