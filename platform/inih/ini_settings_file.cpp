#include "platform/inih/ini_settings_file.h"

#include <fcntl.h>
#include <ini.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/services/log.h"

namespace keldrim {
namespace fs = std::filesystem;
namespace {

// Larger than any settings file the app writes; a bigger one is not ours.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "unknown-time";
  if (localtime_r(&now, &local) != nullptr)
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

int OnValue(void* user, const char* section, const char* name, const char* value) {
  auto* values = static_cast<SettingValues*>(user);
  (*values)[std::string(section) + "." + name] = value;
  return 1;
}

// The longest line inih reads whole (its INI_MAX_LINE, with the line feed and the NUL).
constexpr std::size_t kMaxLine = 200;

// Text a section, name or value may hold so that the file reads back the same: no line
// breaks, comment or section marks, no delimiter, and no space at either end (inih strips
// it).
bool Writable(const std::string& s) {
  for (char c : s)
    if (c == '\n' || c == '\r' || c == '\0' || c == ';' || c == '#' || c == '[' || c == ']' ||
        c == '=')
      return false;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  return s.empty() || (!space(s.front()) && !space(s.back()));
}

// "section.name" = value as a file line that reads back as it is; the line, or nothing.
std::optional<std::pair<std::string, std::string>> EntryLines(const std::string& key,
                                                              const std::string& value) {
  std::size_t dot = key.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == key.size()) return std::nullopt;
  std::string section = key.substr(0, dot), name = key.substr(dot + 1);
  // ':' separates a name from its value as '=' does.
  if (!Writable(section) || !Writable(name) || !Writable(value) ||
      name.find(':') != std::string::npos)
    return std::nullopt;
  std::string head = "[" + section + "]", line = name + " = " + value;
  if (head.size() + 2 >= kMaxLine || line.size() + 2 >= kMaxLine) return std::nullopt;
  return std::pair(head, line);
}

}  // namespace

fs::path DefaultConfigDir() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored, as the XDG base directory rules say.
  if (configHome != nullptr && *configHome == '/') return fs::path(configHome) / "keldrim-itc";
  const char* home = std::getenv("HOME");
  fs::path base = home && *home ? fs::path(home) : fs::path(".");
  if (!(home && *home))
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) base = entry->pw_dir;
  return base / ".config" / "keldrim-itc";
}

SettingValues IniSettingsFile::Load() {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file_, ec))) return {};
  std::string why;
  std::string text;
  if (!fs::is_regular_file(file_, ec)) {
    why = "not a regular file";
  } else if (fs::file_size(file_, ec) > kMaxFileBytes) {
    why = "larger than a settings file can be";
  } else {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    if (!in && !in.eof()) why = "unreadable";
  }
  SettingValues values;
  if (why.empty()) {
    if (text.find('\0') != std::string::npos) {
      why = "not text";
    } else if (int line = ini_parse_string(text.c_str(), OnValue, &values); line != 0) {
      why = line > 0 ? "not readable at line " + std::to_string(line) : "not readable";
    }
  }
  if (why.empty()) return values;
  SetAside(why);
  return {};
}

void IniSettingsFile::SetAside(const std::string& why) {
  fs::path aside = file_.string() + ".damaged-" + Timestamp();
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n)
    aside = file_.string() + ".damaged-" + Timestamp() + "-" + std::to_string(n);
  fs::rename(file_, aside, ec);
  if (ec) {
    Log::Warning("settings " + file_.string() + ": " + why + "; cannot set it aside (" +
                 ec.message() + "); the defaults are used");
    return;
  }
  Log::Warning("settings " + file_.string() + ": " + why + "; kept as " + aside.string() +
               ", the defaults are used");
}

bool IniSettingsFile::Save(const SettingValues& values) {
  std::string text = "# KELDRIM ITC settings, written by the app.\n";
  std::string section;
  for (const auto& [key, value] : values) {
    auto lines = EntryLines(key, value);
    if (!lines) {
      Log::Warning("settings: '" + key + "' cannot be written; left out");
      continue;
    }
    if (lines->first != section) {
      section = lines->first;
      text += "\n" + section + "\n";
    }
    text += lines->second + "\n";
  }
  auto fail = [&](const std::string& what) {
    Log::Warning("settings " + file_.string() + ": " + what + "; the settings are not saved");
    return false;
  };
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  if (ec) return fail("cannot make the folder (" + ec.message() + ")");
  fs::path temp = file_.string() + ".tmp-" + std::to_string(getpid());
  FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) return fail("cannot write " + temp.string());
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  written = std::fflush(out) == 0 && written;
  written = fsync(fileno(out)) == 0 && written;
  written = std::fclose(out) == 0 && written;
  if (written) fs::rename(temp, file_, ec);
  if (!written || ec) {
    fs::remove(temp, ec);
    return fail(written ? "cannot replace the file" : "cannot write " + temp.string());
  }
  // The rename is durable only once the folder's entry is on the disk too.
  const fs::path folder = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace keldrim
