#pragma once
// The session package: one on-period as one zip file that anyone can check. It holds
//   manifest.json   the SHA-256 and size of every other file
//   session.json    the settings used, the recording's state, the chain and chance figures
//   words.json      every record of the on-period with its chain link and its offset into
//                   the recording; words.csv the same as a table
//   marks.json      the reviewers' marks
//   recording.wav   the recording (as it is on disk) and recording.json its markers, when the
//                   on-period has one
// Packaging reads the archive on the calling thread (a few hundred rows) and writes the zip
// on the job's thread, the recording streamed into it; VerifyPackage reads entries into
// memory (each capped) and extracts nothing.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/archive.h"
#include "platform/services/package_files.h"
#include "platform/services/record_chain.h"
#include "platform/services/review_marks.h"

namespace keldrim {

struct PackageSettings {
  std::string appVersion;
  std::string voice;
  std::string culture;
  // Knob positions and where they come from ("settings.ini at packaging time" unless the
  // session recorded them).
  std::map<std::string, double> knobs;
  std::string knobsSource = "settings.ini at packaging time, not recorded with the session";
};

// What goes into one package, gathered on the thread that owns the archive.
struct PackageSource {
  std::int64_t period = 0;
  std::vector<ArchiveRecord> records;  // targets filled in from their links
  std::vector<std::optional<ChainLink>> links;
  std::vector<ReviewEntry> marks;
  std::filesystem::path recording;  // the on-period's WAV; empty when none was found
  PackageSettings settings;
};

// The records, links and marks of `period`, and the recording in `recordings` made during
// it (a "recording-<date>-<time>.wav" whose start lies within the on-period's records).
// nullopt when the archive has no such on-period.
std::optional<PackageSource> GatherPackage(SessionArchive& archive, ReviewMarks* marks,
                                           std::int64_t period,
                                           const std::filesystem::path& recordings,
                                           PackageSettings settings);

// "night-session-2026-12-24-010203.zip": the session's name (letters, digits, - and _
// kept) and its start time.
std::string PackageFileName(const PackageSource& source);

// One packaging, run by Run() on one thread; Cancel() and the progress from any thread.
class PackageJob {
 public:
  enum class State { Running, Saved, Failed, Cancelled };
  PackageJob(PackageTools tools, PackageSource source, std::filesystem::path file);
  // Builds the package into a temporary beside `file` and renames it over `file` when
  // complete: a failure (a full disk) or a cancel leaves no partial package.
  State Run();
  void Cancel() { cancel_ = true; }
  State GetState() const { return state_; }
  double Progress() const { return progress_; }  // 0..1
  std::string Error() const;
  const std::filesystem::path& File() const { return file_; }

 private:
  bool Fail(std::string why);

  PackageTools tools_;
  PackageSource source_;
  std::filesystem::path file_;
  std::atomic<bool> cancel_{false};
  std::atomic<State> state_{State::Running};
  std::atomic<double> progress_{0};
  mutable std::mutex mutex_;
  std::string error_;
};

// Runs a packaging on a thread of its own. Destroying it cancels the job and waits for the
// thread (a quit in the middle leaves no partial package).
class BackgroundPackage {
 public:
  explicit BackgroundPackage(std::unique_ptr<PackageJob> job);
  ~BackgroundPackage();
  BackgroundPackage(const BackgroundPackage&) = delete;
  BackgroundPackage& operator=(const BackgroundPackage&) = delete;
  PackageJob& Job() { return *job_; }
  void Wait();

 private:
  std::unique_ptr<PackageJob> job_;
  std::thread thread_;
};

// The targets of an on-period's power-on record and the chance figures of its words, a few
// short lines for the archive detail; empty when it had no targets.
std::string ChanceLine(const std::vector<ArchiveRecord>& records);

struct VerifyReport {
  int files = 0;
  int chained = 0, unchained = 0;
  int markers = 0;
  int cues = 0;           // cue points of the recording that match its markers
  std::string recording;  // the recording's state as the package gives it
};

// Checks a package: no entry with an unsafe name or an outsize claim, every file against
// the manifest (and nothing beside it), the chain of its word log, words.csv against
// words.json, the markers against the log. Empty when all holds, else the first thing that
// does not.
std::string VerifyPackage(PackageTools& tools, const std::filesystem::path& file,
                          VerifyReport& report);

// `--export package FILE [--period N]`: 0, or 2 with the reason on `err`.
int PackageCommand(SessionArchive& archive, ReviewMarks* marks, PackageTools tools,
                   std::optional<std::int64_t> period, const std::filesystem::path& recordings,
                   PackageSettings settings, const std::filesystem::path& file, std::ostream& out,
                   std::ostream& err);
// `--verify FILE`: 0 when the package holds, else 1 naming the first thing that does not.
int VerifyCommand(PackageTools tools, const std::filesystem::path& file, std::ostream& out,
                  std::ostream& err);

}  // namespace keldrim
