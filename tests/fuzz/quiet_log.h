#pragma once
// The log silenced once, at a target's first input: the warnings that bad inputs earn would
// swamp the fuzzer's own output.
#include <string_view>

#include "platform/services/log.h"

namespace keldrim::fuzz {

inline void QuietLog() {
  static const bool quiet = [] {
    Log::SetSink([](LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
}

}  // namespace keldrim::fuzz
