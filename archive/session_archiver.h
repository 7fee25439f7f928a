#pragma once
// Files every record of the receiver's journal in the session archive, with its fields,
// in the frame the record appears. It only reads the receiver's public fields.
#include <cstdint>
#include <string>

#include "core/itc_mod.h"
#include "platform/runtime/component.h"
#include "platform/services/archive.h"
#include "platform/services/journal.h"

namespace keldrim {

class SessionArchiver : public Component {
 public:
  // The receiver whose journal is archived. Add this component after the receiver's: a
  // scene destroys its components newest first, so the last read of the journal (the
  // records of the final frame, a power-off completed at exit) sees a living receiver.
  ITCmod* receiver = nullptr;
  // Set before a clear of the history that leaves the archive as it is (the user chose
  // "history only"); the next clear seen consumes it.
  bool keepArchiveAtNextClear = false;

  ~SessionArchiver() override;
  void OnSceneStart() override;
  void LateTick() override;

  // Reads the journal now: a clear empties the archive, new records are filed.
  void FileNewRecords();

 private:
  void File(const JournalRecord& record);
  SessionArchive& Archive() const;

  bool started_ = false;
  Journal::Cursor cursor_;
  std::int64_t period_ = 0;  // the on-period being filed; 0 before the first power-on
  std::string session_, location_;
};

}  // namespace keldrim
