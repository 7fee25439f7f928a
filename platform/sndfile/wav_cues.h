#pragma once
// The chunks our recordings end with: a cue point per marker and a LIST/adtl chunk with a
// label per cue, as the desktop's and the browser's writers append them after the data.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/recording_files.h"

namespace keldrim {

// `v` as four little-endian bytes, the byte order of every RIFF field.
inline void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The cue chunk followed by its LIST/adtl chunk of labels.
inline std::string WavCueChunks(const std::vector<RecordingMarker>& markers) {
  std::string cue = "cue ";
  PutU32(cue, static_cast<std::uint32_t>(4 + 24 * markers.size()));
  PutU32(cue, static_cast<std::uint32_t>(markers.size()));
  std::string labels = "adtl";
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const auto id = static_cast<std::uint32_t>(i + 1);
    const auto at = static_cast<std::uint32_t>(markers[i].frame);
    PutU32(cue, id);
    PutU32(cue, at);
    cue += "data";
    PutU32(cue, 0);
    PutU32(cue, 0);
    PutU32(cue, at);
    std::string text = markers[i].word;
    text.push_back('\0');
    labels += "labl";
    PutU32(labels, static_cast<std::uint32_t>(4 + text.size()));
    PutU32(labels, id);
    labels += text;
    if ((4 + text.size()) % 2) labels.push_back('\0');  // chunks are word-aligned
  }
  std::string list = "LIST";
  PutU32(list, static_cast<std::uint32_t>(labels.size()));
  return cue + list + labels;
}

}  // namespace keldrim
