/*
 * Records 16-bit mono WAV files into a folder of the browser's file system. Create writes a header
 * for zero samples and hands the open file to a WavWriter; Write appends samples, and Commit
 * rewrites the header in place to cover them. Markers go to a file beside the recording at once
 * and into the WAV itself at Close. After a failed write or commit, failed_ stops further samples
 * and header updates. Changes reach lasting storage through SyncStorage.
 */
#include "platform/web/web_recordings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "platform/services/log.h"
#include "platform/sndfile/recording_folder.h"
#include "platform/sndfile/wav_cues.h"
#include "platform/web/web_page.h"

namespace keldrim::web {
namespace {

namespace fs = std::filesystem;

// 12 bytes of RIFF start, 24 of format chunk and 8 of data chunk head; Header must produce exactly
// this many, as samples follow directly.
constexpr std::uint32_t kHeaderBytes = 44;

// Low byte first, as RIFF wants: 0x1234 is stored as 0x34, 0x12.
void PutU16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}

// The RIFF/WAVE header of 16-bit mono PCM at `rate` with `dataBytes` of samples.
std::string Header(int rate, std::uint32_t dataBytes) {
  std::string h = "RIFF";
  // The RIFF size leaves out its own 8-byte head: 1000 bytes of samples give 1036.
  PutU32(h, kHeaderBytes - 8 + dataBytes);
  h += "WAVEfmt ";
  PutU32(h, 16);
  PutU16(h, 1);  // PCM
  PutU16(h, 1);  // mono
  PutU32(h, static_cast<std::uint32_t>(rate));
  // Bytes per second at 2 bytes a frame: 88200 for a rate of 44100. The next two fields are bytes
  // per frame and bits per sample.
  PutU32(h, static_cast<std::uint32_t>(rate) * 2);
  PutU16(h, 2);
  PutU16(h, 16);
  h += "data";
  PutU32(h, dataBytes);
  return h;
}

// Replaces `file` with `text` through a temporary file and a rename: a reader sees the old
// or the new whole.
bool WriteWhole(const fs::path& file, const std::string& text) {
  const fs::path temp = file.string() + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first so that the file is closed even after a short write; its result counts
  // because buffered bytes may fail only then.
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  if (ok) fs::rename(temp, file, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

class WavWriter final : public AudioFileWriter {
 public:
  WavWriter(std::FILE* file, fs::path path, int rate, bool offerDownload)
      : file_(file), path_(std::move(path)), rate_(rate), offerDownload_(offerDownload) {
    // The markers file exists from the start, with no markers in it yet.
    SaveMarkers();
  }
  ~WavWriter() override { Close(); }

  bool Write(const float* mono, std::size_t frames) override {
    if (!file_ || failed_) return false;
    // The data chunk's size is 32 bits; a recording stops growing before it would wrap.
    if (dataBytes_ + 2 * static_cast<std::uint64_t>(frames) > 0xFFFFFFFFu - kHeaderBytes) {
      Fail("it reached the largest size a WAV file holds");
      return false;
    }
    buffer_.clear();
    buffer_.reserve(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
      // Scaled to the full 16-bit range and clipped, not wrapped; NaN is silence.
      const float v = std::isfinite(mono[i]) ? std::clamp(mono[i], -1.0f, 1.0f) : 0.0f;
      // 0.5 becomes 16384 and -1 becomes -32767; -32768 is never produced.
      const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0f));
      PutU16(buffer_, static_cast<std::uint16_t>(s));
    }
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      Fail("the browser's storage took no more");
      return false;
    }
    // Counted only after a full write, so the header never claims samples from a failed one.
    dataBytes_ += buffer_.size();
    return true;
  }

