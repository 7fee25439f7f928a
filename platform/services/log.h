#pragma once
// The debug log: plain progress lines and warnings, no time stamps.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace keldrim {

enum class LogLevel { Plain, Warning };

struct LogEntry {
  LogLevel level;
  std::string text;
  bool operator==(const LogEntry&) const = default;
};

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;
  static void Info(std::string_view text);     // plain debug line
  static void Warning(std::string_view text);  // warning level
  // Replaces the sink (default: ToTerminal); returns the old one.
  static Sink SetSink(Sink sink);
  // Writes a line to stderr, warnings prefixed "warning: ".
  static void ToTerminal(LogLevel level, std::string_view text);
};

// `text` with every ASCII control character (line breaks, escape, ...) written as "\n",
// "\t", "\r" or "\xHH", so that one log line stays one line and a terminal shows it as
// it is. Sinks that write to a file or a terminal use it.
std::string EscapeControls(std::string_view text);

// Records every line written while it lives (and still forwards to the previous sink
// when `forward` is set). Tests use it to read exact log lines.
class LogCapture {
 public:
  explicit LogCapture(bool forward = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<LogEntry>& Entries() const { return entries_; }
  std::vector<std::string> Lines() const;  // texts only, in order
  void Clear() { entries_.clear(); }

 private:
  std::vector<LogEntry> entries_;
  Log::Sink previous_;
};

}  // namespace keldrim
