#pragma once
// What a session package needs from the machine: zip files written with files streamed in
// and read an entry at a time into memory (never extracted), and SHA-256.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/record_chain.h"

namespace keldrim {

struct ZipEntry {
  std::string name;
  std::uint64_t size = 0;  // as the zip's directory claims it
  std::uint64_t compressedSize = 0;
};

class ZipWriter {
 public:
  virtual ~ZipWriter() = default;
  virtual bool AddBytes(const std::string& name, std::string bytes) = 0;
  // The first `bytes` bytes of `file`, read while the zip is written (a piece at a time).
  virtual bool AddFile(const std::string& name, const std::filesystem::path& file,
                       std::uint64_t bytes) = 0;
  // Writes the zip. `progress` is told the share done (0..1) and cancels by returning false.
  // False when it failed or was cancelled (Error() says); nothing is left of the file then.
  virtual bool Close(const std::function<bool(double)>& progress) = 0;
  virtual std::string Error() const = 0;
};

class ZipReader {
 public:
  virtual ~ZipReader() = default;
  virtual const std::vector<ZipEntry>& Entries() const = 0;
  // Entry `index`'s bytes, handed to `chunk` a piece at a time; false (Error() says) when it
  // cannot be read, is damaged (its checksum fails) or holds more than `cap` bytes.
  virtual bool Read(std::size_t index, std::uint64_t cap,
                    const std::function<void(std::string_view)>& chunk) = 0;
  virtual std::string Error() const = 0;
};

class Sha256Hasher {
 public:
  virtual ~Sha256Hasher() = default;
  virtual void Update(std::string_view bytes) = 0;
  virtual ChainHash Finish() = 0;
};

struct PackageTools {
  // A new zip at `file` (which must not exist); null when it cannot be made.
  std::function<std::unique_ptr<ZipWriter>(const std::filesystem::path& file, std::string& error)>
      createZip;
  // A zip to read; null (with `error`) when it is not one.
  std::function<std::unique_ptr<ZipReader>(const std::filesystem::path& file, std::string& error)>
      openZip;
  std::function<std::unique_ptr<Sha256Hasher>()> sha256;
  // Puts what was written to a file, or a folder's new names, on disk; false when it cannot
  // (errno says why).
  std::function<bool(const std::filesystem::path& path)> sync;
  // Where the app keeps its recordings (a package takes the on-period's from there).
  std::filesystem::path recordings;
};

}  // namespace keldrim
