#pragma once
// Recordings as WAV files (16-bit mono) through libsndfile, in one folder. WAV because its
// header can be brought up to date in place: after every commit the file reads to that point
// even when the process dies, and it carries cue points. Beside each `NAME.wav` its markers
// are `NAME.json`, rewritten whole through a temporary file and a rename on every marker, so
// it is always a complete JSON document. Free of libsndfile's own headers.
// The app loads this through a module (lazy_recordings.h); tests link it directly.
#include <filesystem>

#include "platform/services/recording_files.h"
#include "platform/sndfile/recording_folder.h"

namespace keldrim {

class SndfileRecordings final : public RecordingFiles {
 public:
  explicit SndfileRecordings(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::unique_ptr<AudioFileWriter> Create(const std::string& stem, int rate) override;
  std::vector<std::string> List() override;
  using RecordingFiles::Read;
  std::optional<Recording> Read(const std::string& name, std::string* why) override;

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace keldrim
