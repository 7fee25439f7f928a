/*
 * Handles the recordings folder by names and paths: lists it, picks a free name for a new
 * recording, derives the markers file's path and text, and turns a name into a path for
 * OpenRecording. Nothing is kept between calls, so each one sees the folder as it is then.
 */
#include "platform/sndfile/recording_folder.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "platform/services/log.h"
#include "platform/sndfile/recording_reader.h"

namespace keldrim {

namespace fs = std::filesystem;

std::vector<std::string> ListRecordings(const fs::path& folder) {
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  std::error_code ec;
  // Errors go into ec instead of being thrown, so a missing folder gives an empty list.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A FIFO or a device named like a recording is not one: opening it could block.
    if (it->path().extension() != kRecordingExtension || !it->is_regular_file(ec)) continue;
    found.emplace_back(it->last_write_time(ec), it->path().filename().string());
  }
  // Folder order is unspecified; equal times fall back to the name, descending, so the order does
  // not vary between calls.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second > b.second;
  });
  std::vector<std::string> names;
  for (auto& f : found) names.push_back(std::move(f.second));
  return names;
}

fs::path NewRecordingPath(const fs::path& folder, const std::string& stem) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::path path = folder / (stem + kRecordingExtension);
  // With a.wav and a-2.wav present, n reaches 3 and the result is a-3.wav; an error from exists
  // reads as not there and ends the loop.
  for (int n = 2; fs::exists(path, ec); ++n)
    path = folder / (stem + "-" + std::to_string(n) + kRecordingExtension);
  return path;
}

fs::path MarkersFileFor(const fs::path& recording) {
  fs::path p = recording;
  p.replace_extension(".json");
  return p;
}

std::string MarkersFileText(const std::string& audioName, int rate,
                            const std::vector<RecordingMarker>& markers) {
  using nlohmann::json;
  json list = json::array();
  for (const RecordingMarker& m : markers)
    list.push_back({{"word", m.word}, {"time", m.seconds}, {"sample", m.frame}});
  // Words come from the receiver's vocabulary, but a bad byte must not lose the file.
  return json{{"audio", audioName}, {"rate", rate}, {"markers", list}}.dump(
      2, ' ', false, json::error_handler_t::replace);
}

std::optional<Recording> ReadRecording(const fs::path& folder, const std::string& name,
                                       std::string* why) {
  // The name is joined to the folder below, and a '/' or ".." would lead out of it.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    Log::Warning("recording: \"" + name + "\" is not a recording's name");
    if (why) *why = "not a recording's name";
    return std::nullopt;
  }
  return OpenRecording(folder / name, why);
}

}  // namespace keldrim
