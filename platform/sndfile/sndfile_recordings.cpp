/*
 * Writes recordings through libsndfile. Create takes a free path and hands the open file to a
 * SndfileWriter, which then takes samples with Write, brings the header up to date with Commit and
 * rewrites the markers file on each AddMarker. Close finishes the WAV and only then appends the
 * markers to it as cue chunks. List and Read use the folder functions, not libsndfile.
 */
#include "platform/sndfile/sndfile_recordings.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/services/log.h"
#include "platform/sndfile/recording_folder.h"
#include "platform/sndfile/recording_reader.h"
#include "platform/sndfile/wav_cues.h"

namespace keldrim {
namespace {

namespace fs = std::filesystem;

// Replaces `file` with `text` so that a reader sees the old or the new whole, never a part.
bool WriteWhole(const fs::path& file, const std::string& text) {
  const fs::path temp = file.string() + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = text.data();
  std::size_t left = text.size();
  bool ok = true;
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  // The data is synced before the rename, so the new name does not stand for contents still
  // unwritten. ok comes second so that fsync and close run even after a failed write.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  std::error_code ec;
  if (ok) fs::rename(temp, file, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    return false;
  }
  // The rename is durable only once the folder's entry is on the disk too.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// libsndfile takes cue points only before the first sample, and the markers come while
// recording: the completed file gets a cue chunk, with a label per cue, after its data.
bool AppendCues(const fs::path& file, const std::vector<RecordingMarker>& markers) {
  const std::string chunks = WavCueChunks(markers);
  std::FILE* f = std::fopen(file.c_str(), "r+b");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  // A chunk has to start at an even offset; an odd-sized file is left as it is.
  ok = ok && size >= 12 && size % 2 == 0;
  ok = ok && std::fwrite(chunks.data(), 1, chunks.size(), f) == chunks.size();
  std::string riff;
  // The RIFF size leaves out the first 8 bytes: one marker "hi" makes 64 bytes of chunks, so a
  // 1044-byte file gets 1044 + 64 - 8 = 1100. It is written after the chunks and only if they went
  // out.
  PutU32(riff, static_cast<std::uint32_t>(size + chunks.size() - 8));
  ok = ok && std::fseek(f, 4, SEEK_SET) == 0 && std::fwrite(riff.data(), 1, 4, f) == 4;
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

class SndfileWriter final : public AudioFileWriter {
 public:
  SndfileWriter(SNDFILE* file, fs::path path, int rate)
      : file_(file), path_(std::move(path)), rate_(rate) {
    // Float samples are scaled to the full 16-bit range and clipped, not wrapped.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The free name was checked for the .wav alone; this replaces a markers file left under the
    // same name with an empty list.
    SaveMarkers();
  }
  ~SndfileWriter() override { Close(); }

  bool Write(const float* mono, std::size_t frames) override {
    // Once a write fails, later ones are refused, so no sound follows a gap.
    if (!file_ || failed_) return false;
    const auto n = static_cast<sf_count_t>(frames);
    if (sf_writef_float(file_, mono, n) != n) {
      failed_ = true;
      Log::Warning("recording: cannot write \"" + path_.string() + "\" (" + sf_strerror(file_) +
                   "); the rest of this recording is lost");
      return false;
    }
    return true;
  }

  void Commit() override {
    if (!file_ || failed_) return;
    // The header goes first so that the sync takes the new size to disk along with the samples.
    sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    sf_write_sync(file_);
  }

  void AddMarker(const RecordingMarker& marker) override {
    markers_.push_back(marker);
    SaveMarkers();
  }

  void Close() override {
    if (!file_) return;
    const bool closed = sf_close(file_) == 0;
    file_ = nullptr;
    if (!closed) Log::Warning("recording: closing \"" + path_.string() + "\" failed");
    // AppendCues opens the file by its path and adds to its end, so it has to wait until sf_close
    // has written out the samples and the final header.
    if (closed && !failed_ && !markers_.empty() && !AppendCues(path_, markers_))
      Log::Warning("recording: \"" + path_.string() + "\" keeps its markers beside it only");
  }

 private:
  void SaveMarkers() {
    if (!WriteWhole(MarkersFileFor(path_),
                    MarkersFileText(path_.filename().string(), rate_, markers_)) &&
        !markersWarned_) {
      // Silences the warning, not the attempt: the next marker writes the whole list again, so a
      // passing failure loses none.
      markersWarned_ = true;
      Log::Warning("recording: cannot write the markers of \"" + path_.string() + "\"");
    }
  }

  SNDFILE* file_;
  fs::path path_;
  int rate_;
  bool failed_ = false;
  bool markersWarned_ = false;
  std::vector<RecordingMarker> markers_;
};

}  // namespace

std::unique_ptr<AudioFileWriter> SndfileRecordings::Create(const std::string& stem, int rate) {
  const fs::path path = NewRecordingPath(folder_, stem);
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    Log::Warning("recording: cannot create \"" + path.string() + "\" (" + sf_strerror(nullptr) +
                 ")");
    return nullptr;
  }
  return std::make_unique<SndfileWriter>(file, path, rate);
}

std::vector<std::string> SndfileRecordings::List() { return ListRecordings(folder_); }

std::optional<Recording> SndfileRecordings::Read(const std::string& name, std::string* why) {
  return ReadRecording(folder_, name, why);
}

}  // namespace keldrim
