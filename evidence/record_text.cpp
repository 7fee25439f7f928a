/*
 * Turns record text into valid UTF-8 and millisecond times into UTC text. Utf8Length() judges one
 * sequence at a time, and both the repair and the validity test step through the text by its
 * answer, so they agree on what is well-formed.
 */
#include "evidence/record_text.h"

#include <cstdio>
#include <ctime>

namespace keldrim {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `p` (Unicode's table of well-formed byte
// sequences), or 0 when it is ill-formed; `bad` is then the length of its maximal part.
std::size_t Utf8Length(const unsigned char* p, std::size_t left, std::size_t& bad) {
  const unsigned char c = *p;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // The narrowed second byte shuts out overlong forms after E0 and F0, surrogates after ED and
    // values above U+10FFFF after F4.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t i = 1; i < n; ++i) {
    const bool fits = i < left && p[i] >= (i == 1 ? lo : 0x80) && p[i] <= (i == 1 ? hi : 0xBF);
    if (!fits) {
      // For E2 82 41 this gives 2: one replacement stands for E2 82, and 41 is read afresh.
      bad = i;
      return 0;
    }
  }
  return n;
}

}  // namespace

void AppendValidUtf8(std::string& out, std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0, clean = 0;
  while (i < text.size()) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t bad = 0;
    if (std::size_t n = Utf8Length(p + i, text.size() - i, bad); n > 0) {
      i += n;
      continue;
    }
    // clean marks the start of the valid run not yet copied, so valid text is appended in whole
    // runs.
    out.append(text.data() + clean, i - clean);
    out += kReplacement;
    i += bad;
    clean = i;
  }
  out.append(text.data() + clean, text.size() - clean);
}

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bad = 0;
    std::size_t n = p[i] < 0x80 ? 1 : Utf8Length(p + i, text.size() - i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string UtcText(std::int64_t utcMillis) {
  // Rounds down for times before 1970, so millis stays within 0 to 999: -1 gives second -1 and 999
  // ms.
  std::int64_t seconds = utcMillis >= 0 ? utcMillis / 1000 : (utcMillis - 999) / 1000;
  int millis = static_cast<int>(utcMillis - seconds * 1000);
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  char text[40] = "1970-01-01T00:00:00";
  if (gmtime_r(&t, &utc) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", text, millis);
  return out;
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  AppendValidUtf8(out, text);
  return out;
}

}  // namespace keldrim
