#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "platform/services/log.h"

namespace keldrim {
namespace {

namespace fs = std::filesystem;

std::string Errno(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

// Hidden temporary files beside an export's target: ".NAME.keldrim-partial-XXXXXX", held
// under an flock while being written.
constexpr std::string_view kPartial = ".keldrim-partial-";

// A temporary file of a killed export: ours by name (or by the dated names an earlier
// version gave its temporaries, ".keldrim-itc-….csv.XXXXXX"), and no longer locked.
bool LeftOver(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return false;
  const std::size_t at = name.rfind(kPartial);
  const bool ours = at != std::string::npos && name.size() == at + kPartial.size() + 6;
  bool earlier = false;
  if (!ours && name.starts_with(".keldrim-itc-") && name.size() > 7 &&
      name[name.size() - 7] == '.') {
    const std::string_view stem = std::string_view(name).substr(0, name.size() - 7);
    earlier = stem.ends_with(".csv") || stem.ends_with(".json") || stem.ends_with(".txt");
  }
  return ours || earlier;
}

void RemoveLeftOvers(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!LeftOver(name)) continue;
    const fs::path path = folder / name;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {
    }, named{};
    // Unlocked: its writer is gone. Still the same file under that name: remove it.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev && ::unlink(path.c_str()) == 0)
      Log::Info("removed " + path.string() + ", left by an export that did not finish");
    ::close(fd);
  }
  ::closedir(dir);
}

void SyncFolder(const fs::path& folder) {
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// A file written through a temporary beside it.
class PosixAtomicFile final : public AtomicFile {
 public:
  PosixAtomicFile() = default;
  ~PosixAtomicFile() override { Abandon(); }
  PosixAtomicFile(const PosixAtomicFile&) = delete;
  PosixAtomicFile& operator=(const PosixAtomicFile&) = delete;

  // Empty on success, else what failed.
  std::string Open(const fs::path& requested) override {
    file_ = requested;
    struct stat st {};
    bool exists = false;
    if (::stat(requested.c_str(), &st) == 0) {
      exists = true;
      if (!S_ISREG(st.st_mode))
        return requested.string() +
               " is not a regular file; an export writes regular files only (- for standard "
               "output)";
      // A link: the file it names is replaced, the link stays.
      std::error_code ignored;
      if (fs::is_symlink(fs::symlink_status(requested, ignored)))
        file_ = fs::canonical(requested, ignored);
      if (file_.empty()) file_ = requested;
    } else if (struct stat link{}; ::lstat(requested.c_str(), &link) == 0) {
      return requested.string() + " is a link to a missing file";
    }
    folder_ = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
    RemoveLeftOvers(folder_);
    std::random_device random;
    std::uniform_int_distribution<int> letter(0, 35);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      std::string suffix;
      for (int i = 0; i < 6; ++i) suffix += "abcdefghijklmnopqrstuvwxyz0123456789"[letter(random)];
      temp_ = folder_ / ("." + file_.filename().string() + std::string(kPartial) + suffix);
      // 0666 less the umask: the mode any new document gets.
      fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) return Errno("cannot create a file in", folder_);
    ::flock(fd_, LOCK_EX);
    if (exists) {
      // Keep the replaced file's owner where allowed, and its mode.
      if (::fchown(fd_, st.st_uid, st.st_gid) != 0)
        (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
      ::fchmod(fd_, st.st_mode & 07777);
    }
    return {};
  }

  std::string Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Errno("cannot write", temp_);
      bytes.remove_prefix(static_cast<std::size_t>(n));
      written_ += static_cast<off_t>(n);
    }
    // Starts the disk writing what is complete while the rest is being formatted, so that
    // the sync at the end waits for the tail only, not for the whole file.
    if (written_ - flushed_ >= kWriteBack) {
      ::sync_file_range(fd_, flushed_, written_ - flushed_, SYNC_FILE_RANGE_WRITE);
      flushed_ = written_;
    }
    return {};
  }

  std::string Commit() override {
    std::string error;
    if (::fsync(fd_) != 0) error = Errno("cannot sync", temp_);
    if (::close(fd_) != 0 && error.empty()) error = Errno("cannot close", temp_);
    fd_ = -1;
    if (error.empty() && std::rename(temp_.c_str(), file_.c_str()) != 0)
      error = Errno("cannot rename the new file to", file_);
    if (!error.empty()) {
      Abandon();
      return error;
    }
    temp_.clear();
    // The rename itself is durable once the folder is synced.
    SyncFolder(folder_);
    return {};
  }

  void Abandon() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
  }

  const fs::path& File() const override { return file_; }

 private:
  static constexpr off_t kWriteBack = 8 << 20;
  fs::path file_, folder_, temp_;
  int fd_ = -1;
  off_t written_ = 0, flushed_ = 0;
};

}  // namespace

std::unique_ptr<AtomicFile> NewPosixAtomicFile() { return std::make_unique<PosixAtomicFile>(); }

bool SyncPath(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  return synced;
}

}  // namespace keldrim
