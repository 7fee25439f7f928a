/*
 * Parses locale names and date patterns as plain text, byte by byte, so UTF-8 sequences in a
 * separator pass through unchanged.
 */
#include "platform/icu/culture_names.h"

#include <cstdlib>

namespace keldrim {
namespace {

bool IsPatternLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsDateFieldLetter(char c) {
  switch (c) {
    case 'y':
    case 'Y':
    case 'u':
    case 'U':
    case 'r':
    case 'M':
    case 'L':
    case 'd':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string LocaleNameFromPosix(const std::string& name) {
  std::string base = name.substr(0, name.find_first_of(".@"));
  for (char& c : base) {
    if (c == '-') c = '_';
  }
  if (base.empty() || base == "C" || base == "POSIX") return "en_US";
  return base;
}

// Collects the text between the first date field and the next field of any kind. "EEEE, d.M" gives
// ".", because the weekday is no date field and the comma after it is skipped; "d 'de' MMMM" gives
// " de ".
std::string DateSeparatorFromPattern(const std::string& utf8Pattern) {
  std::string separator;
  bool seenField = false;
  bool quoted = false;
  for (std::size_t i = 0; i < utf8Pattern.size(); ++i) {
    char c = utf8Pattern[i];
    if (c == '\'') {
      // A doubled quote is a literal quote, inside or outside quoted text, and does not toggle
      // quoting.
      if (i + 1 < utf8Pattern.size() && utf8Pattern[i + 1] == '\'') {
        if (seenField) separator += '\'';
        ++i;
      } else {
        quoted = !quoted;
      }
      continue;
    }
    if (!quoted && IsPatternLetter(c)) {
      if (!separator.empty()) break;  // the separator ends at the second field
      if (IsDateFieldLetter(c)) seenField = true;
      continue;
    }
    if (seenField) separator += c;
  }
  return separator;
}

std::string CultureNameFromEnvironment() {
  // A variable that is set but empty counts as unset, and the next one is tried.
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return LocaleNameFromPosix(value);
  }
  return "en_US";
}

}  // namespace keldrim
