/*
 * Picks the data folder by probing the disk at each call, the installed layout before the build
 * tree's, and turns paths into URLs byte by byte. An empty path is the one sign that nothing was
 * found, so callers must test for it.
 */
#include "app/data_paths.h"

#include <system_error>

namespace keldrim {

std::filesystem::path AppDataDirFor(const std::filesystem::path& exeDir) {
  if (exeDir.empty()) return {};
  std::error_code ec;
  const std::filesystem::path installed = exeDir / ".." / "share" / "keldrim-itc";
  // With the error code, a missing or unreadable folder counts as "no" instead of throwing. The
  // canonical form drops the "bin/.." detour.
  if (std::filesystem::is_directory(installed, ec))
    return std::filesystem::weakly_canonical(installed, ec);
  const std::filesystem::path built = exeDir / "data";
  if (std::filesystem::is_directory(built, ec)) return built;
  return {};
}

std::filesystem::path AppDataDir() { return AppDataDirFor(ExecutableDir()); }

std::string FileUrl(const std::filesystem::path& absolute) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // Unsigned bytes keep the kHex index within 0 to 15: a space (0x20) becomes "%20", and 0xC3
  // becomes "%C3".
  for (unsigned char ch : absolute.generic_string()) {
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                       (ch >= '0' && ch <= '9') || ch == '/' || ch == '-' || ch == '.' ||
                       ch == '_' || ch == '~';
    if (plain) {
      url += static_cast<char>(ch);
    } else {
      url += '%';
      url += kHex[ch >> 4];
      url += kHex[ch & 15];
    }
  }
  return url;
}

}  // namespace keldrim
