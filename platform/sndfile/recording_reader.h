#pragma once
// Reading recordings without libsndfile. A recording is what the recorder writes: a RIFF/WAVE
// file of 16-bit mono PCM at 44100 Hz; anything else is refused with the reason. The sound is
// read in blocks straight from the file, never whole, and the header is believed only as far
// as the file holds. Only regular files are read, opened without blocking, so a FIFO or a
// device in the folder (or swapped in for a recording) cannot hang the app.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/recording_files.h"

namespace keldrim {

inline constexpr int kRecordingRate = 44100;
// A markers file longer than this is not read (an hour of words takes some 200 KB).
inline constexpr std::size_t kMaxMarkersBytes = 8u << 20;
// A marker's word is cut to this many bytes.
inline constexpr std::size_t kMaxMarkerWordBytes = 64;

// The recording at `path` with its markers; nothing, with a warning naming the file and
// why (also in `why` when given), when it is not one.
std::optional<Recording> OpenRecording(const std::filesystem::path& path,
                                       std::string* why = nullptr);
// The sound of the open file `fd`, which it takes over (closed on failure too); null with
// `why` set when the file is not a recording.
std::shared_ptr<RecordingSound> OpenRecordingSound(int fd, std::string* why);
// `path` opened for reading when it is a regular file; -1 with `why` set otherwise.
int OpenRegularFile(const std::filesystem::path& path, std::string* why);
// The markers in a markers file's text, their seconds at `rate`; nothing when the text is
// not a markers file.
std::optional<std::vector<RecordingMarker>> ParseMarkers(std::string_view text, int rate);
// The markers file `file`: none when there is none, with a warning when it cannot be read.
std::vector<RecordingMarker> ReadMarkers(const std::filesystem::path& file, int rate);

}  // namespace keldrim
