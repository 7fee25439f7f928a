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

struct Recording {
  std::string name;  // the file's name without its folder
  int rate = 0;
  std::vector<float> mono;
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
  // A recording with its markers; nothing (logged) when it cannot be read.
  virtual std::optional<Recording> Read(const std::string& name) = 0;
};

}  // namespace keldrim
