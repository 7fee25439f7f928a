#pragma once
// One connection on the app's SQLite file that makes the writes of the store and of the
// archive on a thread of its own, so that no frame waits for the disk (a long history is
// tens of megabytes). Writes queued between two Seal() calls commit together, in one
// transaction: the app seals once a frame, so a history saved at power-off or after a
// confirmed clear commits with the archive's record of it, or neither does.
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace keldrim {

class SqliteWriter {
 public:
  // One write: runs inside the writer's transaction on its connection; false when it
  // failed (sqlite3_errmsg says why).
  using Step = std::function<bool(sqlite3*)>;

  // The file must exist (the store creates it); it is opened at the first commit.
  explicit SqliteWriter(std::filesystem::path file,
                        std::chrono::milliseconds busyTimeout = std::chrono::seconds(2));
  // Commits everything queued, then ends the thread: nothing queued is lost at exit.
  ~SqliteWriter();
  SqliteWriter(const SqliteWriter&) = delete;
  SqliteWriter& operator=(const SqliteWriter&) = delete;

  // Queues a write of about `bytes`; `what` names it in the log when it fails.
  void Queue(std::string what, Step step, std::size_t bytes = 0);
  // Everything queued since the last seal commits as one transaction, soon.
  void Seal();
  // Seals and waits until every queued write is committed (or failed).
  void Flush();

  // "Disk full: not saved" (or a wider reason) after a commit failed, until one succeeds;
  // empty while all is well.
  std::string Notice() const;
  // Transactions committed so far.
  std::uint64_t Commits() const;

 private:
  struct Write {
    std::string what;
    Step step;
    std::size_t bytes = 0;
  };
  using Batch = std::vector<Write>;

  void Run();
  bool Open(std::string& error);
  void Commit(Batch& batch);

  const std::filesystem::path file_;
  const std::chrono::milliseconds busyTimeout_;
  sqlite3* db_ = nullptr;  // the thread's

  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  Batch open_;                // queued, not yet sealed
  std::deque<Batch> sealed_;  // waiting for the thread
  bool busy_ = false;         // the thread is committing a batch
  bool stop_ = false;
  std::string notice_;
  std::uint64_t commits_ = 0;
  std::thread thread_;
};

// What to tell the user about a failed write: "Disk full: not saved" when the disk (or the
// file size limit) is full, else a wider line. `code` is SQLite's extended result code,
// `systemErrno` what sqlite3_system_errno gave, `noRoom` whether the write would not have
// fitted on the disk.
std::string WriteFailureNotice(int code, int systemErrno, bool noRoom = false);

}  // namespace keldrim
