#include "companions/session_archiver.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

#include "platform/runtime/scene.h"
#include "platform/services/log.h"

namespace keldrim {
namespace {

constexpr std::string_view kOnMark = "\n***SYSTEM ON***";
constexpr std::string_view kOffMark = "\n***SYSTEM OFF***";
constexpr std::string_view kSession = "Session: ";
constexpr std::string_view kLocation = "\nLocation: ";
constexpr std::string_view kDate = "\nDate: ";
constexpr std::string_view kTime = "\nTime: ";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "MM/dd/yyyy h:mm:ss tt" split into date and time. The date is two digits, the culture's
// separator, two digits, the separator and four digits; without that shape the first space
// ends it.
void SplitDateTime(std::string_view stamp, const std::string& separator, std::string& date,
                   std::string& time) {
  std::size_t dateSize = 8 + 2 * separator.size();
  std::string_view head = stamp.substr(0, std::min(dateSize, stamp.size()));
  bool shaped = stamp.size() > dateSize && stamp[dateSize] == ' ' && IsDigits(head.substr(0, 2)) &&
                head.substr(2, separator.size()) == separator &&
                IsDigits(head.substr(2 + separator.size(), 2)) &&
                head.substr(4 + separator.size(), separator.size()) == separator &&
                IsDigits(head.substr(4 + 2 * separator.size()));
  std::size_t cut = shaped ? dateSize : stamp.find(' ');
  if (cut == std::string_view::npos) {
    date = std::string(stamp);
    time.clear();
    return;
  }
  date = std::string(stamp.substr(0, cut));
  time = std::string(stamp.substr(cut + 1));
}

}  // namespace

std::int64_t SystemUtcMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

ArchiveRecord ParseRecord(const std::string& text, const Culture& culture,
                          const std::string& session, const std::string& location,
                          const std::string& word) {
  ArchiveRecord r;
  r.text = text;
  std::string_view t = text;
  if (EndsWith(t, kOffMark)) {
    r.kind = RecordKind::PowerOff;
    return r;
  }
  if (t.starts_with(kSession) && EndsWith(t, kOnMark)) {
    r.kind = RecordKind::PowerOn;
    std::string_view body = t.substr(0, t.size() - kOnMark.size());
    // Date and time never hold a line feed, so they are found from the end.
    std::size_t timeAt = body.rfind(kTime);
    std::size_t dateAt = timeAt == std::string_view::npos ? timeAt : body.rfind(kDate, timeAt);
    if (dateAt != std::string_view::npos) {
      r.time = std::string(body.substr(timeAt + kTime.size()));
      r.date = std::string(body.substr(dateAt + kDate.size(), timeAt - dateAt - kDate.size()));
      body = body.substr(0, dateAt);
    }
    std::string expected = std::string(kSession) + session + std::string(kLocation) + location;
    if (body == expected) {
      r.session = session;
      r.location = location;
    } else {
      body.remove_prefix(kSession.size());
      std::size_t at = body.find(kLocation);
      r.session = std::string(body.substr(0, at));
      if (at != std::string_view::npos)
        r.location = std::string(body.substr(at + kLocation.size()));
    }
    return r;
  }
  r.kind = RecordKind::Word;
  std::size_t colon = std::string_view::npos;
  if (!word.empty() && EndsWith(t, ": " + word)) colon = t.size() - word.size() - 2;
  if (colon == std::string_view::npos) colon = t.rfind(": ");
  if (colon == std::string_view::npos) {
    r.word = text;
    return r;
  }
  r.word = std::string(t.substr(colon + 2));
  SplitDateTime(t.substr(0, colon), culture.dateSeparator, r.date, r.time);
  return r;
}

SessionArchiver::~SessionArchiver() {
  // The final look: records appended after this frame's late step, or by a power-off
  // completed as the app ends, are filed before the receiver goes.
  if (started_) FileNewRecords();
}

SessionArchive& SessionArchiver::Archive() const { return *Svc().archive; }

void SessionArchiver::OnSceneStart() {
  started_ = true;
  filed_ = receiver->history.size();  // what the scene supplied is not this run's record
  textSize_ = receiver->historyText->Text().size();
  const auto& order = GetScene().Components();
  auto self = std::find(order.begin(), order.end(), this);
  if (std::find(order.begin(), self, receiver) == self)
    Log::Warning(
        "SessionArchiver: added before its receiver; records of the last frame may "
        "not be archived");
}

void SessionArchiver::LateTick() {
  FileNewRecords();
  Archive().Tidy();
}

void SessionArchiver::FileNewRecords() {
  const std::vector<std::string>& history = receiver->history;
  const std::size_t textSize = receiver->historyText->Text().size();
  // Between two looks the history only grows by records, each adding itself and a line
  // feed to the text, unless it was cleared: then the list, or the text, is shorter than
  // that. (Loading the stored text makes the text longer, which is no clear.)
  bool cleared = history.size() < filed_;
  if (!cleared) {
    std::size_t expected = textSize_;
    for (std::size_t i = filed_; i < history.size(); ++i) expected += history[i].size() + 1;
    cleared = textSize < expected;
  }
  if (cleared) {
    if (std::exchange(keepArchiveAtNextClear, false)) {
      Log::Info("History cleared: the session archive is kept");
    } else {
      Log::Info("History cleared: clearing the session archive");
      Archive().Clear();
    }
    filed_ = 0;  // the clear emptied the list: whatever it holds now came after it
  }
  for (std::size_t i = filed_; i < history.size(); ++i) File(history[i]);
  filed_ = history.size();
  textSize_ = textSize;
}

void SessionArchiver::File(const std::string& text) {
  ArchiveRecord r = ParseRecord(text, Svc().culture, receiver->sessionName,
                                receiver->locationText->Text(), receiver->currentWord);
  SessionArchive& archive = Archive();
  if (r.kind == RecordKind::PowerOn) {
    period_ = std::max(period_, archive.LastPeriod()) + 1;
    session_ = r.session;
    location_ = r.location;
  } else if (period_ == 0) {
    // A record without a power-on before it in this scene starts an on-period of its own.
    period_ = archive.LastPeriod() + 1;
    session_ = receiver->sessionName;
    location_ = receiver->locationText->Text();
  }
  r.period = period_;
  r.session = session_;
  r.location = location_;
  r.utcMillis = utcNow ? utcNow() : SystemUtcMillis();
  r.seed = seed;
  archive.Append(r);
}

}  // namespace keldrim
