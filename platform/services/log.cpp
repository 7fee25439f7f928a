#include "platform/services/log.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace keldrim {
namespace {

void WriteToStderr(LogLevel level, std::string_view text) {
  if (level == LogLevel::Warning) std::fputs("warning: ", stderr);
  const std::string line = EscapeControls(text);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

// Lines may come from any thread (a store opened off the main thread, a recording's
// writer); they are written one at a time. Recursive: a sink may log or replace the sink
// while it writes.
std::recursive_mutex& SinkMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

Log::Sink& CurrentSink() {
  static Log::Sink sink = WriteToStderr;
  return sink;
}

void Write(LogLevel level, std::string_view text) {
  std::lock_guard lock(SinkMutex());
  // A copy, so that a sink replacing itself while it writes stays alive.
  Log::Sink sink = CurrentSink();
  if (sink)
    sink(level, text);
  else
    WriteToStderr(level, text);
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

void Log::ToTerminal(LogLevel level, std::string_view text) { WriteToStderr(level, text); }

void Log::Info(std::string_view text) { Write(LogLevel::Plain, text); }

void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }

Log::Sink Log::SetSink(Sink sink) {
  if (!sink) sink = WriteToStderr;
  std::lock_guard lock(SinkMutex());
  return std::exchange(CurrentSink(), std::move(sink));
}

LogCapture::LogCapture(bool forward) {
  previous_ = Log::SetSink([this, forward](LogLevel level, std::string_view text) {
    entries_.push_back({level, std::string(text)});
    if (forward && previous_) previous_(level, text);
  });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(previous_)); }

std::vector<std::string> LogCapture::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(entries_.size());
  for (const LogEntry& e : entries_) lines.push_back(e.text);
  return lines;
}

}  // namespace keldrim
