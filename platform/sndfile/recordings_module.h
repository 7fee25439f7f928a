#pragma once
// The recordings module's entry point, shared by the module and the loader.
#include <filesystem>

#include "platform/services/recording_files.h"

namespace keldrim {

inline constexpr const char* kRecordingsModuleName = "keldrim_recordings_sndfile";
inline constexpr const char* kRecordingsModuleEntry = "keldrim_recording_files_create";
// Makes the libsndfile recordings of `folder`; null when it cannot. The module stays
// loaded for the rest of the process (OpenKeptModule), so what it made may outlive its
// maker.
using RecordingsModuleEntry = RecordingFiles*(const std::filesystem::path* folder);

}  // namespace keldrim
