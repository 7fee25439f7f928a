/*
 * Puts off loading the libsndfile module until a recording is created: Create goes through
 * Files(), which loads it under mutex_, while List and Read go straight to the folder functions
 * and leave the module alone. The outcome of that one attempt, files_ or loadError_, serves all
 * later calls.
 */
#include "platform/sndfile/lazy_recordings.h"

#include <utility>

#include "platform/modules/module.h"
#include "platform/services/log.h"
#include "platform/sndfile/recording_folder.h"
#include "platform/sndfile/recordings_module.h"

namespace keldrim {

LazyRecordings::LazyRecordings(std::filesystem::path folder, std::filesystem::path moduleFile)
    : folder_(std::move(folder)), moduleFile_(std::move(moduleFile)) {}

LazyRecordings::~LazyRecordings() = default;

RecordingFiles* LazyRecordings::Files(std::string* why) {
  std::lock_guard lock(mutex_);
  if (!tried_) {
    // Set before the attempt, so a failed load is not tried or logged again; later calls get null
    // and the saved loadError_.
    tried_ = true;
    std::string error;
    files_.reset(MakeFromModule<RecordingsModuleEntry>(
        OpenKeptModule(kRecordingsModuleName, moduleFile_, &error), kRecordingsModuleEntry, &error,
        &folder_));
    if (!files_) {
      loadError_ = "recordings module not loaded: " + error;
      Log::Warning("recording: " + loadError_);
    }
  }
  *why = loadError_;
  // The caller uses this after the lock is released, which works because files_ is not changed
  // after the first attempt.
  return files_.get();
}

bool LazyRecordings::Loaded() const {
  std::lock_guard lock(mutex_);
  return files_ != nullptr;
}

std::unique_ptr<AudioFileWriter> LazyRecordings::Create(const std::string& stem, int rate) {
  std::string why;
  if (RecordingFiles* files = Files(&why)) return files->Create(stem, rate);
  Log::Warning("recording: cannot create \"" + stem + "\" (" + why + "); REC is off");
  return nullptr;
}

std::vector<std::string> LazyRecordings::List() { return ListRecordings(folder_); }

std::optional<Recording> LazyRecordings::Read(const std::string& name, std::string* why) {
  return ReadRecording(folder_, name, why);
}

}  // namespace keldrim
