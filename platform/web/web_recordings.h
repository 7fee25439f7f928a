#pragma once
// Recordings in the browser: 16-bit mono PCM WAV files written by our own writer (libsndfile
// has no wasm build here) into the data folder, which the page keeps in IndexedDB. The files
// are laid out as the desktop writes them, so the one reader (recording_folder.h) lists and
// opens both: the header is brought up to date on every commit, so the file reads to that
// point after a crash; the markers are `NAME.json` beside it, replaced whole on every
// marker; the completed file gets a cue chunk with a label per marker after its data.
// A finished recording is offered as a download (the browser's storage is no folder a
// person can open).
#include <filesystem>

#include "platform/services/recording_files.h"

namespace keldrim::web {

class WebRecordings final : public RecordingFiles {
 public:
  // `offerDownload`: each completed recording is offered as a download.
  WebRecordings(std::filesystem::path folder, bool offerDownload)
      : folder_(std::move(folder)), offerDownload_(offerDownload) {}
  std::unique_ptr<AudioFileWriter> Create(const std::string& stem, int rate) override;
  std::vector<std::string> List() override;
  using RecordingFiles::Read;
  std::optional<Recording> Read(const std::string& name, std::string* why) override;

 private:
  std::filesystem::path folder_;
  bool offerDownload_;
};

}  // namespace keldrim::web
