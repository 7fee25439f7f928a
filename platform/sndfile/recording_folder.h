#pragma once
// What the recordings folder holds, read without the sound library: a session that only
// lists its recordings never loads it.
#include <filesystem>
#include <string>
#include <vector>

namespace keldrim {

inline constexpr char kRecordingExtension[] = ".wav";

// The recordings' names in `folder`, newest first.
std::vector<std::string> ListRecordings(const std::filesystem::path& folder);
// The markers file that belongs beside a recording.
std::filesystem::path MarkersFileFor(const std::filesystem::path& recording);

}  // namespace keldrim
