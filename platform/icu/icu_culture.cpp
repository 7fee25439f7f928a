/*
 * Gathers a culture's separators and day-half names from ICU's symbol tables and its short date
 * format. All the ICU objects are made first and checked together, so a culture is filled in only
 * when the locale proved to be known. Fields for which ICU gives no text keep the defaults of
 * Culture.
 */
#include "platform/icu/icu_culture.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <memory>

#include "platform/services/log.h"

namespace keldrim {
namespace {

std::string ToUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

Culture LoadCulture(const std::string& name) {
  std::string localeName = LocaleNameFromPosix(name);
  icu::Locale locale(localeName.c_str());
  UErrorCode status = U_ZERO_ERROR;
  // ICU calls do nothing when handed a status that already holds a failure, so one check below
  // covers both symbol tables.
  icu::DateFormatSymbols dateSymbols(locale, status);
  icu::DecimalFormatSymbols numberSymbols(locale, status);
  std::unique_ptr<icu::DateFormat> dateFormat(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  // Gives null both for a format of another class and for a missing one.
  auto* simpleFormat = dynamic_cast<icu::SimpleDateFormat*>(dateFormat.get());

  // ICU answers an unknown locale with the default locale's or the root data; the language
  // of the locale the data was found for tells whether it knew the one asked for.
  UErrorCode validStatus = U_ZERO_ERROR;
  icu::Locale valid = dateSymbols.getLocale(ULOC_VALID_LOCALE, validStatus);
  // Only the language is compared, so a known language with an unknown region is still accepted.
  if (locale.isBogus() || U_FAILURE(status) || U_FAILURE(validStatus) || simpleFormat == nullptr ||
      std::string(valid.getLanguage()) != locale.getLanguage()) {
    Log::Warning("culture \"" + name + "\" is unknown; using the invariant culture");
    return InvariantCulture();
  }

  Culture culture;
  culture.name = localeName;
  icu::UnicodeString pattern;
  simpleFormat->toPattern(pattern);
  // For German, a pattern of "dd.MM.yy" yields ".".
  std::string separator = DateSeparatorFromPattern(ToUtf8(pattern));
  if (!separator.empty()) culture.dateSeparator = separator;

  int32_t count = 0;
  const icu::UnicodeString* amPm = dateSymbols.getAmPmStrings(count);
  // Both names are read by index, so fewer than two leaves the defaults in place.
  if (amPm != nullptr && count >= 2) {
    culture.amDesignator = ToUtf8(amPm[0]);
    culture.pmDesignator = ToUtf8(amPm[1]);
  }
  std::string decimal =
      ToUtf8(numberSymbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
  if (!decimal.empty()) culture.decimalSeparator = decimal;
  return culture;
}

}  // namespace keldrim
