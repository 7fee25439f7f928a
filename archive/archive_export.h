#pragma once
// Export of the session archive: CSV (RFC 4180, UTF-8, a header row), JSON, or plain text
// in the history text's own form. Records stream from the archive's reader to the file a
// chunk at a time, so an export costs the same memory at any archive size; a file is
// written atomically (a hidden temporary file beside it, renamed over it when complete).
// Every format is valid UTF-8 (U+FFFD for bad bytes); CSV cells that a spreadsheet would
// run as a formula get a leading apostrophe; text keeps no control characters but tab and
// line feed.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "evidence/record_text.h"
#include "platform/services/archive.h"
#include "platform/services/atomic_file.h"
#include "platform/services/culture.h"

namespace keldrim {

enum class ExportFormat { Csv, Json, Text };

// "csv", "json", "text"; nullopt for anything else.
std::optional<ExportFormat> ExportFormatFromName(std::string_view name);
std::string_view ExportExtension(ExportFormat format);

// Formats records one at a time, appending to `out`.
class ExportWriter {
 public:
  explicit ExportWriter(ExportFormat format) : format_(format) {}
  void Begin(std::string& out);
  void Add(const ArchiveRecord& record, std::string& out);
  void End(std::string& out);

 private:
  ExportFormat format_;
  bool first_ = true;
};

// The records (oldest first) in one format. Text is each record followed by a line feed,
// as the history text holds them.
std::string ExportArchive(const std::vector<ArchiveRecord>& records, ExportFormat format);

// Writes `content` to `file` the way an export does, through an atomic file of `files`.
// Empty on success, else what failed.
std::string WriteFileAtomically(const std::filesystem::path& file, std::string_view content,
                                const AtomicFileMaker& files);

// A dated name that no file in `folder` has yet, e.g.
// "keldrim-itc-2026-12-24-010203-period-7.csv" (all periods: no period part).
std::filesystem::path DatedExportFile(const std::filesystem::path& folder, ExportFormat format,
                                      const LocalDateTime& now, std::optional<std::int64_t> period);

// One export, done a slice at a time by Step() on one thread; the progress, the state and
// Cancel() may be used from any thread.
class ExportJob {
 public:
  enum class State { Running, Saved, Failed, Cancelled };

  // Into `file`, through an atomic file of `files` (which refuses a target that exists and
  // is not a regular file).
  ExportJob(std::unique_ptr<ArchiveReader> reader, ExportFormat format, std::filesystem::path file,
            AtomicFileMaker files);
  // Into `out` (standard output): no temporary file, nothing to take back.
  ExportJob(std::unique_ptr<ArchiveReader> reader, ExportFormat format, std::ostream& out);
  // Into a new dated file in `folder` (made when missing), named for `now` and `period`.
  static std::unique_ptr<ExportJob> IntoFolder(std::unique_ptr<ArchiveReader> reader,
                                               ExportFormat format, std::filesystem::path folder,
                                               const LocalDateTime& now,
                                               std::optional<std::int64_t> period,
                                               AtomicFileMaker files);
  ~ExportJob();
  ExportJob(const ExportJob&) = delete;
  ExportJob& operator=(const ExportJob&) = delete;

  // Writes up to `records` more records; true once the job has ended.
  bool Step(std::int64_t records);
  // Steps until the end; the state it ended in.
  State Run();
  // The job ends at its next record, its temporary file removed and the target untouched.
  void Cancel() { cancel_ = true; }

  State GetState() const { return state_; }
  std::int64_t Written() const { return written_; }
  std::int64_t Total() const { return total_; }  // -1 until reading has begun
  // Once ended: what failed (Failed), and the file written (Saved; empty for a stream).
  std::string Error() const;
  std::filesystem::path File() const;

 private:
  ExportJob(std::unique_ptr<ArchiveReader> reader, ExportFormat format);
  bool Start();
  bool Flush(bool all);
  bool End(State state, std::string error = {});

  std::unique_ptr<ArchiveReader> reader_;
  ExportWriter writer_;
  ExportFormat format_;
  AtomicFileMaker files_;
  std::unique_ptr<AtomicFile> target_;
  std::ostream* stream_ = nullptr;
  std::filesystem::path file_;
  std::filesystem::path folder_;  // IntoFolder: the name is chosen at the start
  LocalDateTime now_;
  std::optional<std::int64_t> period_;
  std::string buffer_;
  ArchiveRecord record_;
  bool started_ = false;
  std::atomic<bool> cancel_{false};
  std::atomic<State> state_{State::Running};
  std::atomic<std::int64_t> written_{0};
  std::atomic<std::int64_t> total_{-1};
  mutable std::mutex mutex_;  // guards error_ and file_ once ended
  std::string error_;
};

// Runs a job on a thread of its own. Destroying it cancels the job and waits for the
// thread (a quit in the middle of an export leaves no partial file).
class BackgroundExport {
 public:
  explicit BackgroundExport(std::unique_ptr<ExportJob> job);
  ~BackgroundExport();
  BackgroundExport(const BackgroundExport&) = delete;
  BackgroundExport& operator=(const BackgroundExport&) = delete;
  ExportJob& Job() { return *job_; }
  void Wait();

 private:
  std::unique_ptr<ExportJob> job_;
  std::thread thread_;
};

// Exports one period or all into DocumentsDir()/keldrim-itc, there and then. Returns the
// file written, or nullopt with `error` set.
std::optional<std::filesystem::path> ExportToDocuments(SessionArchive& archive, ExportFormat format,
                                                       std::optional<std::int64_t> period,
                                                       const LocalDateTime& now, std::string& error,
                                                       const AtomicFileMaker& files);

// `keldrim-itc --export FORMAT FILE`: every record to FILE ("-": `out`). Returns the exit
// code: 0, or 2 with a message on `err` for a bad format, a target that is not a regular
// file, a file that cannot be written or an archive that cannot be read.
int ExportCommand(SessionArchive& archive, const std::string& format, const std::string& file,
                  std::ostream& out, std::ostream& err, const AtomicFileMaker& files);

}  // namespace keldrim
