#include "platform/icu/icu_culture.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <cstdlib>
#include <memory>

#include "platform/services/log.h"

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

std::string ToUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// "en_US.UTF-8" and "de_DE@euro" name the locales "en_US" and "de_DE"; "en-US" is "en_US".
std::string PosixToLocaleName(const std::string& name) {
  std::string base = name.substr(0, name.find_first_of(".@"));
  for (char& c : base) {
    if (c == '-') c = '_';
  }
  if (base.empty() || base == "C" || base == "POSIX") return "en_US";
  return base;
}

}  // namespace

std::string DateSeparatorFromPattern(const std::string& utf8Pattern) {
  std::string separator;
  bool seenField = false;
  bool quoted = false;
  for (std::size_t i = 0; i < utf8Pattern.size(); ++i) {
    char c = utf8Pattern[i];
    if (c == '\'') {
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

Culture LoadCulture(const std::string& name) {
  std::string localeName = PosixToLocaleName(name);
  icu::Locale locale(localeName.c_str());
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols dateSymbols(locale, status);
  icu::DecimalFormatSymbols numberSymbols(locale, status);
  std::unique_ptr<icu::DateFormat> dateFormat(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  auto* simpleFormat = dynamic_cast<icu::SimpleDateFormat*>(dateFormat.get());

  // ICU answers an unknown locale with the default locale's or the root data; the language
  // of the locale the data was found for tells whether it knew the one asked for.
  UErrorCode validStatus = U_ZERO_ERROR;
  icu::Locale valid = dateSymbols.getLocale(ULOC_VALID_LOCALE, validStatus);
  if (locale.isBogus() || U_FAILURE(status) || U_FAILURE(validStatus) || simpleFormat == nullptr ||
      std::string(valid.getLanguage()) != locale.getLanguage()) {
    Log::Warning("culture \"" + name + "\" is unknown; using the invariant culture");
    return InvariantCulture();
  }

  Culture culture;
  culture.name = localeName;
  icu::UnicodeString pattern;
  simpleFormat->toPattern(pattern);
  std::string separator = DateSeparatorFromPattern(ToUtf8(pattern));
  if (!separator.empty()) culture.dateSeparator = separator;

  int32_t count = 0;
  const icu::UnicodeString* amPm = dateSymbols.getAmPmStrings(count);
  if (amPm != nullptr && count >= 2) {
    culture.amDesignator = ToUtf8(amPm[0]);
    culture.pmDesignator = ToUtf8(amPm[1]);
  }
  std::string decimal =
      ToUtf8(numberSymbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
  if (!decimal.empty()) culture.decimalSeparator = decimal;
  return culture;
}

std::string CultureNameFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return PosixToLocaleName(value);
  }
  return "en_US";
}

}  // namespace keldrim
