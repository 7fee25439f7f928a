#include "archive/session_archiver.h"

#include <algorithm>
#include <utility>

#include "platform/runtime/scene.h"
#include "platform/services/log.h"

namespace keldrim {

SessionArchiver::~SessionArchiver() {
  // The final read: records appended after this frame's late step, or by a power-off
  // completed as the app ends, are filed before the receiver goes.
  if (started_) FileNewRecords();
}

SessionArchive& SessionArchiver::Archive() const { return *Svc().archive; }

void SessionArchiver::OnSceneStart() {
  started_ = true;
  cursor_ = receiver->journal.End();  // what the scene supplied is not this run's record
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
  const Journal::Batch batch = receiver->journal.Read(cursor_);
  if (batch.cleared) {
    if (std::exchange(keepArchiveAtNextClear, false)) {
      Log::Info("History cleared: the session archive is kept");
    } else {
      Log::Info("History cleared: clearing the session archive");
      Archive().Clear();
    }
  }
  for (const JournalRecord& record : batch.records) File(record);
}

void SessionArchiver::File(const JournalRecord& record) {
  SessionArchive& archive = Archive();
  if (record.kind == RecordKind::PowerOn) {
    period_ = std::max(period_, archive.LastPeriod()) + 1;
    session_ = record.session;
    location_ = record.location;
  } else if (period_ == 0) {
    // A record without a power-on before it in this scene starts an on-period of its own.
    period_ = archive.LastPeriod() + 1;
    session_ = record.session;
    location_ = record.location;
  }
  ArchiveRecord r;
  r.period = period_;
  r.kind = record.kind;
  r.word = record.word;
  r.session = session_;
  r.location = location_;
  r.date = record.date;
  r.time = record.time;
  r.utcMillis = record.utcMillis;
  r.seed = record.seed;
  r.text = record.text;
  r.targets = record.targets;
  archive.Append(r);
}

}  // namespace keldrim
