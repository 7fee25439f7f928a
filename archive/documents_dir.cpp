#include "archive/documents_dir.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace keldrim {
namespace {

namespace fs = std::filesystem;

fs::path Home() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home == '/' ? fs::path(home) : fs::current_path();
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" in the user-dirs file: a path that is absolute or
// starts with $HOME/, in double quotes. Empty when the file names none.
fs::path FromUserDirsFile(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    if (value.size() < 2 || value.front() != '"') continue;
    std::size_t close = value.find('"', 1);
    if (close == std::string::npos) continue;
    value = value.substr(1, close - 1);
    if (value.starts_with("$HOME/")) {
      std::string rest = value.substr(6);
      // "$HOME/" alone means the folder is switched off.
      if (!rest.empty()) return Home() / rest;
    } else if (value.starts_with("/")) {
      return value;
    }
  }
  return {};
}

}  // namespace

fs::path DocumentsDir() {
  if (const char* dir = std::getenv("XDG_DOCUMENTS_DIR"); dir != nullptr && *dir == '/') return dir;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  fs::path configHome = config != nullptr && *config == '/' ? fs::path(config) : Home() / ".config";
  if (fs::path named = FromUserDirsFile(configHome / "user-dirs.dirs"); !named.empty())
    return named;
  return Home() / "Documents";
}

}  // namespace keldrim
