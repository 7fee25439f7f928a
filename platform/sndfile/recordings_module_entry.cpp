// The recordings module: libsndfile's WAV files, loaded when recording first starts
// (lazy_recordings.h).
#include <exception>
#include <type_traits>

#include "platform/sndfile/recordings_module.h"
#include "platform/sndfile/sndfile_recordings.h"

extern "C" keldrim::RecordingFiles* keldrim_recording_files_create(
    const std::filesystem::path* folder) {
  if (!folder) return nullptr;
  try {
    return new keldrim::SndfileRecordings(*folder);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The loader casts the entry to this type.
static_assert(
    std::is_same_v<decltype(keldrim_recording_files_create), keldrim::RecordingsModuleEntry>);
