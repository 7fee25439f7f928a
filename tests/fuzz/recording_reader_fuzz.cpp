// Any file in the recordings folder, read as a recording and as its markers file: nothing
// crashes, nothing reads out of bounds or allocates by what a header claims, what is read
// stays within what the file holds and within [-1, 1).
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/elements/wave_peaks.h"
#include "platform/sndfile/recording_reader.h"
#include "tests/fuzz/quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  keldrim::fuzz::QuietLog();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto markers = keldrim::ParseMarkers(text, keldrim::kRecordingRate)) {
    for (const keldrim::RecordingMarker& m : *markers)
      if (!std::isfinite(m.seconds)) std::abort();
  }

  // The bytes as a file, read the way the view reads a recording.
  const int fd = memfd_create("recording", MFD_CLOEXEC);
  if (fd < 0) return 0;
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) {
      close(fd);
      return 0;
    }
    done += static_cast<std::size_t>(n);
  }
  std::string why;
  std::shared_ptr<keldrim::RecordingSound> sound = keldrim::OpenRecordingSound(fd, &why);
  if (!sound) return 0;
  const std::uint64_t frames = sound->Frames();
  if (frames * 2 > size || sound->Refresh() != frames) std::abort();
  keldrim::WavePeaks peaks(frames);
  std::vector<float> block(997);
  for (std::uint64_t at = 0;;) {
    const std::size_t got = sound->Read(at, block.data(), block.size());
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i)
      if (!(block[i] >= -1.0f && block[i] < 1.0f)) std::abort();
    peaks.Add(block.data(), got);
    at += got;
  }
  if (peaks.Seen() != frames || sound->Read(frames, block.data(), 1) != 0) std::abort();
  for (float v : peaks.Highs())
    if (!(v >= -1.0f && v <= 1.0f)) std::abort();
  return 0;
}
