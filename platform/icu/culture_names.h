#pragma once
// Locale names and date patterns: the parts of reading a culture that need no ICU.
#include <string>

namespace keldrim {

// The locale a POSIX name stands for: "en_US.UTF-8" and "de_DE@euro" name "en_US" and
// "de_DE", "en-US" is "en_US"; "", "C" and "POSIX" read as "en_US".
std::string LocaleNameFromPosix(const std::string& name);

// The locale the user asked for dates and times: the first non-empty of LC_ALL, LC_TIME and
// LANG without its encoding or modifier ("de_DE.UTF-8" gives "de_DE"); "en_US" when none is
// set or it is "C" or "POSIX".
std::string CultureNameFromEnvironment();

// The separator of the first two date fields of a date pattern ("dd.MM.yy" gives "."), with
// quoted literals unquoted and any direction marks kept; empty when the pattern has none.
std::string DateSeparatorFromPattern(const std::string& utf8Pattern);

}  // namespace keldrim
