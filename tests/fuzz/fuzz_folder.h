#pragma once
// A folder of the fuzzer's own for the files a target writes, emptied before every input.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace keldrim::fuzz {

// Made at the first use, removed when the fuzzer exits.
class Folder {
 public:
  Folder() {
    // In memory where it can be: every save syncs its file and folder.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    path_ = base / ("keldrim-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_, error);
  }
  ~Folder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline const std::filesystem::path& FuzzFolder() {
  static const Folder folder;
  return folder.Path();
}

// Empties the folder and writes `size` bytes of `data` to `name` in it.
inline std::filesystem::path FreshFile(const std::string& name, const std::uint8_t* data,
                                       std::size_t size) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(FuzzFolder(), error))
    std::filesystem::remove_all(entry.path(), error);
  const std::filesystem::path file = FuzzFolder() / name;
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return file;
}

}  // namespace keldrim::fuzz
