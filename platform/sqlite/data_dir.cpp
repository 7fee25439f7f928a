#include "platform/sqlite/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace keldrim {
namespace {

std::filesystem::path HomeDir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return ".";
}

}  // namespace

std::filesystem::path DefaultDataDir() {
  // Relative values are to be ignored, as the XDG base directory rules say.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && *dataHome == '/')
    return std::filesystem::path(dataHome) / "keldrim-itc";
  return HomeDir() / ".local" / "share" / "keldrim-itc";
}

std::filesystem::path StoreFileIn(const std::filesystem::path& dataDir) {
  return dataDir / "store.sqlite3";
}

}  // namespace keldrim
