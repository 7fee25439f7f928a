#include "widgets/clock.h"

namespace keldrim {
namespace {

// Sets `label` to `format()`, or to the text kept in `shown` when it was formatted from
// the same fields and marks; a label that holds that text already is left alone.
template <class Format>
void Show(Label& label, Clock::Shown& shown, const std::array<int, 3>& fields,
          const std::string& mark1, const std::string& mark2, Format format) {
  if (fields != shown.fields || mark1 != shown.marks[0] || mark2 != shown.marks[1]) {
    shown.text = format();
    shown.fields = fields;
    shown.marks = {mark1, mark2};
  } else if (label.Text() == shown.text) {
    return;
  }
  label.SetText(shown.text);
}

}  // namespace

void Clock::Tick() {
  const Culture& culture = Svc().culture;
  const LocalDateTime day = Svc().clock->Now();
  Show(*dateText, date_, {day.year, day.month, day.day}, culture.dateSeparator, {},
       [&] { return FormatDate(day, culture); });
  const LocalDateTime now = Svc().clock->Now();
  Show(*timeText, time_, {now.hour, now.minute, 0}, culture.amDesignator, culture.pmDesignator,
       [&] { return FormatTimeShort(now, culture); });
}

}  // namespace keldrim
