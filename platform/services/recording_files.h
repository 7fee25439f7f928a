#pragma once
// Recordings of the microphone: mono sound files in one folder, each with its word markers
// in a file beside it. A writer is fed from one thread at a time; it may block on the disk,
// so it is never called from a frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace keldrim {

struct RecordingMarker {
  std::string word;
  double seconds = 0;       // into the recording
  std::uint64_t frame = 0;  // sample offset
};

class AudioFileWriter {
 public:
  virtual ~AudioFileWriter() = default;
  // Appends mono frames in -1..1. False once the file cannot be written (logged once).
  virtual bool Write(const float* mono, std::size_t frames) = 0;
  // Everything written so far becomes readable after a crash (header updated, flushed).
  virtual void Commit() = 0;
  // Adds a marker; the markers file beside the sound stays valid on every change.
  virtual void AddMarker(const RecordingMarker& marker) = 0;
  // Completes the file (cue points where the format has them); idempotent.
  virtual void Close() = 0;
};

// A recording's sound, read from its file in blocks; never held whole. Every call may come
// from any thread, at once.
class RecordingSound {
 public:
  virtual ~RecordingSound() = default;
  // Frames the file holds: as far as its header says, within what the file holds.
  virtual std::uint64_t Frames() const = 0;
  // Reads the header again (a recording still being written grows every second); returns
  // Frames().
  virtual std::uint64_t Refresh() = 0;
  // Up to `count` mono frames in -1..1 from frame `from` into `out`; how many were read
  // (fewer at the end; 0 past it or when the file cannot be read, logged once).
  virtual std::size_t Read(std::uint64_t from, float* out, std::size_t count) = 0;
};

struct Recording {
  std::string name;  // the file's name without its folder
  int rate = 0;
  std::uint64_t frames = 0;  // Frames() of `sound` when it was opened
  std::shared_ptr<RecordingSound> sound;
  std::vector<RecordingMarker> markers;
};

class RecordingFiles {
 public:
  virtual ~RecordingFiles() = default;
  // A new recording `stem` (plus the format's extension) at `rate` frames per second; null,
  // with the reason in the log, when it cannot be created.
  virtual std::unique_ptr<AudioFileWriter> Create(const std::string& stem, int rate) = 0;
  // The recordings' names, newest first.
  virtual std::vector<std::string> List() = 0;
  // A recording with its markers, its sound opened for reading; nothing (logged, and the
  // reason in `why` when given) when it is not a recording this app writes or cannot be read.
  virtual std::optional<Recording> Read(const std::string& name, std::string* why) = 0;
  std::optional<Recording> Read(const std::string& name) { return Read(name, nullptr); }
};

}  // namespace keldrim
