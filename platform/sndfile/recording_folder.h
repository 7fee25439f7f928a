#pragma once
// What the recordings folder holds, read without the sound library: a session that only
// lists its recordings never loads it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/recording_files.h"

namespace keldrim {

inline constexpr char kRecordingExtension[] = ".wav";

// The recordings' names in `folder`, newest first: regular files only.
std::vector<std::string> ListRecordings(const std::filesystem::path& folder);
// Where a new recording `stem` goes in `folder` (made when missing): "<stem>.wav", or
// "<stem>-2.wav" and on while that name is taken.
std::filesystem::path NewRecordingPath(const std::filesystem::path& folder,
                                       const std::string& stem);
// The markers file that belongs beside a recording.
std::filesystem::path MarkersFileFor(const std::filesystem::path& recording);
// That file's text for the recording `audioName` (its file's name) at `rate` frames a
// second: {"audio", "rate", "markers": [{"word", "time", "sample"}, ...]}, as ReadRecording
// reads it back.
std::string MarkersFileText(const std::string& audioName, int rate,
                            const std::vector<RecordingMarker>& markers);
// The recording `name` (a file's name, no folder) of `folder` (recording_reader.h); nothing,
// with a warning (and the reason in `why` when given), when it cannot be read.
std::optional<Recording> ReadRecording(const std::filesystem::path& folder, const std::string& name,
                                       std::string* why = nullptr);

}  // namespace keldrim
