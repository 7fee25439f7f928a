#pragma once
// Files every record of the receiver's history in the session archive, with its fields,
// in the frame the record appears. It only reads the receiver's public fields.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/itc_mod.h"
#include "platform/runtime/component.h"
#include "platform/services/archive.h"

namespace keldrim {

// Milliseconds since 1970 UTC, from the system clock.
std::int64_t SystemUtcMillis();

class SessionArchiver : public Component {
 public:
  // The receiver whose history is archived. Add this component after the receiver's: a
  // scene destroys its components newest first, so the last look at the history (the
  // records of the final frame, a power-off completed at exit) sees a living receiver.
  ITCmod* receiver = nullptr;
  // The run's random seed, filed with every record; empty when it is not known.
  std::optional<std::uint64_t> seed;
  std::function<std::int64_t()> utcNow = SystemUtcMillis;
  // Set before a clear of the history that leaves the archive as it is (the user chose
  // "history only"); the next clear seen consumes it.
  bool keepArchiveAtNextClear = false;

  ~SessionArchiver() override;
  void OnSceneStart() override;
  void LateTick() override;

  // Looks at the history now: a clear empties the archive, new records are filed.
  void FileNewRecords();

 private:
  void File(const std::string& text);
  SessionArchive& Archive() const;

  bool started_ = false;
  std::size_t filed_ = 0;     // elements of `history` looked at so far
  std::size_t textSize_ = 0;  // size of the history text at the last look
  std::int64_t period_ = 0;   // the on-period being filed; 0 before the first power-on
  std::string session_, location_;
};

// The fields of one record as the history holds it (id, period, session, location, UTC
// time and seed are left for the caller). `session`/`location` and `word` are what the
// receiver holds now; they settle records whose text alone is ambiguous (a session name
// that contains "\nLocation: ").
ArchiveRecord ParseRecord(const std::string& text, const Culture& culture,
                          const std::string& session, const std::string& location,
                          const std::string& word);

}  // namespace keldrim