  void Commit() override {
    if (!file_ || failed_) return;
    const std::string header = Header(rate_, static_cast<std::uint32_t>(dataBytes_));
    // The flush puts the samples out before the header that counts them. The last seek returns to
    // the end; without it the next Write would overwrite the first samples.
    bool ok = std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), file_) == header.size() &&
              std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_END) == 0;
    if (!ok) {
      Fail("its header could not be brought up to date");
      return;
    }
    SyncStorage();
  }

  void AddMarker(const RecordingMarker& marker) override {
    markers_.push_back(marker);
    // Saved before the sync, so that the sync can include the new marker.
    SaveMarkers();
    SyncStorage();
  }

  void Close() override {
    if (!file_) return;
    // Must come before the marker chunks: it writes a RIFF size that covers the samples alone.
    Commit();
    bool ok = !failed_;
    if (ok && !markers_.empty()) {
      // The data chunk is padded to an even size before the chunks after it.
      std::string tail = dataBytes_ % 2 ? std::string(1, '\0') : std::string();
      tail += WavCueChunks(markers_);
      const std::uint32_t riff =
          static_cast<std::uint32_t>(kHeaderBytes - 8 + dataBytes_ + tail.size());
      std::string size;
      PutU32(size, riff);
      // The chunks are appended first, then the RIFF size at byte 4 is raised to include them. The
      // data chunk's own size stays, so the cues are not played as sound.
      ok = std::fseek(file_, 0, SEEK_END) == 0 &&
           std::fwrite(tail.data(), 1, tail.size(), file_) == tail.size() &&
           std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(size.data(), 1, 4, file_) == 4;
      if (!ok)
        Log::Warning("recording: \"" + path_.string() + "\" keeps its markers beside it only");
    }
    const bool closed = std::fclose(file_) == 0;
    // Makes a second Close, such as the destructor's, do nothing, and turns away later Write and
    // Commit calls.
    file_ = nullptr;
    if (!closed) Log::Warning("recording: closing \"" + path_.string() + "\" failed");
    SyncStorage();
    Log::Info("recording: \"" + path_.filename().string() + "\" complete, " +
              std::to_string(dataBytes_ / 2) + " frames, " + std::to_string(markers_.size()) +
              " markers");
    // The download reads the file again by its path, so it has to wait until fclose has put out
    // the buffered bytes.
    if (offerDownload_ && !failed_ && closed) DownloadFile(path_);
  }

 private:
  void Fail(const std::string& why) {
    failed_ = true;
    Log::Warning("recording: cannot write \"" + path_.string() + "\" (" + why +
                 "); the rest of this recording is lost");
  }

  void SaveMarkers() {
    if (!WriteWhole(MarkersFileFor(path_),
                    MarkersFileText(path_.filename().string(), rate_, markers_)) &&
        !markersWarned_) {
      markersWarned_ = true;
      Log::Warning("recording: cannot write the markers of \"" + path_.string() + "\"");
    }
  }

  std::FILE* file_;
  fs::path path_;
  int rate_;
  bool offerDownload_;
  bool failed_ = false;
  bool markersWarned_ = false;
  std::uint64_t dataBytes_ = 0;
  std::string buffer_;
  std::vector<RecordingMarker> markers_;
};

}  // namespace

std::unique_ptr<AudioFileWriter> WebRecordings::Create(const std::string& stem, int rate) {
  const fs::path path = NewRecordingPath(folder_, stem);
  // A rate of zero or less opens no file and ends in the failure branch below. On success the
  // WavWriter takes over the handle and closes it.
  std::FILE* file = rate > 0 ? std::fopen(path.c_str(), "w+b") : nullptr;
  const std::string header = Header(rate, 0);
  if (!file || std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
    if (file) std::fclose(file);
    Log::Warning("recording: cannot create \"" + path.string() + "\"");
    return nullptr;
  }
  return std::make_unique<WavWriter>(file, path, rate, offerDownload_);
}

std::vector<std::string> WebRecordings::List() { return ListRecordings(folder_); }

std::optional<Recording> WebRecordings::Read(const std::string& name, std::string* why) {
  // The folder reader fills in the reason when it fails; here only a success is logged.
  std::optional<Recording> recording = ReadRecording(folder_, name, why);
  if (recording)
    Log::Info("recording: \"" + name + "\" opened, " + std::to_string(recording->frames) +
              " frames at " + std::to_string(recording->rate) + " Hz, " +
              std::to_string(recording->markers.size()) + " markers");
  return recording;
}

}  // namespace keldrim::web
