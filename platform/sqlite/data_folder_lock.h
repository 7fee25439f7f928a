#pragma once
// One copy of the app per data folder: a lock on a file in the folder, held while the app
// runs. The kernel drops it when the process ends, however it ends.
#include <filesystem>
#include <string>

namespace keldrim {

class DataFolderLock {
 public:
  enum class State {
    Held,         // ours until this object goes
    HeldByOther,  // another process holds it
    Unavailable,  // no lock file could be made (a read-only folder, say); nothing is held
  };

  // Takes the lock of `folder` (made when missing) without waiting.
  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  State state() const { return state_; }
  // For a log line: the lock file, and who holds it or why none could be made.
  const std::string& Description() const { return description_; }

 private:
  State state_ = State::Unavailable;
  std::string description_;
  int fd_ = -1;
};

// The lock file inside a data folder.
std::filesystem::path LockFileIn(const std::filesystem::path& folder);

}  // namespace keldrim
