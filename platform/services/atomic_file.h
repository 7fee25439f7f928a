#pragma once
// A file written whole or not at all: the bytes go to a hidden temporary file beside it,
// which replaces the file only once complete and on disk. What the file system must do for
// that (locks, syncs, owners and modes) is the machine's; exports reach it through this.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace keldrim {

class AtomicFile {
 public:
  virtual ~AtomicFile() = default;
  // Starts writing `file`: refuses a target that exists and is not a regular file (a link is
  // followed to the file it names; one to a missing file is refused). Empty on success, else
  // what failed.
  virtual std::string Open(const std::filesystem::path& file) = 0;
  virtual std::string Write(std::string_view bytes) = 0;
  // Puts the written bytes in place of the file; on failure nothing of them is left.
  virtual std::string Commit() = 0;
  // Drops what was written; the file stays as it was.
  virtual void Abandon() = 0;
  // The file replaced (a link's target), once opened.
  virtual const std::filesystem::path& File() const = 0;
};

// A new, unopened atomic file each call.
using AtomicFileMaker = std::function<std::unique_ptr<AtomicFile>()>;

}  // namespace keldrim
