#pragma once
// Record fields as the files made of them hold them: valid UTF-8 and UTC times.
#include <cstdint>
#include <string>
#include <string_view>

namespace keldrim {

// "2026-12-24T01:02:03.456Z".
std::string UtcText(std::int64_t utcMillis);

// `text` with every invalid UTF-8 sequence (each maximal ill-formed part) as U+FFFD.
std::string ValidUtf8(std::string_view text);
// The same, appended to `out`.
void AppendValidUtf8(std::string& out, std::string_view text);
bool IsValidUtf8(std::string_view text);

}  // namespace keldrim
