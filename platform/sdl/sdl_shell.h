#pragma once
// The system shell through SDL: the screen saver off, URLs to the system's opener.
#include "platform/services/shell.h"

namespace keldrim {

class SdlShell final : public SystemShell {
 public:
  void KeepScreenOn() override;
  // Only http, https and file addresses (the help page) are handed on. SDL reports success whenever
  // it could start the opener, even when no browser is behind it, so the log says what was asked.
  bool OpenUrl(const std::string& url) override;
};

}  // namespace keldrim
