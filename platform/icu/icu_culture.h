#pragma once
// Culture data from ICU: the date separator, the AM/PM designators and the decimal separator.
#include <string>

#include "platform/icu/culture_names.h"
#include "platform/services/culture.h"

namespace keldrim {

// Builds the culture for a POSIX or ICU locale name ("de_DE", "en_US.UTF-8", "de_DE@euro").
// The encoding and modifier are ignored; "C", "POSIX" and "" read as "en_US". A locale ICU
// has no data for falls back to the invariant culture with a warning.
Culture LoadCulture(const std::string& name);

}  // namespace keldrim
