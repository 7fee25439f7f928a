#include "platform/services/culture.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <system_error>

namespace keldrim {
namespace {

// Appends `value` with at least `width` digits, zero-padded (ASCII digits whatever the culture).
void AppendNumber(std::string& out, int value, int width) {
  char buffer[16];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
  if (ec != std::errc()) return;
  if (value < 0) out += '-';
  for (auto digits = static_cast<int>(end - buffer); digits < width; ++digits) out += '0';
  out.append(buffer, end);
}

// "h:mm[:ss] tt": the hour of a 12-hour clock (0 and 12 read 12), then the designator.
std::string FormatTime(const LocalDateTime& t, const Culture& c, bool withSeconds) {
  std::string out;
  int hour12 = t.hour % 12;
  AppendNumber(out, hour12 == 0 ? 12 : hour12, 1);
  out += ':';
  AppendNumber(out, t.minute, 2);
  if (withSeconds) {
    out += ':';
    AppendNumber(out, t.second, 2);
  }
  const std::string& designator = t.hour < 12 ? c.amDesignator : c.pmDesignator;
  if (!designator.empty()) {
    out += ' ';
    out += designator;
  }
  return out;
}

}  // namespace

Culture InvariantCulture() { return Culture{}; }

std::string FormatDate(const LocalDateTime& t, const Culture& c) {
  std::string out;
  AppendNumber(out, t.month, 2);
  out += c.dateSeparator;
  AppendNumber(out, t.day, 2);
  out += c.dateSeparator;
  AppendNumber(out, t.year, 4);
  return out;
}

std::string FormatTimeLong(const LocalDateTime& t, const Culture& c) {
  return FormatTime(t, c, true);
}

std::string FormatTimeShort(const LocalDateTime& t, const Culture& c) {
  return FormatTime(t, c, false);
}

// std::to_chars ignores the C locale (printf would follow setlocale). Its general form is
// that of "%.7g" less the trailing zeros: exponents read "1e+07", negative zero reads "-0",
// and non-finite values read "inf", "-inf" and "nan".
std::string FloatText(float value, const Culture& c) {
  char buffer[32];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
  if (ec != std::errc()) return {};
  std::string out;
  for (const char* p = buffer; p != end; ++p) {
    if (*p == '.') {
      out += c.decimalSeparator;
    } else {
      out += *p;
    }
  }
  return out;
}

double RoundHalfToEven(double value) {
  if (!std::isfinite(value)) return value;
  double below = std::floor(value);
  double fraction = value - below;  // exact for every double
  if (fraction < 0.5) return below;
  if (fraction > 0.5) return below + 1;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

LocalDateTime SystemWallClock::Now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return LocalDateTime{};
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace keldrim
