#pragma once
// Culture data from ICU: the date separator, the AM/PM designators and the decimal separator.
#include <string>

#include "platform/services/culture.h"

namespace keldrim {

// Builds the culture for a POSIX or ICU locale name ("de_DE", "en_US.UTF-8", "de_DE@euro").
// The encoding and modifier are ignored; "C", "POSIX" and "" read as "en_US". A locale ICU
// has no data for falls back to the invariant culture with a warning.
Culture LoadCulture(const std::string& name);

// The locale the user asked for dates and times: the first non-empty of LC_ALL, LC_TIME and
// LANG without its encoding or modifier ("de_DE.UTF-8" gives "de_DE"); "en_US" when none is
// set or it is "C" or "POSIX".
std::string CultureNameFromEnvironment();

// The separator of the first two date fields of a date pattern ("dd.MM.yy" gives "."), with
// quoted literals unquoted and any direction marks kept; empty when the pattern has none.
std::string DateSeparatorFromPattern(const std::string& utf8Pattern);

}  // namespace keldrim
