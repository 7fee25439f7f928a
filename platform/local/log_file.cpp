/*
 * Appends log lines to a file and moves it aside when it has grown too large. Write checks a
 * running byte count before each line, so the last line may pass the limit; Rotate ends by calling
 * Open, which sets that count anew.
 */
#include "platform/local/log_file.h"

#include <string>
#include <system_error>
#include <utility>

namespace keldrim {

LogFile::LogFile(std::filesystem::path file, std::uintmax_t maxBytes)
    : file_(std::move(file)), maxBytes_(maxBytes) {
  Open();
}

void LogFile::Open() {
  std::error_code error;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), error);
  // Appending goes on after bytes already in the file, so the count starts from them; a file not
  // there yet counts as 0.
  size_ = std::filesystem::file_size(file_, error);
  if (error) size_ = 0;
  out_.open(file_, std::ios::binary | std::ios::app);
}

void LogFile::Rotate() {
  out_.close();
  std::error_code error;
  std::filesystem::rename(file_, file_.string() + ".1", error);
  // Without this, a failed rename would leave the full file in place and the next line would
  // rotate again.
  if (error) std::filesystem::remove(file_, error);
  Open();
}

void LogFile::Write(LogLevel level, std::string_view text) {
  if (!out_.is_open()) return;
  if (size_ >= maxBytes_) Rotate();
  if (!out_.is_open()) return;
  std::string_view prefix = level == LogLevel::Warning ? "warning: " : "";
  // A line break inside a value (a crafted address, say) must not forge a line.
  const std::string line = EscapeControls(text);
  out_ << prefix << line << '\n';
  out_.flush();  // a line survives a crash that follows it
  size_ += prefix.size() + line.size() + 1;
}

Log::Sink FileAndTerminalSink(LogFile* file, bool verbose) {
  return [file, verbose](LogLevel level, std::string_view text) {
    if (file) file->Write(level, text);
    if (verbose || level == LogLevel::Warning) Log::ToTerminal(level, text);
  };
}

}  // namespace keldrim
