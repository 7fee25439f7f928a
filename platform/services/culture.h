#pragma once
// Culture-aware formatting of dates, times and floats, and the wall clock.
// The culture data itself comes from a backend (ICU); formatting here is ours so that
// digits are always ASCII and the patterns are exactly the app's.
#include <string>
#include <string_view>

namespace keldrim {

struct Culture {
  std::string name = "invariant";   // e.g. "en_US"
  std::string dateSeparator = "/";  // may carry direction marks (ar_EG)
  std::string amDesignator = "AM";
  std::string pmDesignator = "PM";
  std::string decimalSeparator = ".";
};

Culture InvariantCulture();

struct LocalDateTime {
  int year = 2000;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
};

std::string FormatDate(const LocalDateTime& t, const Culture& c);       // "MM/dd/yyyy"
std::string FormatTimeLong(const LocalDateTime& t, const Culture& c);   // "h:mm:ss tt"
std::string FormatTimeShort(const LocalDateTime& t, const Culture& c);  // "h:mm tt"
// General form, at most 7 significant digits, no trailing zeros, culture's separator.
std::string FloatText(float value, const Culture& c);
// Rounds to the nearest integer, a value exactly halfway going to the even neighbour.
double RoundHalfToEven(double value);

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual LocalDateTime Now() = 0;  // read afresh at every call
};

class SystemWallClock final : public WallClock {
 public:
  LocalDateTime Now() override;
};

// A clock that tests set; every read returns the set time.
class FixedWallClock final : public WallClock {
 public:
  explicit FixedWallClock(LocalDateTime t) : time_(t) {}
  LocalDateTime Now() override { return time_; }
  void Set(LocalDateTime t) { time_ = t; }

 private:
  LocalDateTime time_;
};

}  // namespace keldrim
