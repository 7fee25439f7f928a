/*
 * Runs queued writes on a background thread, one SQLite transaction per sealed batch. Queue()
 * fills open_, Seal() moves it as one batch to sealed_, and Run() takes batches from the front and
 * hands them to Commit(). mutex_ guards the queues, the flags, the notice and the count; db_ needs
 * no lock, as only the thread uses it until the destructor has joined that thread. A batch that
 * fails is logged and dropped, not tried again.
 */
#include "platform/sqlite/sqlite_writer.h"

#include <sys/resource.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <utility>

#include "platform/services/log.h"

namespace keldrim {

namespace {

// Whether `bytes` more would not fit beside `file`: on its file system, or under the
// process's file size limit. SQLite reports a full disk as SQLITE_FULL only where a write
// said so; a failed sync, a quota or the size limit come as I/O errors.
bool NoRoomFor(const std::filesystem::path& file, std::uintmax_t bytes) {
  // The log holds each page once more, and the folding in needs room too.
  const std::uintmax_t needed = 2 * bytes + (1 << 20);
  // For 10 MiB of writes `needed` is 21 MiB. A statvfs that fails proves nothing, so the size
  // limit is still looked at.
  struct statvfs fs {};
  if (statvfs(file.parent_path().empty() ? "." : file.parent_path().c_str(), &fs) == 0 &&
      static_cast<std::uintmax_t>(fs.f_bavail) * fs.f_frsize < needed)
    return true;
  // On failure file_size gives the largest value, and adding `needed` to it would wrap; hence
  // `error` is tested first.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  rlimit limit{};
  return !error && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         limit.rlim_cur < size + needed;
}

}  // namespace

// The low byte of an extended code is the primary one: SQLITE_IOERR_WRITE, 778 or 0x30a, masks to
// 10, SQLITE_IOERR. An I/O error alone does not prove a full disk, so it counts only together with
// `noRoom`.
std::string WriteFailureNotice(int code, int systemErrno, bool noRoom) {
  if ((code & 0xff) == SQLITE_FULL || systemErrno == ENOSPC || systemErrno == EDQUOT ||
      systemErrno == EFBIG || (noRoom && (code & 0xff) == SQLITE_IOERR))
    return "Disk full: not saved";
  return "Not saved: the store cannot be written";
}

SqliteWriter::SqliteWriter(std::filesystem::path file, std::chrono::milliseconds busyTimeout)
    : file_(std::move(file)), busyTimeout_(busyTimeout), thread_([this] { Run(); }) {}

SqliteWriter::~SqliteWriter() {
  {
    std::lock_guard lock(mutex_);
    if (!open_.empty()) sealed_.push_back(std::exchange(open_, {}));
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
  sqlite3_close_v2(db_);
}

void SqliteWriter::Queue(std::string what, Step step, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  open_.push_back({std::move(what), std::move(step), bytes});
}

void SqliteWriter::Seal() {
  {
    std::lock_guard lock(mutex_);
    // A frame without writes makes no transaction.
    if (open_.empty()) return;
    sealed_.push_back(std::exchange(open_, {}));
  }
  wake_.notify_one();
}

void SqliteWriter::Flush() {
  Seal();
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return sealed_.empty() && !busy_; });
}

std::string SqliteWriter::Notice() const {
  std::lock_guard lock(mutex_);
  return notice_;
}

std::uint64_t SqliteWriter::Commits() const {
  std::lock_guard lock(mutex_);
  return commits_;
}

void SqliteWriter::Run() {
  for (;;) {
    Batch batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !sealed_.empty(); });
      if (sealed_.empty()) return;  // stopping, and everything is committed
      batch = std::move(sealed_.front());
      sealed_.pop_front();
      // Set under the same lock as the pop; otherwise Flush() could find sealed_ empty and return
      // while this batch is still uncommitted.
      busy_ = true;
    }
    Commit(batch);
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    idle_.notify_all();
  }
}

bool SqliteWriter::Open(std::string& error) {
  if (db_ != nullptr) return true;
  // No CREATE: the store made the file; a file gone since must not come back empty.
  int code = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
  if (code == SQLITE_OK) {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout_.count()));
    code = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  }
  if (code == SQLITE_OK) return true;
  // SQLite can hand back a connection even when opening fails. It gives the message, must be
  // closed, and db_ goes back to null so that the next batch tries again.
  error = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  sqlite3_close_v2(db_);
  db_ = nullptr;
  return false;
}

void SqliteWriter::Commit(Batch& batch) {
  std::string error;
  int code = SQLITE_OK, systemErrno = 0;
  bool ok = Open(error);
  if (ok) {
    auto exec = [this](const char* sql) {
      return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    // IMMEDIATE takes the write lock here, so waiting for another process happens before a step
    // has run.
    ok = exec("BEGIN IMMEDIATE");
    for (std::size_t i = 0; ok && i < batch.size(); ++i) ok = batch[i].step(db_);
    ok = ok && exec("COMMIT");
    if (!ok) {
      // Read before the ROLLBACK, which would replace the connection's error state.
      error = sqlite3_errmsg(db_);
      code = sqlite3_extended_errcode(db_);
      systemErrno = sqlite3_system_errno(db_);
      // Some errors make SQLite roll back by itself; autocommit is then on again and there is
      // nothing left to undo.
      if (sqlite3_get_autocommit(db_) == 0) exec("ROLLBACK");
    }
  } else {
    code = SQLITE_CANTOPEN;
  }
  bool room = false;
  if (!ok) {
    std::string what;
    std::uintmax_t bytes = 0;
    for (const Write& w : batch) {
      what += (what.empty() ? "" : ", ") + w.what;
      bytes += w.bytes;
    }
    room = NoRoomFor(file_, bytes);
    Log::Warning("store " + file_.string() + ": " + what + " failed (" + error + "); not saved");
  }
  std::lock_guard lock(mutex_);
  if (ok) {
    ++commits_;
    notice_.clear();
  } else {
    notice_ = WriteFailureNotice(code, systemErrno, room);
  }
}

}  // namespace keldrim
