#pragma once
// The debug log kept in a file of bounded size, and the app's log sink built on it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/services/log.h"

namespace keldrim {

// Lines are appended as the terminal shows them. Once the file passes `maxBytes` it
// becomes "<file>.1" (replacing the one before) and a fresh file starts, so at most
// about twice `maxBytes` is kept.
class LogFile {
 public:
  LogFile(std::filesystem::path file, std::uintmax_t maxBytes);
  bool IsOpen() const { return out_.is_open(); }
  const std::filesystem::path& Path() const { return file_; }
  void Write(LogLevel level, std::string_view text);

 private:
  void Open();
  void Rotate();
  std::filesystem::path file_;
  std::uintmax_t maxBytes_;
  std::uintmax_t size_ = 0;
  std::ofstream out_;
};

// Every line to `file` (when it is open); warnings to the terminal always, plain lines
// only when `verbose`.
Log::Sink FileAndTerminalSink(LogFile* file, bool verbose);

}  // namespace keldrim
