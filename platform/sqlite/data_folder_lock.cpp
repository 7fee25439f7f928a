/*
 * Lets one process at a time hold a data folder, by an flock on a file in it. The constructor
 * tries once without waiting and leaves the outcome in state_ and description_. On success fd_
 * stays open for the object's life, since closing it is what releases the lock.
 */
#include "platform/sqlite/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace keldrim {

std::filesystem::path LockFileIn(const std::filesystem::path& folder) {
  return folder / "keldrim-itc.lock";
}

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
  const std::filesystem::path file = LockFileIn(folder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // No O_TRUNC: a second copy opens the file too and must still find the holder's process id in
  // it.
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    description_ = file.string() + " cannot be made (" + std::strerror(errno) + ")";
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Held;
    // The holder's process id, for the message of a second copy; the lock is the flock.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Without the truncation, 123 written over 45678 would leave a stray 8 on a second line.
    if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, pid.data(), pid.size(), 0);
    description_ = file.string();
    return;
  }
  // Saved at once, as the calls below may change errno.
  const int reason = errno;
  if (reason == EWOULDBLOCK) {
    state_ = State::HeldByOther;
    char text[32] = {};
    ssize_t n = ::pread(fd_, text, sizeof text - 1, 0);
    std::string pid(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == '\r')) pid.pop_back();
    // The holder may not have written its id yet, so empty or odd text gives "another process".
    bool digits = !pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos;
    description_ = file.string() + " is held by " + (digits ? "process " + pid : "another process");
  } else {
    description_ = file.string() + " cannot be locked (" + std::strerror(reason) + ")";
  }
  ::close(fd_);
  fd_ = -1;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock; the file stays for the next run
}

}  // namespace keldrim
