#pragma once
// The app's recordings: listed and read without libsndfile, which comes in a module loaded
// when a recording is first created, and then stays. A module that will not load is logged
// once; every recording created afterwards is refused with a warning.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/services/recording_files.h"

namespace keldrim {

class LazyRecordings final : public RecordingFiles {
 public:
  // `moduleFile` empty: the module is looked up beside the executable (module.h).
  explicit LazyRecordings(std::filesystem::path folder, std::filesystem::path moduleFile = {});
  ~LazyRecordings() override;
  LazyRecordings(const LazyRecordings&) = delete;
  LazyRecordings& operator=(const LazyRecordings&) = delete;

  // Called on the recorder's writer thread as well as on the main thread.
  std::unique_ptr<AudioFileWriter> Create(const std::string& stem, int rate) override;
  std::vector<std::string> List() override;
  using RecordingFiles::Read;
  std::optional<Recording> Read(const std::string& name, std::string* why) override;
  // True once the module is loaded.
  bool Loaded() const;

 private:
  // The module's recordings, loaded at the first call; null (and *why set) when it will
  // not load.
  RecordingFiles* Files(std::string* why);

  std::filesystem::path folder_;
  std::filesystem::path moduleFile_;
  mutable std::mutex mutex_;
  bool tried_ = false;
  std::string loadError_;
  std::unique_ptr<RecordingFiles> files_;
};

}  // namespace keldrim
