#pragma once
// The system shell through SDL: the screen saver off, URLs to the system's opener.
#include <string_view>

#include "platform/services/shell.h"

namespace keldrim {

// An http, https or file address; the scheme in any case ("HTTPS://" too).
bool HasOpenableScheme(std::string_view url);

class SdlShell final : public SystemShell {
 public:
  void KeepScreenOn() override;
  // Only http, https and file addresses (the help page) are handed on. SDL reports success whenever
  // it could start the opener, even when no browser is behind it, so the log says what was asked.
  bool OpenUrl(const std::string& url) override;
};

}  // namespace keldrim
